#include "pdf/search/FontReplacement.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/TrueTypeConverter.h"
#include "pdf/search/TagBranding.h"
#include "support/EbookMakers.h"
#include "support/FontPdfMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The AFM of a Debian font, written beside a copy of it in `dir`.
std::string MetricsFor(const ScopedTempDir& dir, const std::string& font, std::string& copy)
{
    copy = dir.File(std::filesystem::path(font).filename().string());
    std::filesystem::copy_file(font, copy, std::filesystem::copy_options::overwrite_existing);
    return ConvertTrueType(copy);
}

// Loads and searches `input`, gives every page-text tag whose font name
// contains `fontPart` (all of them when empty) the TrueType font, brands
// with `values` and saves; how many occurrences took the font.
int ReplaceFontAndBrand(const std::string& input, const std::string& trueType, const std::string& metrics,
                        const std::map<std::wstring, std::wstring>& values, const std::string& output,
                        const std::string& fontPart = "")
{
    CTagBranding branding;
    if (!branding.Load(input) || !branding.Search())
        return -1;
    CPdfFontReplacement replacement(branding.GetDocument(), trueType, metrics);
    for (const auto& result : branding.GetResults()) {
        if (fontPart.empty() || result->fontName.str().find(fontPart) != std::string::npos)
            replacement.ReplaceFont(*result);
    }
    if (!replacement.Finish())
        return -1;
    if (!branding.Brand(branding.MakeRequests(values), output))
        return -1;
    return replacement.GetReplacedCount();
}

// The same branding without a new font.
void Brand(const std::string& input, const std::map<std::wstring, std::wstring>& values,
           const std::string& output)
{
    CTagBranding branding;
    ASSERT_TRUE(branding.Load(input));
    ASSERT_TRUE(branding.Search());
    ASSERT_TRUE(branding.Brand(branding.MakeRequests(values), output));
}

std::string Pdffonts(const std::string& file)
{
    return RunCommand("pdffonts " + ShellQuote(file) + " 2>&1").output;
}

// The line pdffonts gives the font named `name`, "" when there is none.
std::string PdffontsLine(const std::string& file, const std::string& name)
{
    for (const std::string& line : Lines(Pdffonts(file))) {
        if (line.find("+" + name + " ") != std::string::npos)
            return line;
    }
    return "";
}

} // namespace

TEST(FontReplacement, DrawsTheValuesInTheNewFontAndNothingElse)
{
    ScopedTempDir dir;
    // The tag shares its string with text before and after it, a TJ array
    // carries on after it, and ' and " show strings of their own.
    const std::string input = WriteLinkedPage(
        dir.File("in.pdf"),
        "BT /F1 12 Tf 72 700 Td (Dear -8-Your Name-8-, welcome) Tj [( and) -250 (more)] TJ ET\n"
        "BT /F1 10 Tf 72 650 Td [(Sold by -8-Shop-8-) 120 (today)] TJ 14 TL (Also -8-Shop-8- here) '\n"
        "1 0 (and -8-Shop-8-) \" q /F1 8 Tf Q (still ten) Tj ET",
        "", {});
    std::string trueType;
    const std::string metrics = MetricsFor(dir, kDejaVuSans, trueType);
    const std::map<std::wstring, std::wstring> values = {{L"Your Name", L"Ada Lovelace"},
                                                         {L"Shop", L"Tessaril"}};
    const std::string output = dir.File("out.pdf");
    // "-8-Your Name-8-" holds "8-Your Name-8" of the third pair as well:
    // each occurrence takes the font.
    EXPECT_EQ(ReplaceFontAndBrand(input, trueType, metrics, values, output), 8);
    const std::string plain = dir.File("plain.pdf");
    Brand(input, values, plain);

    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    EXPECT_EQ(PdfToText(output), PdfToText(plain));
    // Embedded as a subset, with its own ToUnicode, beside the old font.
    const std::string line = PdffontsLine(output, "DejaVuSans");
    EXPECT_NE(line.find("TrueType"), std::string::npos) << line;
    EXPECT_NE(line.find("WinAnsi"), std::string::npos) << line;
    EXPECT_NE(line.find(" yes yes yes "), std::string::npos) << line;
    EXPECT_NE(Pdffonts(output).find("Helvetica"), std::string::npos);

    // The content switches to the new font for the values alone, at the tags' sizes.
    const std::string content = QpdfPageContents(output);
    EXPECT_NE(content.find("/TS1 12 Tf"), std::string::npos) << content;
    EXPECT_NE(content.find("/TS1 10 Tf"), std::string::npos) << content;
    EXPECT_NE(content.find("/F1 10 Tf"), std::string::npos) << content;
    EXPECT_EQ(content.find("/TS1 8 Tf"), std::string::npos) << content;
    EXPECT_EQ(PdfToText(output).find("Dear Ada Lovelace, welcome and more"), 0u) << PdfToText(output);
}

TEST(FontReplacement, InheritedResourcesBecomeThePagesOwn)
{
    ScopedTempDir dir;
    const std::string content = "BT /F1 12 Tf 72 700 Td (By -8-Your Name-8- here) Tj ET";
    const std::string input = WriteObjectsPdf(
        dir.File("in.pdf"),
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 /Resources << /Font << /F1 5 0 R >> >> >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>", StreamBody(content),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>",
         StreamBody("BT /F1 12 Tf 72 700 Td (No tag on this page) Tj ET")});
    std::string trueType;
    const std::string metrics = MetricsFor(dir, kDejaVuSans, trueType);
    const std::string output = dir.File("out.pdf");
    EXPECT_EQ(ReplaceFontAndBrand(input, trueType, metrics, {{L"Your Name", L"Ada"}}, output), 2);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    EXPECT_EQ(PdfToText(output, 1), "By Ada here\n\n\f");
    EXPECT_NE(PdffontsLine(output, "DejaVuSans"), "");
    // The page with the tag has resources of its own; the other inherits as before.
    const std::string page1 = RunCommand("qpdf --show-object=3 " + ShellQuote(output)).output;
    const std::string page2 = RunCommand("qpdf --show-object=6 " + ShellQuote(output)).output;
    EXPECT_NE(page1.find("/TS1"), std::string::npos) << page1;
    EXPECT_EQ(page2.find("/Resources"), std::string::npos) << page2;
}

// A Type 3 font drawn at size 1 whose glyph space is text space (widths of
// 6 units make a 10 point text): the tag in the new font gets the size
// that matches, not size 1.
TEST(FontReplacement, ATagInAType3FontKeepsItsSize)
{
    ScopedTempDir dir;
    std::string widths;
    for (int code = 32; code <= 122; ++code)
        widths += "6 ";
    const std::string input = WriteObjectsPdf(
        dir.File("in.pdf"),
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /T3 5 "
         "0 R "
         ">> >> >>",
         StreamBody("BT /T3 1 Tf 72 700 Td (By -8-Ann-8- here) Tj ET"),
         "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 6 8] /FirstChar 32 "
         "/LastChar 122 /Widths [" +
             widths +
             "] /Encoding << /Type /Encoding /Differences [32 /space 45 /hyphen 56 /eight 65 /A 66 /B 72 /H "
             "110 "
             "/n 101 /e 114 /r 121 /y] >> /CharProcs << /box 6 0 R >> /Resources << >> >>",
         StreamBody("6 0 0 0 6 8 d1 0 0 6 8 re f")});
    std::string trueType;
    const std::string metrics = MetricsFor(dir, kDejaVuSans, trueType);
    const std::string output = dir.File("out.pdf");
    EXPECT_EQ(ReplaceFontAndBrand(input, trueType, metrics, {{L"Ann", L"Zoe"}}, output), 2);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    const std::string content = QpdfPageContents(output);
    const size_t switched = content.find("/TS1 ");
    ASSERT_NE(switched, std::string::npos) << content;
    const double size = std::stod(content.substr(switched + 5));
    EXPECT_GT(size, 8.0) << content;
    EXPECT_LT(size, 14.0) << content;
    EXPECT_NE(content.find("/T3 1 Tf", switched), std::string::npos) << content;
}

// E-books of real producers, in subset fonts with codes of their own: the
// values are drawn in the new font and read back whole (the ë as well,
// which the books' subsets lack), and every other word is as plain
// branding leaves it.
TEST(FontReplacement, RealEbooksBrandInTheNewFont)
{
    ScopedTempDir dir;
    std::vector<std::pair<std::string, std::string>> books;
    if (!LibreOfficeEbook().empty())
        books.emplace_back("LibreOffice", LibreOfficeEbook());
    const std::string ghostscript = GhostscriptEbook(dir.Path());
    if (!ghostscript.empty()) {
        books.emplace_back("Ghostscript", ghostscript);
        const std::string cairo = CairoCopy(ghostscript, dir.File("cairo.pdf"));
        if (!cairo.empty())
            books.emplace_back("cairo", cairo);
    }
    ASSERT_EQ(books.size(), 3u) << "LibreOffice, Ghostscript and pdftocairo make the books";
    std::string trueType;
    const std::string metrics = MetricsFor(dir, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", trueType);
    for (const auto& [producer, input] : books) {
        SCOPED_TRACE(producer);
        const std::map<std::wstring, std::wstring> values = {{L"Your Name", L"Ada Lovelace"},
                                                             {L"Website", L"zq.example"}};
        const std::string output = dir.File(producer + "-font.pdf");
        EXPECT_GT(ReplaceFontAndBrand(input, trueType, metrics, values, output), 0);
        EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
        // The values whole, the tags gone, every line without them as it was.
        const std::string text = PdfToText(output);
        EXPECT_NE(text.find("Ada Lovelace"), std::string::npos) << text;
        EXPECT_NE(text.find("zq.example"), std::string::npos) << text;
        EXPECT_EQ(text.find("Your Name"), std::string::npos) << text;
        EXPECT_EQ(text.find("Website"), std::string::npos) << text;
        for (const std::string& line : Lines(PdfToText(input))) {
            if (line.find("Your Name") == std::string::npos && line.find("Website") == std::string::npos) {
                EXPECT_NE(text.find(line), std::string::npos) << line;
            }
        }
        EXPECT_NE(PdffontsLine(output, "DejaVuSerif").find(" yes yes yes "), std::string::npos);

        const std::string zoe = dir.File(producer + "-zoe.pdf");
        EXPECT_GT(ReplaceFontAndBrand(input, trueType, metrics, {{L"Your Name", L"Zo\u00EB Quixby"}}, zoe),
                  0);
        const std::string zoeText = PdfToText(zoe);
        EXPECT_NE(zoeText.find("Zo\xC3\xAB Quixby"), std::string::npos) << zoeText;
    }
}
