// Page text of PDFs made by LibreOffice and Ghostscript during the run: after
// SortTextItems, GetPageText must hold every word pdftotext finds on the page.

#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"
#include "support/TypesetPdfs.h"

#include <gtest/gtest.h>

namespace {

std::wstring SortedPageText(CPdfDocument& document, int page)
{
    CPdfContentStream* stream = CPdfPageContents::Of(document).GetPageContentStream(page);
    if (!stream)
        return L"";
    stream->SortTextItems();
    return stream->GetPageText();
}

// Every word of pdftotext's page text is in ours; with `inOrder` also in the
// same order.
::testing::AssertionResult HasWordsOf(const std::string& file, int page, bool inOrder)
{
    CPdfDocument document;
    document.Load(file);
    const std::wstring text = SortedPageText(document, page);
    const std::vector<std::wstring> words = WordsOf(PdfToText(file, page));
    if (words.empty())
        return ::testing::AssertionFailure() << "pdftotext found no words on page " << page;
    size_t from = 0;
    for (const std::wstring& word : words) {
        const size_t at = text.find(word, inOrder ? from : 0);
        if (at == std::wstring::npos) {
            std::string narrow(word.begin(), word.end());
            std::string ours;
            for (wchar_t c : text)
                ours += c < 128 && c >= 32 ? static_cast<char>(c) : '?';
            return ::testing::AssertionFailure()
                   << "word \"" << narrow << "\" of page " << page << " missing; our text: " << ours;
        }
        from = at + word.size();
    }
    return ::testing::AssertionSuccess() << words.size() << " words";
}

const char* const kPostScriptHeader = "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";

class GhostscriptPages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new ScopedTempDir();
        const std::string simple = std::string(kPostScriptHeader) +
                                   "/Helvetica findfont 14 scalefont setfont\n"
                                   "72 700 moveto (Simple page with a first line) show\n"
                                   "72 680 moveto (Second line holds -8-Your Name-8- here) show\n"
                                   "72 660 moveto (Third line: {--Website--} ends) show\n"
                                   "showpage\n";
        s_simple = PdfFromPostScript(s_dir->Path(), "simple", simple);
        const std::string columns =
            std::string(kPostScriptHeader) +
            "/Times-Roman findfont 12 scalefont setfont\n"
            "72 700 moveto (Left column opens) show 320 700 moveto (Right column starts) show\n"
            "72 686 moveto (with several lines) show 320 686 moveto (beside the left one) show\n"
            "72 672 moveto (of its own text) show 320 672 moveto (and ends down here) show\n"
            "showpage\n";
        s_columns = PdfFromPostScript(s_dir->Path(), "columns", columns);
        // xshow with uneven widths makes pdfwrite write kerned TJ arrays;
        // consecutive show calls write text split over several strings.
        const std::string kerning = std::string(kPostScriptHeader) +
                                    "/Helvetica findfont 16 scalefont setfont\n"
                                    "72 700 moveto (WAVE) [14 13 12 11] xshow ( Tower) show\n"
                                    "72 670 moveto (Spl) show (it wo) show (rd -8-) show (Tag-8- end) show\n"
                                    "72 640 moveto 2 0 (Spaced words here) ashow\n"
                                    "showpage\n";
        s_kerning = PdfFromPostScript(s_dir->Path(), "kerning", kerning);
        s_rotated = RotatedCopy(s_simple, s_dir->File("rotated.pdf"), "+90");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static ScopedTempDir* s_dir;
    static std::string s_simple, s_columns, s_kerning, s_rotated;
};

ScopedTempDir* GhostscriptPages::s_dir = nullptr;
std::string GhostscriptPages::s_simple, GhostscriptPages::s_columns, GhostscriptPages::s_kerning,
    GhostscriptPages::s_rotated;

} // namespace

TEST_F(GhostscriptPages, SimplePageInReadingOrder)
{
    ASSERT_FALSE(s_simple.empty());
    EXPECT_TRUE(HasWordsOf(s_simple, 1, true));
}

TEST_F(GhostscriptPages, TwoColumnsKeepTheirWords)
{
    ASSERT_FALSE(s_columns.empty());
    EXPECT_TRUE(HasWordsOf(s_columns, 1, false));
}

TEST_F(GhostscriptPages, KernedArraysAndSplitStrings)
{
    ASSERT_FALSE(s_kerning.empty());
    const std::string raw =
        RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(s_kerning) + " -").output;
    EXPECT_NE(raw.find("TJ"), std::string::npos) << "the fixture shows no TJ array";
    EXPECT_TRUE(HasWordsOf(s_kerning, 1, true));
}

TEST_F(GhostscriptPages, RotatedPage)
{
    ASSERT_FALSE(s_rotated.empty());
    CPdfDocument document;
    document.Load(s_rotated);
    int rotation = 0;
    document.GetPage(1, &rotation);
    EXPECT_EQ(rotation, 90);
    EXPECT_TRUE(HasWordsOf(s_rotated, 1, true));
}

TEST(LibreOfficePages, ParagraphsAndColumnsHoldTheWordsOfPdftotext)
{
    ScopedTempDir dir;
    const std::string html =
        "<html><head><meta charset=\"utf-8\"></head><body>"
        "<p>Rebranding starts with a simple page of text written by the publisher.</p>"
        "<p>Your name goes here: -8-Your Name-8- and the web site {--Website--} too.</p>"
        "<p>Accented words: caf\xc3\xa9, na\xc3\xafve, \xc3\xa9t\xc3\xa9, Stra\xc3\x9f"
        "e.</p>"
        "<p style=\"page-break-before: always\">Second page with two columns below.</p>"
        "<table width=\"100%\"><tr>"
        "<td width=\"50%\" valign=\"top\">Left column has words that run down across several lines of the "
        "page "
        "so the column wraps at least once or twice.</td>"
        "<td width=\"50%\" valign=\"top\">Right column holds other words, keeping apart from the left one "
        "while it wraps as well.</td>"
        "</tr></table></body></html>";
    const std::string pdf = PdfFromHtml(dir.Path(), "writer", html);
    ASSERT_FALSE(pdf.empty()) << "LibreOffice did not convert the page";
    EXPECT_TRUE(HasWordsOf(pdf, 1, true));
    EXPECT_TRUE(HasWordsOf(pdf, 2, false));
}

namespace {

// The text the typesetting tests set: ligatures (ff, fi, fl, ffi, ffl),
// kerned pairs, tags with a space and with a ligature, an address.
const char* const kTypesetText =
    "Welcome -8-Your Name-8- to the affiliate office. Your ID is -8-AffiliateID-8- for the final "
    "offer. Kerned words: AVATAR, Type, WAVE, baffle, flight, waffle. Visit www.example.com/?ref=-8-Shop-8- "
    "today, and read on: the official text goes on for a while, so that lines break and the words "
    "of a justified paragraph stretch across the page.";

// Our page text, split into words the way pdftotext's is, is pdftotext's.
// With `joinsAllowed`, two of pdftotext's words may be one of ours (see
// the groff test), but never the other way round: we add no space inside a
// word and lose no text.
void ExpectWordsOfPdftotext(const std::string& file, bool joinsAllowed = false)
{
    CPdfDocument document;
    document.Load(file);
    for (int page = 1; page <= document.GetPageCount(); ++page) {
        const std::vector<std::wstring> ours = ComparableWords(SortedPageText(document, page));
        const std::vector<std::wstring> theirs = ComparableWords(WideFromUtf8(PdfToText(file, page)));
        EXPECT_FALSE(theirs.empty());
        if (!joinsAllowed) {
            EXPECT_EQ(ours, theirs) << file << " page " << page;
            continue;
        }
        size_t next = 0;
        for (const std::wstring& word : ours) {
            std::wstring joined;
            while (next < theirs.size() && joined.size() < word.size())
                joined += theirs[next++];
            EXPECT_EQ(joined, word) << file << " page " << page << ": ours is not a run of pdftotext's words";
        }
        EXPECT_EQ(next, theirs.size()) << file << " page " << page;
    }
}

} // namespace

// pdfTeX draws word spaces as TJ numbers and ligatures as one glyph.
TEST(TypesetPages, PdfTexReadsLikePdftotext)
{
    if (!HaveProgram("pdflatex"))
        GTEST_SKIP() << "pdflatex is not installed";
    ScopedTempDir dir;
    const std::string pdf = PdfFromLatex(
        dir.Path(), "tex",
        std::string("\\documentclass{article}\n\\begin{document}\n\\section{Official Profile}\n") +
            kTypesetText +
            "\n\n\\textbf{Bold -8-Your Name-8-} and \\textit{italic office}.\n"
            "\\end{document}\n");
    ASSERT_FALSE(pdf.empty()) << "pdflatex made no PDF";
    ExpectWordsOfPdftotext(pdf);
}

// groff through Ghostscript: fi ligatures by glyph name, word spacing (Tw),
// strings cut by moves within a line, kerning written as a space that word
// spacing takes back ("(VA T)"). Ghostscript also writes a word space as
// character spacing between two letters ("(,a)" with 3 Tc): that reads as
// one word, as letter-spaced text does (pdftotext splits it).
TEST(TypesetPages, GroffReadsLikePdftotext)
{
    if (!HaveProgram("groff") || !HaveProgram("ps2pdf"))
        GTEST_SKIP() << "groff or ps2pdf is not installed";
    ScopedTempDir dir;
    const std::string pdf = PdfFromGroffMs(dir.Path(), "groff",
                                           std::string(".NH\nOfficial Profile\n.PP\n") + kTypesetText + "\n");
    ASSERT_FALSE(pdf.empty()) << "groff made no PDF";
    ExpectWordsOfPdftotext(pdf, true);
}

// Chromium places every glyph with its own move; its ToUnicode gives
// U+FB01 and U+FB03 for the ligature glyphs.
TEST(TypesetPages, ChromiumReadsLikePdftotext)
{
    if (!HaveProgram("chromium") && !HaveProgram("chromium-browser"))
        GTEST_SKIP() << "chromium is not installed";
    ScopedTempDir dir;
    const std::string pdf =
        PdfFromChromium(dir.Path(), "chromium",
                        std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                                    "<h1>Official Profile</h1><p style=\"text-align: justify\">") +
                            kTypesetText + "</p></body></html>");
    ASSERT_FALSE(pdf.empty()) << "chromium made no PDF";
    ExpectWordsOfPdftotext(pdf);
}
