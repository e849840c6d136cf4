// Fonts of PDFs made during the run by LibreOffice, cairo and Ghostscript:
// what our fonts decode from the shown codes must be what pdftotext reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "PageFontCheck.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont.h"
#include "support/FontPdfMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

namespace {

std::string Describe(const std::set<char32_t>& characters)
{
    std::string out;
    for (char32_t c : characters) {
        char buffer[16];
        snprintf(buffer, sizeof buffer, c < 0x80 ? "%c" : "U+%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

bool HaveTool(const std::string& tool)
{
    return RunCommand("command -v " + tool + " >/dev/null 2>&1").exitCode == 0;
}

// Checks every page of `pdf` against pdftotext and returns the fonts met
// ("type name" per font, e.g. "TrueType BAAAAA+DejaVuSerif").
std::vector<std::string> CheckAgainstPdftotext(const std::string& pdf)
{
    std::vector<std::string> fonts;
    CPdfDocument document;
    document.Load(pdf);
    size_t characters = 0;
    for (int page = 1; page <= document.GetPageCount(); ++page) {
        const PageFontReport report = CheckPageFonts(document, page);
        const std::set<char32_t> expected = TextCharacters(PdfToText(pdf, page));
        characters += expected.size();
        EXPECT_EQ(Describe(report.characters), Describe(expected)) << pdf << " page " << page;
        for (const std::string& problem : report.problems)
            ADD_FAILURE() << pdf << " page " << page << ": " << problem;
        fonts.insert(fonts.end(), report.fontsUsed.begin(), report.fontsUsed.end());
    }
    EXPECT_GT(characters, 20u) << pdf << ": too little text to compare";
    return fonts;
}

bool Has(const std::vector<std::string>& fonts, const std::string& prefix)
{
    return std::any_of(fonts.begin(), fonts.end(),
                       [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
}

const char* const kLatin =
    "Brand -8-Your Name-8- at {--Website--}: caf\xC3\xA9, na\xC3\xAFve, \xE2\x82\xAC 5, office";
const char* const kGreekCyrillic =
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
    "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 -8-\xD0\x98\xD0\xBC\xD1\x8F-8-";

class FontRealFilesTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
};

TEST_F(FontRealFilesTest, LibreOfficeSubsetFontsWithToUnicode)
{
    if (!HaveTool("soffice") || !HaveTool("pdftotext"))
        GTEST_SKIP() << "LibreOffice or pdftotext missing";
    const std::string pdf = PdfFromParagraphs(dir.Path(), "office",
                                              {{"DejaVu Sans", kLatin},
                                               {"DejaVu Serif", kGreekCyrillic},
                                               {"Nimbus Sans", std::string(kLatin) + " " + kGreekCyrillic}});
    ASSERT_FALSE(pdf.empty());
    const std::vector<std::string> fonts = CheckAgainstPdftotext(pdf);
    // Subset TrueType fonts, and an OpenType CFF font written as an embedded Type 1 program.
    EXPECT_TRUE(Has(fonts, "TrueType ")) << testing::PrintToString(fonts);
    EXPECT_TRUE(Has(fonts, "Type1 ")) << testing::PrintToString(fonts);

    // The same document rewritten by cairo: non-Latin text in Type 0 Identity-H fonts.
    const std::string cairo = CairoCopy(pdf, dir.File("cairo.pdf"));
    ASSERT_FALSE(cairo.empty());
    EXPECT_TRUE(Has(CheckAgainstPdftotext(cairo), "CIDType2 ")) << "no Type 0 font";
}

TEST_F(FontRealFilesTest, GhostscriptStandardAndEmbeddedCffFonts)
{
    if (!HaveTool("gs") || !HaveTool("pdftotext"))
        GTEST_SKIP() << "Ghostscript or pdftotext missing";
    // The standard fonts stay unembedded; a re-encoded Times and the URW fonts
    // by their own names are embedded as CFF (FontFile3 /Type1C).
    const std::string postScript =
        "/Times-Roman findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\n"
        "/Encoding ISOLatin1Encoding def currentdict end /TimesLatin exch definefont pop\n"
        "/Helvetica findfont 14 scalefont setfont 72 700 moveto (Hello -8-Your Name-8- office) show\n"
        "/Courier-Bold findfont 14 scalefont setfont 72 680 moveto (Fixed {--Website--}) show\n"
        "/TimesLatin findfont 14 scalefont setfont 72 660 moveto (Caf\\351 na\\357ve \\374ber) show\n"
        "/NimbusSans-Regular findfont 14 scalefont setfont 72 640 moveto (Embedded [-8-Name-8-]) show\n"
        "/Symbol findfont 14 scalefont setfont 72 620 moveto (abgd) show\n"
        "showpage\n"
        "/Times-Roman findfont 12 scalefont setfont 72 700 moveto (Second page) show showpage\n";
    const std::string pdf = PdfFromPostScript(dir.Path(), "gs", postScript);
    ASSERT_FALSE(pdf.empty());
    const std::vector<std::string> fonts = CheckAgainstPdftotext(pdf);
    EXPECT_TRUE(std::count(fonts.begin(), fonts.end(), "Type1 Helvetica")) << testing::PrintToString(fonts);
    EXPECT_TRUE(std::count(fonts.begin(), fonts.end(), "Type1 Courier-Bold"))
        << testing::PrintToString(fonts);
    EXPECT_TRUE(Has(fonts, "Type1C ")) << testing::PrintToString(fonts);
}

} // namespace
