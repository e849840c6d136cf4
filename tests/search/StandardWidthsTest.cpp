// Codes a non-embedded standard font's /Widths leave at 0, used by a
// replacement: they get the standard width in the file and in the font, so
// the value's letters stand apart. Hand-made pages for the rules, and a
// Ghostscript book as a publisher makes it.

#include "pdf/content/PageFonts.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFontSet.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/TextReplacement.h"
#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

namespace {

// Advance widths of Adobe's published metrics (AFM), for the letters the
// values below use.
const std::map<char, int> kHelvetica = {{'Q', 778}, {'u', 556}, {'i', 222}, {'z', 500},
                                        {' ', 278}, {'J', 500}, {'x', 500}, {'v', 500}};
const std::map<char, int> kTimesBold = {{'Q', 778}, {'u', 556}, {'i', 278}, {'z', 444}};
const std::map<char, int> kTimesRoman = {{'Z', 611}, {'o', 500}, {'Q', 722}, {'u', 500},   {'i', 278},
                                         {'x', 500}, {'b', 500}, {'y', 500}, {'\xEB', 444}};

// The font of the hand-made pages: /F1, object 5, WinAnsiEncoding; /Widths
// 500 for the codes of the text shown and 0 for every other code from
// firstChar to lastChar, written in the font dictionary or as object 7.
struct FontSpec {
    std::string subtype = "Type1";
    std::string baseFont = "Helvetica";
    int firstChar = 32;
    int lastChar = 126;
    bool indirectWidths = false;
    bool embedded = false; // a (dummy) TrueType program as object 8
};

// Pages showing `lines` at size 20, one line under the other, all with the font.
std::string FontPdf(const std::string& path, const FontSpec& font,
                    const std::vector<std::vector<std::string>>& pages)
{
    std::string shown;
    std::string kids;
    std::vector<std::string> contents;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::string content = "BT /F1 20 Tf 72 700 Td";
        for (const std::string& line : pages[p]) {
            content += " (" + line + ") Tj 0 -40 Td";
            shown += line;
        }
        contents.push_back(content + " ET");
        kids += std::to_string(9 + 2 * p) + " 0 R ";
    }
    std::string widths = "[";
    for (int code = font.firstChar; code <= font.lastChar; ++code)
        widths += shown.find(static_cast<char>(code)) != std::string::npos ? " 500" : " 0";
    widths += " ]";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>",
        "null",
        "null",
        "<< /Type /Font /Subtype /" + font.subtype + " /BaseFont /" + font.baseFont +
            " /Encoding /WinAnsiEncoding /FirstChar " + std::to_string(font.firstChar) + " /LastChar " +
            std::to_string(font.lastChar) + " /Widths " + (font.indirectWidths ? "7 0 R" : widths) +
            " /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /" + font.baseFont +
            " /Flags 32 /FontBBox [-166 -225 1000 931] /ItalicAngle 0 /Ascent 718 /Descent -207 "
            "/CapHeight 718 /StemV 88" +
            (font.embedded ? " /FontFile2 8 0 R" : "") + " >>",
        widths,
        StreamBody("not a font program"),
    };
    for (size_t p = 0; p < pages.size(); ++p) {
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                         std::to_string(10 + 2 * p) + " 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
        bodies.push_back(StreamBody(contents[p]));
    }
    return WriteObjectsPdf(path, bodies);
}

// Searches the pair ("-8-", "-8-") and gives the results the values in order.
void Brand(CPdfDocument& document, const std::vector<std::wstring>& values)
{
    CPdfSearchRequest pair;
    pair.openBracket = "-8-";
    pair.closeBracket = "-8-";
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {pair}));
    ASSERT_EQ(results.size(), values.size());
    std::vector<CPdfReplacementRequest> requests;
    for (size_t i = 0; i < results.size(); ++i) {
        requests.emplace_back(*results[i]);
        requests.back().replacement = values[i];
    }
    CPdfDocumentSearch(document).Replace(requests);
}

std::string Saved(CPdfDocument& document, const std::string& path)
{
    document.CompressStreams();
    document.Save(path);
    return path;
}

// A font's /FirstChar, /LastChar and /Widths as qpdf reads them from a file.
struct WrittenWidths {
    int firstChar = -1;
    int lastChar = -1;
    std::vector<double> widths;
    int widthsObject = 0; // 0 when written in the font dictionary

    double At(unsigned char code) const
    {
        const int index = code - firstChar;
        return index >= 0 && index < static_cast<int>(widths.size()) ? widths[index] : -1;
    }
};

WrittenWidths WidthsInFile(const std::string& file, int fontObject)
{
    const std::string font = QpdfShowObject(file, fontObject, false).output;
    WrittenWidths written;
    std::smatch match;
    if (std::regex_search(font, match, std::regex(R"(/FirstChar (\d+))")))
        written.firstChar = std::stoi(match[1]);
    if (std::regex_search(font, match, std::regex(R"(/LastChar (\d+))")))
        written.lastChar = std::stoi(match[1]);
    std::string array;
    if (std::regex_search(font, match, std::regex(R"(/Widths (\d+) 0 R)"))) {
        written.widthsObject = std::stoi(match[1]);
        array = QpdfShowObject(file, written.widthsObject, false).output;
    } else if (std::regex_search(font, match, std::regex(R"(/Widths \[([^\]]*)\])"))) {
        array = match[1];
    }
    const std::regex number(R"(-?[\d.]+)");
    for (auto it = std::sregex_iterator(array.begin(), array.end(), number); it != std::sregex_iterator();
         ++it)
        written.widths.push_back(std::stod(it->str()));
    return written;
}

// The width of a word of pdftotext -bbox on a page; -1 when it is not there.
double WordWidth(const std::string& file, int page, const std::string& word)
{
    for (const BoxedWord& boxed : PdfToTextBoxes(file, page)) {
        if (boxed.text == word)
            return boxed.xMax - boxed.xMin;
    }
    return -1;
}

// What the letters of `text` advance together at `size`.
double Advance(const std::map<char, int>& widths, const std::string& text, double size)
{
    double sum = 0;
    for (const char c : text)
        sum += widths.at(c);
    return sum * size / 1000;
}

bool QpdfChecks(const std::string& file)
{
    return RunCommand("qpdf --check " + ShellQuote(file) + " >/dev/null 2>&1").exitCode == 0;
}

} // namespace

TEST(StandardWidthsTest, TheValuesLettersTakeTheStandardWidths)
{
    struct Case {
        const char* what;
        FontSpec font;
        std::wstring value;
        const std::map<char, int>* metrics;
        int firstChar;
        int lastChar;
    };
    const Case cases[] = {
        {"Helvetica, widths in the font", {}, L"Quiz", &kHelvetica, 32, 126},
        {"Arial (TrueType) with an indirect /Widths",
         {"TrueType", "Arial", 32, 126, true},
         L"Quiz",
         &kHelvetica,
         32,
         126},
        {"TimesNewRoman,Bold, u and z beyond /LastChar",
         {"TrueType", "TimesNewRoman,Bold", 32, 'g'},
         L"Quiz",
         &kTimesBold,
         32,
         'z'},
        {"a space before /FirstChar", {"Type1", "Helvetica", '-', 126}, L"Qu iz", &kHelvetica, ' ', 126},
        {"a space before the /FirstChar of an indirect /Widths",
         {"Type1", "Helvetica", '-', 126, true},
         L"Qu iz",
         &kHelvetica,
         ' ',
         126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        CPdfDocument document;
        document.Load(FontPdf(dir.File("in.pdf"), c.font, {{"-8-Tag-8-"}}));
        Brand(document, {c.value});
        const std::string out = Saved(document, dir.File("out.pdf"));
        EXPECT_TRUE(QpdfChecks(out));

        const WrittenWidths written = WidthsInFile(out, 5);
        EXPECT_EQ(written.firstChar, c.firstChar);
        EXPECT_EQ(written.lastChar, c.lastChar);
        ASSERT_EQ(written.widths.size(), static_cast<size_t>(c.lastChar - c.firstChar + 1));
        for (const wchar_t letter : c.value)
            EXPECT_EQ(written.At(static_cast<unsigned char>(letter)),
                      c.metrics->at(static_cast<char>(letter)))
                << static_cast<char>(letter);
        EXPECT_EQ(written.At('T'), 500); // the widths given stay
        EXPECT_EQ(written.At('y'), 0);   // and so do the zeros of codes still unused
        if (c.font.indirectWidths && c.firstChar == c.font.firstChar) {
            EXPECT_EQ(written.widthsObject, 7); // changed where it lives
        } else if (c.font.indirectWidths) {
            // Other fonts could read the shared array from its own start:
            // this font took a copy that starts earlier, the array is as it was.
            EXPECT_EQ(written.widthsObject, 0);
            EXPECT_EQ(written.At('-'), 500);
            const std::string shared = QpdfShowObject(out, 7, false).output;
            // Still from code 45 on: "-" first, "8" at 56.
            EXPECT_EQ(shared.rfind("[ 500 0 0 0 0 0 0 0 0 0 0 500 ", 0), 0u) << shared;
        }

        // Viewers place the letters by these widths: no two on top of each other.
        std::istringstream words(std::string(c.value.begin(), c.value.end()));
        for (std::string word; words >> word;)
            EXPECT_NEAR(WordWidth(out, 1, word), Advance(*c.metrics, word, 20), 0.5) << word;
    }
}

TEST(StandardWidthsTest, EmbeddedAndNonStandardFontsAreLeftAlone)
{
    const FontSpec fonts[] = {{"TrueType", "Arial", 32, 126, false, true}, {"Type1", "Futura", 32, 126}};
    for (const FontSpec& font : fonts) {
        SCOPED_TRACE(font.baseFont);
        ScopedTempDir dir;
        CPdfDocument document;
        document.Load(FontPdf(dir.File("in.pdf"), font, {{"-8-Tag-8-"}}));
        Brand(document, {L"Quiz"});
        const std::string out = Saved(document, dir.File("out.pdf"));
        EXPECT_TRUE(QpdfChecks(out));
        const WrittenWidths written = WidthsInFile(out, 5);
        EXPECT_EQ(written.lastChar, 126);
        for (const char letter : std::string("Quiz"))
            EXPECT_EQ(written.At(static_cast<unsigned char>(letter)), 0) << letter;
    }
}

// The page in edit keeps what the replacements put in it while the font
// changes under it, and its later replacements take the new widths; the
// other pages read with the font are read again and see them.
TEST(StandardWidthsTest, ThePageInEditKeepsItsEditsAndOtherPagesSeeTheNewWidths)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(FontPdf(dir.File("in.pdf"), {}, {{"-8-Tag-8-", "-8-Two-8-"}, {"-8-Tag-8-"}}));
    CPdfPageContents& pages = CPdfPageContents::Of(document);
    CPdfContentStream* first = pages.GetPageContentStream(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(pages.GetPageContentStream(2), nullptr);

    // The page's fonts, with what their codes decode to.
    CPdfDictionary* resources = document.GetResources(*document.GetPage(1));
    const std::shared_ptr<CPageFonts> fonts =
        pages.GetContentCache().GetFontSet(document, *document.LookupDictionary(*resources, "Font"));
    CPdfFont* font = fonts->GetSet().FindByTag("F1");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(fonts->CodesOf(*font).codes['Q'].width, 0.0);

    ReplacementCodes codes; // the page's codes, remembered as the replacement of its tags does
    ReplacementRect rect = ReplaceText(*first, L"-8-Tag-8-", L"Quiz", nullptr, -1, nullptr, nullptr, &codes);
    EXPECT_NEAR(rect.x2 - rect.x1, Advance(kHelvetica, "Quiz", 20), 1e-9);
    EXPECT_DOUBLE_EQ(font->GetCharWidth('Q'), 0.778);
    EXPECT_DOUBLE_EQ(fonts->CodesOf(*font).codes['Q'].width, 0.778);
    ASSERT_EQ(pages.GetContentCache().Find(1), first);
    EXPECT_EQ(pages.GetContentCache().Find(2), nullptr); // read with the font before it changed
    rect = ReplaceText(*first, L"-8-Two-8-", L"JxvQuiz", nullptr, -1, nullptr, nullptr, &codes);
    EXPECT_NEAR(rect.x2 - rect.x1, Advance(kHelvetica, "JxvQuiz", 20), 1e-9);
    ASSERT_EQ(pages.GetContentCache().Find(1), first);
    const std::wstring text = first->GetNormalizedPageText();
    EXPECT_TRUE(text.find(L"Quiz") != std::wstring::npos && text.find(L"JxvQuiz") != std::wstring::npos)
        << text;

    // Page 2 is read with the widths now in the file.
    CPdfContentStream* second = pages.GetPageContentStream(2);
    ASSERT_NE(second, nullptr);
    rect = ReplaceText(*second, L"-8-Tag-8-", L"Quiz");
    EXPECT_NEAR(rect.x2 - rect.x1, Advance(kHelvetica, "Quiz", 20), 1e-9);

    pages.WriteBackContentStreams();
    const std::string out = Saved(document, dir.File("out.pdf"));
    EXPECT_TRUE(QpdfChecks(out));
    EXPECT_EQ(WordsOf(PdfToText(out, 1)), (std::vector<std::wstring>{L"Quiz", L"JxvQuiz"}));
    EXPECT_NEAR(WordWidth(out, 1, "JxvQuiz"), Advance(kHelvetica, "JxvQuiz", 20), 0.5);
    EXPECT_NEAR(WordWidth(out, 2, "Quiz"), Advance(kHelvetica, "Quiz", 20), 0.5);
}

// Ghostscript writes a re-encoded standard font that it does not embed
// with /Widths 0 for every code the document did not use, and ends them
// at the last code it used.
TEST(StandardWidthsTest, AGhostscriptBookWithTimesIsBrandedWithUnusedLetters)
{
    if (RunCommand("command -v gs >/dev/null 2>&1").exitCode != 0)
        GTEST_SKIP() << "Ghostscript is not installed";
    ScopedTempDir dir;
    const std::string book =
        PdfFromPostScript(dir.Path(), "times",
                          "%!PS\n"
                          "<< /EmbedAllFonts false >> setdistillerparams\n"
                          "/Times-Roman findfont dup length dict begin\n"
                          "  { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
                          "  /Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def\n"
                          "  currentdict end /Times-Latin exch definefont pop\n"
                          "/Times-Latin findfont 14 scalefont setfont\n"
                          "72 700 moveto (Author: -8-Your Name-8- here.) show\n"
                          "showpage\n");
    ASSERT_FALSE(book.empty());
    const std::vector<ListedFont> fonts = PdfFonts(book);
    ASSERT_EQ(fonts.size(), 1u);
    ASSERT_FALSE(fonts[0].embedded);

    CPdfDocument document;
    document.Load(book);
    Brand(document, {L"Zo\u00EB Quixby"});
    const std::string out = Saved(document, dir.File("out.pdf"));
    EXPECT_TRUE(QpdfChecks(out));
    EXPECT_NE(PdfToText(out, 1).find("Author: Zo\xC3\xAB Quixby here."), std::string::npos)
        << PdfToText(out, 1);
    EXPECT_NEAR(WordWidth(out, 1, "Quixby"), Advance(kTimesRoman, "Quixby", 14), 0.5);
    EXPECT_NEAR(WordWidth(out, 1, "Zo\xC3\xAB"), Advance(kTimesRoman, "Zo\xEB", 14), 0.5);
}
