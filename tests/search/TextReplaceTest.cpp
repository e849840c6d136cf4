// Page-text search and replacement on hand-written pages: normalisation,
// tags across strings, dropped characters, repeated tags, the rebuilt
// strings, underlines, link rectangles, progress and cancellation.

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/content/ShownStrings.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/TextReplacement.h"
#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// Page 0 stands for the whole document, while 1 and up pick one page: with two pages, 2 searches
// the second alone and 3 or 5 is refused.
CPdfSearchRequest Pair(std::string open, std::string close, int page = 0)
{
    CPdfSearchRequest request;
    request.openBracket = std::move(open);
    request.closeBracket = std::move(close);
    request.page = page;
    return request;
}

// Every result becomes a request with the value of the same index.
std::vector<CPdfReplacementRequest> Requests(const CPdfSearchResults& results,
                                             const std::vector<std::wstring>& values)
{
    std::vector<CPdfReplacementRequest> requests;
    for (size_t i = 0; i < results.size(); ++i) {
        // The value is taken with at(), so a list shorter than the results throws instead of
        // reading past its end. A longer list passes unnoticed, so the count of results has to be
        // checked apart.
        requests.emplace_back(*results[i]);
        requests.back().replacement = values.at(i);
    }
    return requests;
}

// Records progress reports and can cancel at a chosen one by answering false. A cancelPercent
// below zero matches the step at whatever percentage it is reported. The document is given a
// pointer to this object, so the tests declare it before the document and it outlives it.
class Callback : public IPdfDocumentCallback {
public:
    bool OnProgress(const char* step, int percent) override
    {
        steps.emplace_back(step, percent);
        return !(cancelStep == step && (cancelPercent < 0 || cancelPercent == percent));
    }
    bool OnPasswordNeeded(CPdfDocument*, std::string&) override { return false; }
    std::vector<std::pair<std::string, int>> steps;
    std::string cancelStep;
    int cancelPercent = -1;
};

// A Type0 font whose ToUnicode gives FULLWIDTH HYPHEN-MINUS for code 1,
// FULLWIDTH DIGIT EIGHT for 2, space for 0x1D and A to Z for 3 to 0x1C.
std::string FullWidthPdf(const std::string& path, const std::string& content)
{
    // The range gives 26 codes: 3 is A, 4 is B, 5 is C and so on up to 0x1C, which is Z.
    // Lower-case letters have no code, so a value with one loses it.
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                             "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                             "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                             "3 beginbfchar <0001> <FF0D> <0002> <FF18> <001D> <0020> endbfchar\n"
                             "1 beginbfrange <0003> <001C> <0041> endbfrange\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    // The entries become objects 1 to 8 in list order, and references such as 5 0 R count on it:
    // an entry put in the middle shifts the numbers after it. With /DW 600 and no width array,
    // each glyph is 600 thousandths wide, which is 7.2 at size 12.
    return WriteObjectsPdf(
        path,
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F3 5 "
         "0 R "
         ">> >> >>",
         StreamBody(content),
         "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H /DescendantFonts [6 0 R] "
         "/ToUnicode 8 0 R >>",
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Wide /CIDSystemInfo << /Registry (Adobe) "
         "/Ordering "
         "(Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 600 >>",
         "<< /Type /FontDescriptor /FontName /Wide /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
         "/Ascent "
         "800 /Descent -200 /CapHeight 700 /StemV 80 >>",
         StreamBody(cmap)});
}

// A page in a Type0 font (Identity-H, default width 500) whose ToUnicode
// holds `entries` (bfchar pairs as written) and, with `ascii`, maps codes
// 0x20 to 0x7E to the same characters before them; shows `content` with /F3.
std::string CidFontPdf(const std::string& path, const std::string& entries, const std::string& content,
                       bool ascii)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
                             std::string(ascii ? "1 beginbfrange <0020> <007E> <0020> endbfrange\n" : "") +
                             "100 beginbfchar " + entries +
                             " endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    return WriteObjectsPdf(
        path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               "/Resources << /Font << /F3 5 0 R >> >> >>",
               StreamBody(content),
               "<< /Type /Font /Subtype /Type0 /BaseFont /Sub /Encoding /Identity-H /DescendantFonts [6 0 R] "
               "/ToUnicode 7 0 R >>",
               "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Sub /CIDSystemInfo << /Registry (Adobe) "
               "/Ordering (Identity) /Supplement 0 >> /DW 500 >>",
               StreamBody(cmap)});
}

std::vector<std::wstring> TextsOf(const CPdfSearchResults& results)
{
    std::vector<std::wstring> texts;
    for (const auto& result : results)
        texts.push_back(result->text);
    return texts;
}

} // namespace

// Tags as producers write them: through a ligature glyph (one code for
// "ffi"), across a word space drawn as a gap, with the space glyph read as
// a tab. One tag, one name; each is replaced.
TEST(TextSearchTest, TagsReadAsWritten)
{
    ScopedTempDir dir;
    CPdfDocument document;
    // Codes: 1 "ffi", 2 "x-" (a glyph whose text ends in a delimiter's
    // first character), 3 tab, 0x20 to 0x7E ASCII.
    document.Load(CidFontPdf(
        dir.File("t.pdf"), "<0001> <006600660069> <0002> <0078002D> <0003> <0009>",
        "BT /F3 10 Tf 1 0 0 1 72 700 Tm <002D0038002D00410001006C0069006100740065002D0038002D> Tj "
        "1 0 0 1 72 680 Tm [<002D0038002D0059006F00750072> -333 <004E0061006D0065002D0038002D>] TJ "
        "1 0 0 1 72 660 Tm <002D0038002D0059006F007500720003004E0061006D0065002D0038002D> Tj "
        "1 0 0 1 72 640 Tm <00020038002D004300750074002D0038002D00200065006E0064> Tj "
        "1 0 0 1 72 620 Tm "
        "<007700770077002E0078002E0063006F006D002F003F0072003D00020038002D004300750074002D0038002D> "
        "Tj ET",
        true));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    // "x-8-Cut-8-" begins inside the glyph of "x-": not a tag it could
    // replace, in the text or in an address.
    EXPECT_EQ(TextsOf(results), (std::vector<std::wstring>{L"Affiliate", L"Your Name", L"Your Name"}));

    CPdfDocumentSearch(document).Replace(Requests(results, {L"Aff", L"Ada Ng", L"Ng"}));
    document.CompressStreams();
    const std::string out = dir.File("out.pdf");
    document.Save(out);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(out) + " >/dev/null 2>&1").exitCode, 0);
    EXPECT_EQ(WordsOf(PdfToText(out)), (std::vector<std::wstring>{L"Aff", L"Ada", L"Ng", L"Ng", L"x-8-Cut-8-",
                                                                  L"end", L"www.x.com/?r=x-8-Cut-8-"}));
    // The value went where the tag began; the string after the gap lost its
    // part, and the gap, inside the tag, is closed.
    const std::string contents = QpdfPageContents(out);
    EXPECT_NE(contents.find("[<0041006400610020004E0067>0<>]TJ"), std::string::npos) << contents;
}

TEST(TextSearchTest, OnlyTheOccurrenceAskedForIsReplaced)
{
    // The same tag in the text and in a written-out address: with only the
    // address's occurrence asked for (tags in the text left alone), that
    // one is replaced, whichever comes first; the third pair's overlapping
    // "8-A-8" is the same occurrence and replaces nothing more.
    for (const bool addressFirst : {false, true}) {
        ScopedTempDir dir;
        CPdfDocument document;
        const std::string line =
            addressFirst ? "(www.x.com/?r=-8-A-8- and -8-A-8-) Tj" : "(-8-A-8- and www.x.com/?r=-8-A-8-) Tj";
        document.Load(
            WriteHandMadePdf(dir.File("t.pdf"), {HandPage{{"BT /F1 12 Tf 72 700 Td " + line + " ET"}}}));
        CPdfSearchResults results;
        ASSERT_TRUE(CPdfDocumentSearch(document).Search(
            results, {Pair("-8-", "-8-"), Pair("{--", "--}"), Pair("8-", "-8")}));
        std::vector<CPdfReplacementRequest> requests;
        for (const auto& result : results) {
            EXPECT_EQ(result->text, L"A");
            // The scope tells the two occurrences apart, since the text between the delimiters is
            // A in both. Keeping the hyperlink results alone leaves the page-text tag without a
            // request.
            if (result->scope == ScopeHyperlinks) {
                requests.emplace_back(*result);
                // Two requests now carry V for one place on the page. The text expected below has
                // a single V, so the second request must find its tag already gone and do nothing.
                requests.back().replacement = L"V";
            }
        }
        ASSERT_EQ(requests.size(), 2u) << "one for each of the pairs that find it";
        CPdfDocumentSearch(document).Replace(requests);
        CPdfContentStream* stream = CPdfPageContents::Of(document).GetPageContentStream(1);
        ASSERT_NE(stream, nullptr);
        stream->SortTextItems();
        EXPECT_EQ(stream->GetPageText(),
                  addressFirst ? L"www.x.com/?r=V and -8-A-8-" : L"-8-A-8- and www.x.com/?r=V");
    }
}

TEST(TextSearchTest, TagsInsideWrittenOutAddresses)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(WriteHandMadePdf(
        dir.File("t.pdf"),
        {HandPage{{"BT /F1 10 Tf 72 700 Td (Go to www.example.com/?ref=-8-Aff-8-. Or "
                   "\\(https://-8-Shop-8-.example.com\\)) Tj "
                   "0 -12 Td (Mail name@-8-Domain-8-.com or mailto:-8-Box-8-) Tj "
                   "0 -12 Td (Default -8-Email$me@example.com-8- and -8-Plain-8- and x:-8-Odd-8-) Tj ET"}}}));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    std::vector<std::pair<std::wstring, bool>> found;
    for (const auto& result : results) {
        const bool url = dynamic_cast<const CPlainTextHyperlink*>(result.get()) != nullptr;
        found.emplace_back(result->text, url);
        if (url) {
            EXPECT_EQ(result->scope, ScopeHyperlinks);
            EXPECT_EQ(result->y, 700 - 12 * ((result->text == L"Aff" || result->text == L"Shop") ? 0 : 1));
        }
    }
    // Page-text results first; those an address repeats are gone.
    EXPECT_EQ(found, (std::vector<std::pair<std::wstring, bool>>{{L"Email$me@example.com", false},
                                                                 {L"Plain", false},
                                                                 {L"Odd", false},
                                                                 {L"Aff", true},
                                                                 {L"Shop", true},
                                                                 {L"Domain", true},
                                                                 {L"Box", true}}));
}

// A value is drawn with the glyphs the subset font has: a space with the
// font's tab-read space glyph, "fi" with the ligature glyph when "f" alone
// is not there.
TEST(TextReplaceTest, ValuesUseTheLigatureAndSpaceGlyphsOfTheFont)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(
        CidFontPdf(dir.File("t.pdf"),
                   "<0001> <0050> <0002> <0072> <0003> <006F> <0004> <00660069> <0005> <006C> "
                   "<0006> <0065> <0007> <0009> <0008> <0041> <000B> <002D> <000C> <0038> <000D> <0058>",
                   "BT /F3 10 Tf 72 700 Td <000B000C000B000D000B000C000B> Tj ET", false));
    CPdfContentStream& stream = *CPdfPageContents::Of(document).GetPageContentStream(1);
    const ReplacementRect rect = ReplaceText(stream, L"-8-X-8-", L"Profile Af");
    EXPECT_NEAR(rect.x2 - rect.x1, 8 * 0.5 * 10, 1e-9); // "f" alone has no glyph
    EXPECT_EQ(stream.GetNormalizedPageText(), L"Profile A");
    ApplyTextChanges(stream);
    EXPECT_NE(stream.RenderToString().find("<00010002000300040005000600070008>Tj"), std::string::npos)
        << stream.RenderToString();
}

TEST(TextSearchTest, FullWidthDelimitersAreFoundAndReplacedInUpperCaseHex)
{
    ScopedTempDir dir;
    CPdfDocument document;
    // " A－８－BC－８－ A－"
    document.Load(
        FullWidthPdf(dir.File("wide.pdf"),
                     "BT /F3 12 Tf 90 500 Td <001D000300010002000100040005000100020001001D00030001> Tj ET"));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->text, L"BC");
    EXPECT_EQ(results[0]->locations, std::vector<int>{2});
    EXPECT_EQ(results[0]->fontResourceName, "F3");
    EXPECT_EQ(results[0]->fontName, "Wide"); // from the font descriptor
    EXPECT_FALSE(results[0]->fontCoversBasicSet);
    EXPECT_NEAR(results[0]->x, 90 + 5 * 0.6 * 12, 1e-9);
    EXPECT_DOUBLE_EQ(results[0]->y, 500);

    // 'z' has no code in the font and is left out.
    CPdfContentStream& stream = *CPdfPageContents::Of(document).GetPageContentStream(1);
    const ReplacementRect rect = ReplaceText(stream, L"-8-BC-8-", L"CAz");
    EXPECT_NEAR(rect.x2 - rect.x1, 2 * 0.6 * 12, 1e-9);
    EXPECT_NEAR(rect.oldX2 - rect.oldX1, 8 * 0.6 * 12, 1e-9);
    ApplyTextChanges(stream);
    EXPECT_NE(stream.RenderToString().find("<001D000300050003001D00030001>Tj"), std::string::npos)
        << stream.RenderToString();
}

// A branded page is written with each string in the form it was read in:
// a string nothing changed exactly as read (its escapes and hex digits
// aside), a changed one as a literal or in hex as it was, with the escapes
// its new bytes need. A composite font's codes go into a literal as bytes.
TEST(TextReplaceTest, ABrandedPageKeepsEachStringsForm)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(
        WriteHandMadePdf(dir.File("forms.pdf"),
                         {HandPage{{"BT /F1 12 Tf 72 700 Td (Price \\(net\\): 5\\\\6) Tj 0 -20 Td "
                                    "<48 65 6c 6C 6f> Tj () Tj 0 -20 Td (by -8-Name-8-\\051) Tj 0 -20 Td "
                                    "<62792d382d4e616d652d382d> Tj ET"}}}));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    ASSERT_EQ(results.size(), 2u);
    CPdfDocumentSearch(document).Replace(Requests(results, {L"Ada (1\\", L"Bob"}));
    document.CompressStreams();
    const std::string out = dir.File("out.pdf");
    document.Save(out);
    ASSERT_EQ(RunCommand("qpdf --check " + ShellQuote(out) + " >/dev/null 2>&1").exitCode, 0);
    const std::string contents = QpdfPageContents(out);
    for (const char* written :
         {"(Price \\(net\\): 5\\\\6)Tj", "<48656c6C6f>Tj", "(by Ada \\(1\\\\\\))Tj", "<6279426f62>Tj"})
        EXPECT_NE(contents.find(written), std::string::npos) << written << "\n" << contents;
    EXPECT_EQ(WordsOf(PdfToText(out)), (std::vector<std::wstring>{L"Price", L"(net):", L"5\\6", L"Hello",
                                                                  L"by", L"Ada", L"(1\\)", L"byBob"}));

    // " A－８－BC－８－" as a literal of two-byte codes; the page's other
    // strings, one of them with a code cut short, are kept as read.
    CPdfDocument wide;
    wide.Load(
        FullWidthPdf(dir.File("wide.pdf"),
                     "BT /F3 12 Tf 90 500 Td <001d 0003> Tj 0 -20 Td <0003 001d0003 0> Tj 0 -20 Td "
                     "(\\000\\035\\000\\003\\000\\001\\000\\002\\000\\001\\000\\004\\000\\005\\000\\001\\000"
                     "\\002\\000\\001) Tj ET"));
    CPdfSearchResults wideResults;
    ASSERT_TRUE(CPdfDocumentSearch(wide).Search(wideResults, {Pair("-8-", "-8-")}));
    ASSERT_EQ(wideResults.size(), 1u);
    CPdfDocumentSearch(wide).Replace(Requests(wideResults, {L"CA"}));
    const std::string wideOut = dir.File("wide-out.pdf");
    wide.Save(wideOut);
    ASSERT_EQ(RunCommand("qpdf --check " + ShellQuote(wideOut) + " >/dev/null 2>&1").exitCode, 0);
    const std::string wideContents = QpdfPageContents(wideOut);
    EXPECT_NE(wideContents.find("<001d0003>Tj"), std::string::npos) << wideContents;
    EXPECT_NE(wideContents.find("<0003001d00030>Tj"), std::string::npos) << wideContents;
    EXPECT_NE(wideContents.find(std::string("(\0\x1D\0\x03\0\x05\0\x03)Tj", 12)), std::string::npos)
        << wideContents;
    EXPECT_EQ(WordsOf(PdfToText(wideOut)), (std::vector<std::wstring>{L"A", L"A", L"A", L"ACA"}));
}

TEST(TextSearchTest, TagAcrossTwoStringsRepeatedTagsAndDroppedCharacters)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(WriteHandMadePdf(dir.File("t.pdf"),
                                   {HandPage{{"BT /F1 12 Tf 72 700 Td [(ab-8-Na) -50 (me-8-cd)] TJ ET "
                                              "BT /F1 12 Tf 72 600 Td (x -8-N-8- y -8-N-8- z) Tj ET"}}}));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]->text, L"Name");
    EXPECT_EQ(results[1]->text, L"N");
    EXPECT_EQ(results[2]->text, L"N");
    // The lines read apart: "ab-8-Name-8-cd x -8-N-8- ...".
    EXPECT_EQ(results[1]->locations, std::vector<int>{17});
    EXPECT_EQ(results[2]->locations, std::vector<int>{27});

    CPdfDocumentSearch(document).Replace(Requests(results, {L"J\x03A9o", L"first", L"second"}));
    document.CompressStreams();
    const std::string out = dir.File("out.pdf");
    document.Save(out);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(out) + " >/dev/null 2>&1").exitCode, 0);
    // The new text lands in the first string, the kerning inside the tag is
    // gone; Omega has no WinAnsi code. The strings stay literals.
    const std::string contents = QpdfPageContents(out);
    EXPECT_NE(contents.find("[(abJo)0(cd)]TJ"), std::string::npos) << contents;
    const std::vector<std::wstring> words = WordsOf(PdfToText(out));
    EXPECT_EQ(words, (std::vector<std::wstring>{L"abJocd", L"x", L"first", L"y", L"second", L"z"}));
}

TEST(TextSearchTest, RequestErrorsAndPages)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(
        WriteHandMadePdf(dir.File("t.pdf"), {HandPage{{"BT /F1 12 Tf 72 700 Td (-8-A-8-) Tj ET"}},
                                             HandPage{{"BT /F1 12 Tf 72 700 Td (-8-B-8-) Tj ET"}}}));
    CPdfSearchResults results;
    try {
        // The delimiter check comes before the page check.
        CPdfDocumentSearch(document).SearchTextStream(results, {Pair("-8-", "", 5)});
        ADD_FAILURE();
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetContext(), "SearchTextStream");
        EXPECT_EQ(e.GetMessage(), "Invalid text search request - one of brackets is missing");
    }
    try {
        CPdfDocumentSearch(document).SearchTextStream(results, {Pair("-8-", "-8-", 5)});
        ADD_FAILURE();
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid text search request - invalid page number");
    }
    try {
        CPdfDocumentSearch(document).SearchPlainTextURLs(results, {Pair("-8-", "-8-", 3)});
        ADD_FAILURE();
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetContext(), "SearchPlainTextURLs");
        EXPECT_EQ(e.GetMessage(), "Invalid text search request - invalid page number");
    }
    // No word of the page is a written-out address.
    ASSERT_TRUE(CPdfDocumentSearch(document).SearchPlainTextURLs(results, {Pair("-8-", "-8-")}));
    // One result list served all the calls so far, so its being empty also shows that the refused
    // searches added nothing to it.
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(CPdfDocumentSearch(document).SearchTextStream(results, {Pair("-8-", "-8-", 2)}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->text, L"B");
    EXPECT_EQ(results[0]->page, 2);
}

TEST(TextReplaceTest, LinkRectangleAndUnderlineFollowTheNewWidth)
{
    ScopedTempDir dir;
    CPdfDocument document;
    // The link's bottom edge lies 2 below the text; one underline 1.5
    // below (widened), one 8 below, where the next line begins (left alone).
    document.Load(WriteLinkedPage(
        dir.File("u.pdf"),
        "BT /F1 12 Tf 80 650 Td (-8-Site-8-) Tj ET 80 648.5 60.0 0.5 re f 80 642 60 0.5 re f",
        "[6 0 R 7 0 R 8 0 R 9 0 R 5]",
        {LinkAnnotation("[80 648 130 662]", "(http://a)"), LinkAnnotation("[300 100 400 112]", "(http://b)"),
         // Rectangles that are not four numbers are left alone.
         LinkAnnotation("[80 648]", "(http://c)"), LinkAnnotation("[80 648 /x 662]", "(http://d)")}));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    ASSERT_EQ(results.size(), 1u);
    const double oldWidth = 12 * (4 * 0.333 + 2 * 0.556 + 0.667 + 0.222 + 0.278 + 0.556);
    const double newWidth = 12 * (3 * 0.944 + 0.278); // "WWW."
    CPdfDocumentSearch(document).Replace(Requests(results, {L"WWW."}));
    document.CompressStreams();
    const std::string out = dir.File("out.pdf");
    document.Save(out);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(out) + " >/dev/null 2>&1").exitCode, 0);

    std::vector<std::vector<double>> rects = QpdfLinkRects(out);
    ASSERT_EQ(rects.size(), 4u);
    std::sort(rects.begin(), rects.end());
    EXPECT_EQ(rects[0], (std::vector<double>{80, 648}));
    EXPECT_EQ(rects[1], (std::vector<double>{80, 648})); // the /x is no number
    ASSERT_EQ(rects[2].size(), 4u);
    // It ended just past the old text (as producers draw links): it ends as
    // far past the new one.
    EXPECT_NEAR(rects[2][2], 130 + newWidth - oldWidth, 0.2);
    EXPECT_EQ(rects[3], (std::vector<double>{300, 100, 400, 112}));

    const std::string contents = QpdfPageContents(out);
    const std::string widened =
        "80 648.5 " + CPdfNumeric(60 + newWidth - oldWidth).RenderToString() + " 0.5 re";
    EXPECT_NE(contents.find(widened), std::string::npos) << contents;
    EXPECT_NE(contents.find("80 642 60 0.5 re"), std::string::npos) << contents;
}

TEST(SearchEntryPointsTest, ProgressStepsInOrder)
{
    ScopedTempDir dir;
    Callback callback;
    CPdfDocument document(&callback);
    document.Load(
        WriteHandMadePdf(dir.File("t.pdf"), {HandPage{{"BT /F1 12 Tf 72 700 Td (-8-A-8-) Tj ET"}},
                                             HandPage{{"BT /F1 12 Tf 72 700 Td (-8-B-8-) Tj ET"}}}));
    callback.steps.clear();
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-"), Pair("{--", "--}")}));
    // Each of the three searches takes 33 percent in four steps, which fits two pages times two
    // pairs. The shares are rounded down: 33 * 1 / 4 gives 8 and 33 * 3 / 4 gives 24. The text
    // search also reports its start at 0, the first two searches close with a summary step, and
    // the last percentage is 99, not 100.
    const std::vector<std::pair<std::string, int>> expected = {
        {"Searching in text streams", 0},
        {"Searching in text streams", 8},
        {"Searching in text streams", 16},
        {"Searching in text streams", 24},
        {"Searching in text streams", 33},
        {"Search text", 33},
        {"Searching in link annotations", 41},
        {"Searching in link annotations", 49},
        {"Searching in link annotations", 57},
        {"Searching in link annotations", 66},
        {"Search hyperlinks", 66},
        {"Searching in plain-text hyperlinks", 74},
        {"Searching in plain-text hyperlinks", 82},
        {"Searching in plain-text hyperlinks", 90},
        {"Searching in plain-text hyperlinks", 99},
    };
    EXPECT_EQ(callback.steps, expected);
}

TEST(SearchEntryPointsTest, CancellingReturnsFalseAndKeepsWhatWasFound)
{
    ScopedTempDir dir;
    Callback callback;
    CPdfDocument document(&callback);
    document.Load(
        WriteHandMadePdf(dir.File("t.pdf"), {HandPage{{"BT /F1 12 Tf 72 700 Td (-8-A-8-) Tj ET"}}}));
    // The text search comes first and has found its one tag by then, so cancelling in the link
    // search leaves a partial list. A caller must go by the return value and not by whether there
    // are results.
    callback.cancelStep = "Searching in link annotations";
    CPdfSearchResults results;
    EXPECT_FALSE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(CPdfPageContents::Of(document).GetContentCache().GetCount(), 0);
}

TEST(SearchEntryPointsTest, CancelAtReplaceInTextStreamsChangesNothing)
{
    ScopedTempDir dir;
    Callback callback;
    CPdfDocument document(&callback);
    const std::string content = "BT /F1 12 Tf 72 700 Td (-8-A-8-) Tj ET";
    const std::string in = WriteLinkedPage(dir.File("in.pdf"), content, "[6 0 R]",
                                           {LinkAnnotation("[72 690 100 712]", "(http://x/-8-A-8-)")});
    document.Load(in);
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    ASSERT_EQ(results.size(), 2u);
    // The cancel is set up only now because the search has to run to its end, to give one result
    // from the text and one from the link.
    callback.cancelStep = "Replace in text streams";
    CPdfDocumentSearch(document).Replace(Requests(results, {L"one", L"two"}));
    // The cache is empty after the cancel, so no edited page content is kept there for Save to
    // pick up. The link target must be unchanged too, although the cancel came in the text step.
    EXPECT_EQ(CPdfPageContents::Of(document).GetContentCache().GetCount(), 0);
    const std::string out = dir.File("out.pdf");
    document.Save(out);
    EXPECT_EQ(WordsOf(PdfToText(out)), std::vector<std::wstring>{L"-8-A-8-"});
    EXPECT_EQ(QpdfLinkTargets(out), std::vector<std::string>{"http://x/-8-A-8-"});
}

TEST(SearchEntryPointsTest, AnInvalidRequestChangesNothing)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(WriteLinkedPage(dir.File("in.pdf"), "BT /F1 12 Tf 72 700 Td (-8-A-8-) Tj ET", "[6 0 R]",
                                  {LinkAnnotation("[72 690 100 712]", "(http://x/-8-A-8-)")}));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    auto requests = Requests(results, {L"one", L""});
    // Replace has to check the whole list before it changes anything: it throws for this list of
    // two, and the page text and the link target both keep their tags, so neither request was
    // carried out on the way.
    EXPECT_THROW(CPdfDocumentSearch(document).Replace(requests), PdfExcpt);
    const std::string out = dir.File("out.pdf");
    document.Save(out);
    EXPECT_EQ(WordsOf(PdfToText(out)), std::vector<std::wstring>{L"-8-A-8-"});
    EXPECT_EQ(QpdfLinkTargets(out), std::vector<std::string>{"http://x/-8-A-8-"});
}

// TeX's fonts have no space glyph: a space of a value is drawn as a move,
// which cuts the string (a Tj becomes a TJ); pdftotext reads the space.
TEST(TextReplaceTest, ASpaceTheFontCannotDrawIsAMove)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(CidFontPdf(dir.File("t.pdf"),
                             "<0001> <0041> <0002> <0064> <0003> <0061> <0004> <004E> <0005> <0067> "
                             "<000B> <002D> <000C> <0038> <000D> <0058> <000E> <0059>",
                             "BT /F3 10 Tf 72 700 Td <000B000C000B000D000B000C000B> Tj "
                             "0 -20 Td [<000E000B000C000B000E000B000C000B> -50 <000E>] TJ "
                             "12 TL <000B000C000B000D000B000C000B> ' ET",
                             false));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    ASSERT_EQ(TextsOf(results), (std::vector<std::wstring>{L"X", L"Y", L"X"}));
    CPdfDocumentSearch(document).Replace(Requests(results, {L"Ada Ng", L"N g", L"A d"}));
    document.CompressStreams();
    const std::string out = dir.File("out.pdf");
    document.Save(out);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(out) + " >/dev/null 2>&1").exitCode, 0);
    const std::string contents = QpdfPageContents(out);
    EXPECT_NE(contents.find("[<000100020003>-250<00040005>]TJ"), std::string::npos) << contents;
    EXPECT_NE(contents.find("[<000E0004>-250<0005>-50<000E>]TJ"), std::string::npos) << contents;
    // A ' string cannot hold a move: the operator becomes T* and a TJ.
    EXPECT_NE(contents.find("T*"), std::string::npos) << contents;
    EXPECT_NE(contents.find("[<0001>-250<0002>]TJ"), std::string::npos) << contents;
    const std::vector<std::wstring> words = WordsOf(PdfToText(out));
    EXPECT_EQ(std::vector<std::wstring>(words.begin(), words.begin() + std::min<size_t>(words.size(), 4)),
              (std::vector<std::wstring>{L"Ada", L"Ng", L"YN", L"gY"}));
}

// Helvetica widths in thousandths, for the characters the lines below use.
double HelveticaWidth(const std::string& text, double size)
{
    // A character without an entry makes at() throw, so a tag or value with other characters needs
    // its widths added here first. Six W at size 12 make 6 * 944 * 12 / 1000 = 67.968, and
    // -8-Ab-8- makes 44.004.
    static const std::map<char, int> widths = {{'-', 333}, {'8', 556}, {'A', 667}, {'b', 556},
                                               {'W', 944}, {' ', 278}, {'x', 500}};
    double sum = 0;
    for (const char c : text)
        sum += widths.at(c);
    return sum * size / 1000.0;
}

// Words placed by their own operators do not follow when a value is wider than its tag, so Replace
// has to shift them. Each case runs a whole search, replace and save, then compares where the
// words stand in the input and in the output.
TEST(LineClosingTest, TextAfterAValueOnItsLineMovesByTheWidthChangeWhateverPlacedIt)
{
    // Each line holds the tag -8-Ab-8-, replaced by WWWWWW, and words after
    // it placed in one of the ways producers place text.
    struct Line {
        const char* what;
        const char* content;
        std::vector<std::string> moved; // words after the value: move by the change
        std::vector<std::string> kept;  // words that keep their place
        double kerning = 0;             // TJ numbers inside the tag, in thousandths
        int tags = 1;                   // tags before the moved words
    };
    // Td and T* count from the start of the current line. A shift put into the Td before after
    // would therefore carry on to next, and one before same to below, unless it is taken back at
    // the line change. Tm sets the position outright, so its own numbers have to change, while
    // flow follows the value within its TJ. The word other lies in a separate text object and is
    // expected to stay.
    const std::vector<Line> lines = {
        {"words placed with Td along the line, the next line with Td",
         "BT /F1 12 Tf 72 700 Td (Hi) Tj 20 0 Td (-8-Ab-8-) Tj 50 0 Td (after) Tj 40 0 Td (more) Tj "
         "0 -20 Td (next) Tj ET",
         {"after", "more"},
         {"Hi", "next"}},
        {"a word placed with Tm",
         "BT /F1 12 Tf 1 0 0 1 72 640 Tm (-8-Ab-8-) Tj 1 0 0 1 130 640 Tm (tm) Tj ET",
         {"tm"},
         {}},
        {"kerning inside the tag, text flowing on in the TJ",
         "BT /F1 12 Tf 72 610 Td [(-8-A) 200 (b-8-) -300 (flow)] TJ ET",
         {"flow"},
         {},
         200},
        {"a word after, in another text object on the same baseline",
         "BT /F1 12 Tf 72 580 Td (-8-Ab-8-) Tj ET BT /F1 12 Tf 150 580 Td (other) Tj ET",
         {},
         {"other"}},
        {"two tags on the line",
         "BT /F1 12 Tf 72 550 Td (-8-Ab-8-) Tj 60 0 Td (-8-Ab-8-) Tj 60 0 Td (end) Tj ET",
         {"end"},
         {},
         0,
         2},
        {"T* to the next line after the value",
         "BT /F1 12 Tf 14 TL 72 520 Td (-8-Ab-8-) Tj 50 0 Td (same) Tj T* (below) Tj (x) ' ET",
         {"same"},
         {"below", "x"}},
    };
    ScopedTempDir dir;
    for (const Line& line : lines) {
        SCOPED_TRACE(line.what);
        // Both paths are reused on each pass. The input stays as written, since Save goes to
        // another file, and it is read again below for the old positions.
        const std::string in = WriteHandMadePdf(dir.File("in.pdf"), {HandPage{{line.content}}});
        CPdfDocument document;
        document.Load(in);
        CPdfSearchResults results;
        ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
        ASSERT_EQ(results.size(), static_cast<size_t>(line.tags));
        CPdfDocumentSearch(document).Replace(
            Requests(results, std::vector<std::wstring>(line.tags, L"WWWWWW")));
        const std::string out = dir.File("out.pdf");
        document.Save(out);
        EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(out) + " >/dev/null 2>&1").exitCode, 0);

        // For a tag without kerning the change is 67.968 - 44.004 = 23.964. A TJ number of 200
        // inside the tag had pulled the text back by 2.4, which goes away with the tag, so the
        // change there is 26.364.
        const double change =
            HelveticaWidth("WWWWWW", 12) - (HelveticaWidth("-8-Ab-8-", 12) - line.kerning * 12 / 1000);
        // Gives the left edge of the first box with that word, so a word that is looked up should
        // stand only once on its page. A missing word is reported as a failure and then measured
        // as 0, which lets the remaining words still be checked.
        const auto xOf = [](const std::string& file, const std::string& word) {
            for (const BoxedWord& boxed : PdfToTextBoxes(file, 1)) {
                if (boxed.text == word)
                    return boxed.xMin;
            }
            ADD_FAILURE() << word << " is not on the page of " << file;
            return 0.0;
        };
        // A word after two tags moves by both changes, so end goes 47.928 to the right.
        for (const std::string& word : line.moved)
            EXPECT_NEAR(xOf(out, word), xOf(in, word) + line.tags * change, 0.02) << word;
        for (const std::string& word : line.kept)
            EXPECT_NEAR(xOf(out, word), xOf(in, word), 0.02) << word;
    }
}
