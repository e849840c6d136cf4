// Text extraction: the interpreter's text items, their geometry and order,
// and the show counter, on hand-written pages with standard fonts.

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfString.h"
#include "support/EbookMakers.h"
#include "support/ObjectFixtures.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

namespace {

// One document with one page per content, kept for the test.
class Pages {
public:
    explicit Pages(const std::vector<HandPage>& pages)
    {
        m_document.Load(WriteHandMadePdf(m_dir.File("t.pdf"), pages, true));
    }
    CPdfContentStream& Page(int number)
    {
        CPdfContentStream* stream = CPdfPageContents::Of(m_document).GetPageContentStream(number);
        if (!stream)
            throw std::runtime_error("page without content");
        return *stream;
    }
    CPdfDocument& Document() { return m_document; }

private:
    ScopedTempDir m_dir;
    CPdfDocument m_document;
};

std::vector<HandPage> One(const std::string& content, int rotate = 0)
{
    return {HandPage{{content}, rotate}};
}

} // namespace

TEST(TextExtractionTest, ShownCodesBecomeItemsWithGeometry)
{
    Pages pages(One("BT /F1 12 Tf 72 700 Td (Hi) Tj ET"));
    const auto& items = pages.Page(1).GetTextItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(pages.Page(1).ItemText(items[0]), u"H");
    EXPECT_EQ(items[0].code, 'H');
    EXPECT_DOUBLE_EQ(items[0].x, 72);
    EXPECT_DOUBLE_EQ(items[0].y, 700);
    EXPECT_DOUBLE_EQ(items[0].fontHeight, 12);
    EXPECT_DOUBLE_EQ(items[0].Y2(), 712);
    EXPECT_NEAR(items[0].x2, 72 + 0.722 * 12, 1e-9); // Helvetica H is 722 units wide
    EXPECT_DOUBLE_EQ(items[1].x, items[0].x2);
    EXPECT_EQ(items[0].FontResourceName(), "F1");
    EXPECT_EQ(items[0].FontName(), "Helvetica");
    EXPECT_FALSE(items[0].composite);
    EXPECT_FALSE(items[0].modified);
    EXPECT_EQ(items[0].page, 1);
    EXPECT_EQ(pages.Page(1).GetPageText(), L"Hi");
}

TEST(TextExtractionTest, SpacingOperandsReadAlikeAsIntegerOrReal)
{
    // Different start points: the run tracking is carried from page to page.
    Pages pages({HandPage{{"BT /F1 10 Tf 2 Tc 3 Tw 100 500 Td (a b) Tj ET"}},
                 HandPage{{"BT /F1 10 Tf 2.0 Tc 3.0 Tw 100 400 Td (a b) Tj ET"}}});
    const auto& integers = pages.Page(1).GetTextItems();
    const auto& reals = pages.Page(2).GetTextItems();
    ASSERT_EQ(integers.size(), 3u);
    ASSERT_EQ(reals.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(integers[i].x2 - integers[i].x, reals[i].x2 - reals[i].x) << i;
    // Character and word spacing are text space units, added as they are.
    const double spaceWidth = integers[1].x2 - integers[1].x;
    EXPECT_NEAR(spaceWidth, 0.278 * 10 + 2 + 3, 1e-9);
    EXPECT_NEAR(integers[0].x2 - integers[0].x, 0.556 * 10 + 2, 1e-9);
}

TEST(TextExtractionTest, StringsWithoutAMoveContinueOneRun)
{
    Pages pages({HandPage{{"BT /F1 10 Tf 50 600 Td [(A) -500 (B)] TJ ET"}},
                 HandPage{{"BT /F1 10 Tf 50 600 Td (Tag) Tj (ged) Tj ET"}}});
    const auto& tj = pages.Page(1).GetTextItems();
    ASSERT_EQ(tj.size(), 2u);
    EXPECT_DOUBLE_EQ(tj[1].x, tj[0].x2); // the kerning number does not move B
    EXPECT_EQ(tj[0].showIndex, 0);
    EXPECT_EQ(tj[1].showIndex, 1);
    const auto& split = pages.Page(2).GetTextItems();
    ASSERT_EQ(split.size(), 6u);
    EXPECT_DOUBLE_EQ(split[3].x, split[2].x2);
    EXPECT_EQ(pages.Page(2).GetPageText(), L"Tagged");
}

TEST(TextExtractionTest, StateOperatorsThatChangeNothing)
{
    // Tf naming an absent font keeps font and size; Q without q does nothing;
    // Q restores the matrix and the font but keeps the text position.
    Pages pages(One("Q BT /F2 20 Tf /F9 5 Tf 10 10 Td (x) Tj ET "
                    "q 2 0 0 2 0 0 cm BT /F1 10 Tf 10 20 Td Q (y) Tj ET"));
    const auto& items = pages.Page(1).GetTextItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].FontResourceName(), "F2");
    EXPECT_DOUBLE_EQ(items[0].fontHeight, 20);
    EXPECT_DOUBLE_EQ(items[1].x, 10);
    EXPECT_DOUBLE_EQ(items[1].y, 20);
    EXPECT_EQ(items[1].FontResourceName(), "F2");
    EXPECT_DOUBLE_EQ(items[1].fontHeight, 20);
}

TEST(TextExtractionTest, LeadingAndLineOperators)
{
    Pages pages(One("BT /F1 10 Tf 100 700 Td 14 TL (a) Tj T* (b) Tj (c) ' 0 -20 TD (d) Tj T* (e) Tj "
                    "1 0 0 1 300 400 Tm (f) Tj 5 1 (g) \" ET"));
    const auto& items = pages.Page(1).GetTextItems();
    ASSERT_EQ(items.size(), 7u);
    const double expectedY[] = {700, 686, 672, 652, 632, 400, 380};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(items[i].y, expectedY[i]) << i;
    EXPECT_DOUBLE_EQ(items[5].x, 300);
}

TEST(TextExtractionTest, UnmappedCodeGivesTheValueZero)
{
    Pages pages(One("BT /F1 10 Tf 10 10 Td <41014200> Tj ET"));
    const std::wstring text = pages.Page(1).GetPageText();
    EXPECT_EQ(text, std::wstring(L"A\0B\0", 4));
}

TEST(TextExtractionTest, CompositeFontCodesAreFourHexDigits)
{
    Pages pages(One("BT /F3 10 Tf 10 10 Td <000100020003> Tj (\\000\\004) Tj <00 1> Tj ET"));
    const auto& items = pages.Page(1).GetTextItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(pages.Page(1).GetPageText(), L"ABCDP");
    EXPECT_TRUE(items[0].composite);
    EXPECT_EQ(items[3].code, 4);
    EXPECT_EQ(items[4].code, 0x0010);               // "001" completed as "0010"
    EXPECT_NEAR(items[0].x2 - items[0].x, 5, 1e-9); // default width 500
}

TEST(TextExtractionTest, ReadingOrderByRotation)
{
    const std::string content = "BT /F1 10 Tf 1 0 0 1 200 100 Tm (c) Tj 1 0 0 1 100 100 Tm (b) Tj "
                                "1 0 0 1 300 700 Tm (a) Tj ET";
    Pages pages({HandPage{{content}, 0}, HandPage{{content}, 180}, HandPage{{content}, 270}});
    CPdfContentStream& upright = pages.Page(1);
    upright.SortTextItems();
    EXPECT_EQ(upright.GetPageText(), L"a b c"); // far apart: words of their own
    for (int page : {2, 3}) {
        CPdfContentStream& rotated = pages.Page(page);
        rotated.SortTextItems();
        EXPECT_EQ(rotated.GetPageText(), L"c b a") << page;
    }
}

TEST(TextExtractionTest, ReadingOrderOnAPageTurnedBy90)
{
    // Text drawn turned so that it reads upright on the turned page sorts by
    // (y, x); upright text of the unturned page keeps its own reading order.
    Pages pages({HandPage{{"BT /F1 10 Tf 0 1 -1 0 100 300 Tm (b) Tj 0 1 -1 0 100 200 Tm (a) Tj "
                           "0 1 -1 0 200 100 Tm (c) Tj ET"},
                          90},
                 HandPage{{"BT /F1 10 Tf 72 600 Td (lower) Tj 0 100 Td (upper) Tj ET"}, 90}});
    CPdfContentStream& turned = pages.Page(1);
    turned.SortTextItems();
    EXPECT_EQ(turned.GetPageText(), L"a b c");
    CPdfContentStream& upright = pages.Page(2);
    upright.SortTextItems();
    EXPECT_EQ(upright.GetPageText(), L"upper lower");
}

TEST(TextExtractionTest, BasicSetCoverage)
{
    Pages pages(One("BT /F1 10 Tf (x) Tj /F3 10 Tf <0001> Tj ET"));
    const auto& items = pages.Page(1).GetTextItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(CPdfContentStream::CoversBasicSet(*items[0].font));
    EXPECT_FALSE(CPdfContentStream::CoversBasicSet(*items[1].font)); // only A to Z
    std::vector<TextWord> words;
    pages.Page(1).GetWords(words);
    EXPECT_TRUE(words.empty());
}

// The show counter must number the shown strings exactly as the rebuilding of
// strings collects them (every string operand of Tj ' " TJ, and the string
// elements of array operands), whatever happens to fonts.
TEST(TextExtractionTest, ShowIndexesFollowTheStringCollector)
{
    const std::string content = "BT (before any font) Tj /F9 12 Tf (missing font) Tj 10 10 Td "
                                "/F1 12 Tf (a) Tj [(b) -20 (c) [(nested)] 5] TJ 1 2 (d) \" (e) ' "
                                "(x) (y) Tj () Tj [] TJ /F3 9 Tf <00010002> Tj /F9 9 Tf <0003> Tj ET";
    Pages pages(One(content));
    CPdfContentStream& stream = pages.Page(1);

    // The collector, written out independently.
    std::vector<std::string> collected;
    for (int i = 0; i < stream.GetOperatorCount(); ++i) {
        const CPdfOperator& op = *stream.GetOperator(i);
        const std::string& name = op.GetName();
        if (name != "Tj" && name != "'" && name != "\"" && name != "TJ")
            continue;
        for (int k = 0; k < op.GetOperandCount(); ++k) {
            auto collect = [&](const IPdfObject* object) {
                if (object->GetType() != PdfObjectType::String)
                    return;
                CPdfString copy(*static_cast<const CPdfString*>(object));
                copy.ToBytes();
                collected.emplace_back(copy.GetData(), static_cast<size_t>(copy.GetLength()));
            };
            const IPdfObject* operand = op.GetOperand(k);
            collect(operand);
            if (operand->GetType() == PdfObjectType::Array) {
                const auto* array = static_cast<const CPdfArray*>(operand);
                for (int e = 0; e < array->GetCount(); ++e)
                    collect(array->GetAt(e));
            }
        }
    }
    ASSERT_EQ(collected.size(), 12u);
    EXPECT_EQ(stream.GetShowCounter(), static_cast<int>(collected.size()));

    // Rebuild each string from its items' codes: it must be the collected string.
    std::vector<std::string> rebuilt(collected.size());
    for (const TextItem& item : stream.GetTextItems()) {
        ASSERT_GE(item.showIndex, 0);
        ASSERT_LT(item.showIndex, static_cast<int>(collected.size()));
        if (item.composite) {
            rebuilt[static_cast<size_t>(item.showIndex)] += static_cast<char>(item.code >> 8);
        }
        rebuilt[static_cast<size_t>(item.showIndex)] += static_cast<char>(item.code & 0xFF);
    }
    const std::vector<std::string> expected = {
        "", "", "a", "b", "c", "d", "e", "x", "y", "", std::string("\0\1\0\2", 4), std::string("\0\3", 2)};
    for (size_t i = 0; i < collected.size(); ++i) {
        EXPECT_EQ(rebuilt[i], expected[i]) << "string " << i;
        if (!rebuilt[i].empty()) {
            EXPECT_EQ(rebuilt[i], collected[i]) << "string " << i;
        }
    }
    // The shared enumeration yields the same list.
    std::vector<std::string> enumerated;
    for (int i = 0; i < stream.GetOperatorCount(); ++i) {
        CPdfContentStream::ForEachShownString(*stream.GetOperator(i), [&](CPdfString& string) {
            CPdfString copy(string);
            copy.ToBytes();
            enumerated.emplace_back(copy.GetData(), static_cast<size_t>(copy.GetLength()));
        });
    }
    EXPECT_EQ(enumerated, collected);
}

TEST(TextExtractionTest, InterpretationErrors)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(WriteHandMadePdf(dir.File("r.pdf"), One("BT ET")));
    CPdfDictionary* page = document.GetPage(1);
    page->Remove("Resources");
    auto stream = CPdfContentStream::ParseFromBuf("q", 1, 1);
    EXPECT_NO_THROW(stream->ProcessedContent(document)); // no resources are empty ones
    page->Attach("Resources", std::make_unique<CPdfArray>());
    EXPECT_TRUE(ThrowsPdfExcpt([&] { stream->ProcessedContent(document); },
                               "CPdfContentStream::ProcessedContent",
                               "Resources object for a page object are missing"));
    auto beyond = CPdfContentStream::ParseFromBuf("q", 1, 7);
    EXPECT_TRUE(ThrowsPdfExcpt([&] { beyond->ProcessedContent(document); },
                               "CPdfContentStream::ProcessedContent", "One of page objects is missing"));
}

TEST(TextExtractionTest, DeepSaveNestingIsBounded)
{
    std::string content;
    for (int i = 0; i < 3 * CPdfContentStream::kMaxSavedStates; ++i)
        content += "q ";
    content += "BT /F1 10 Tf 10 10 Td (z) Tj ET";
    for (int i = 0; i < 3 * CPdfContentStream::kMaxSavedStates + 5; ++i)
        content += " Q";
    Pages pages(One(content));
    EXPECT_EQ(pages.Page(1).GetPageText(), L"z");
}

namespace {

// One page with /F1 Helvetica (WinAnsiEncoding); /F4 Helvetica whose
// ToUnicode maps code 1 to "ffi", 2 to U+FB01, 3 to "Hello!", 4 to U+1F600
// (a surrogate pair), 6 to "ss" and 32 (the space) to a tab; /F5 Helvetica whose
// Differences name codes 1 to 5 /fi /f_f_l /uniFB00 /s_t /germandbls.
std::string FontsPdf(const std::string& path, const std::string& content)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "6 beginbfchar <01> <006600660069> <02> <FB01> <03> <00480065006C006C006F0021>\n"
                             "<04> <D83DDE00> <20> <0009> <06> <00730073> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    return WriteObjectsPdf(
        path,
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R /F4 6 0 R /F5 7 0 R >> >> >>",
         StreamBody(content),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 8 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
         "[1 /fi /f_f_l /uniFB00 /s_t /germandbls] >> >>",
         StreamBody(cmap)});
}

} // namespace

// A glyph that stands for several characters (a ligature, a word) is one
// item holding all of them; compatibility ligatures read as their letters.
TEST(TextExtractionTest, CodesOfSeveralCharactersKeepThemAll)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(FontsPdf(dir.File("f.pdf"), "BT /F4 10 Tf 72 700 Td (O\\001ce \\002ve \\003\\004) Tj "
                                              "/F5 10 Tf (\\001\\002\\003\\004\\005) Tj ET"));
    CPdfContentStream& stream = *CPdfPageContents::Of(document).GetPageContentStream(1);
    const auto& items = stream.GetTextItems();
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(stream.ItemText(items[1]), u"ffi");
    EXPECT_EQ(items[1].code, 1);
    EXPECT_FALSE(items[1].text.IsStoredAside());
    EXPECT_EQ(stream.ItemText(items[5]), u"fi");
    EXPECT_EQ(stream.ItemText(items[9]), u"Hello!");
    EXPECT_TRUE(items[9].text.IsStoredAside());
    EXPECT_EQ(stream.ItemText(items[10]), u"\U0001F600");
    EXPECT_EQ(stream.GetNormalizedPageText(), L"Office five Hello!\xD83D\xDE00"
                                              L"fifflffst\x00DF");
    // Each code is still one item: the string rebuilds from the codes.
    EXPECT_EQ(items[11].code, 1);
    EXPECT_EQ(items[15].code, 5);
}

// Producers that leave a gap instead of drawing a space: the page text reads
// a space there, and nowhere else. pdftotext reads these the same way.
TEST(TextExtractionTest, GapsLeftForSpacesReadAsSpaces)
{
    const struct Case {
        const char* content; // shown with /F1 10 Tf from 72 700 Td
        const wchar_t* text;
    } cases[] = {
        {"[(Your) -333 (Name)] TJ", L"Your Name"},                // TeX's word space
        {"[(W) 83 (elcome) -28 (x) -100 (y)] TJ", L"Welcomexy"},  // kerning
        {"[(Your) -120 () -120 (Name)] TJ", L"Your Name"},        // numbers add up
        {"[(Your) -300 ( ) -300 (Name)] TJ", L"Your Name"},       // a drawn space is enough
        {"(Your) Tj 30 0 Td (Name) Tj", L"Your Name"},            // a move along the line
        {"(Your) Tj 21.13 0 Td (Name) Tj", L"YourName"},          // ... to where it ends
        {"(Y) Tj 6.67 0 Td (o) Tj 5.56 0 Td (u) Tj", L"You"},     // one glyph per string
        {"(Y) Tj 9 0 Td (o) Tj", L"Y o"},                         // ... and a gap
        {"(Your) Tj 0 -12 Td (Name) Tj", L"Your Name"},           // a new line
        {"(Your) Tj ET BT 72 688 Td (Name) Tj", L"Your Name"},    // ... in a new text object
        {"(of-) Tj 0 -12 Td (fice) Tj", L"of-fice"},              // a word broken at the line end
        {"(-8-Tag-8-) Tj 0 -40 Td (Next) Tj", L"-8-Tag-8- Next"}, // ... a paragraph above: no word goes on
        {"(Your ) Tj 0 -12 Td (Name) Tj", L"Your Name"},          // a space drawn already
        {"(x) Tj 5 -3 Td (2) Tj", L"x2"},                         // a subscript
        {"(Name) Tj -50 0 Td (first) Tj", L"first Name"},         // drawn out of order
        {"1.5 Tc (Spaced) Tj", L"Spaced"},                        // tracking is no gap
        {"2 Tc (Spaced) Tj", L"S p a c e d"},                     // ... letter spacing is
        {"(Staf) Tj 3 Tc (fP) Tj", L"Staff P"},                   // groff's word space
        {"1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 78.67 700 Tm (B) Tj", L"AB"}, // placed glyph by glyph
        {"1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 82 700 Tm (B) Tj", L"A B"},
    };
    for (const Case& c : cases) {
        Pages pages(One(std::string("BT /F1 10 Tf 72 700 Td ") + c.content + " ET"));
        CPdfContentStream& stream = pages.Page(1);
        stream.SortTextItems();
        EXPECT_EQ(stream.GetPageText(), c.text) << c.content;
    }
}

TEST(TextExtractionTest, AWhiteSpaceGlyphOfAnyKindCountsAsDrawnSpace)
{
    // The space glyph read as a tab (as one producer writes it): no second
    // space. A space that takes no room is a move, not a space.
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(FontsPdf(dir.File("t.pdf"), "BT /F4 10 Tf 72 700 Td (Your ) Tj 30 0 Td (Name) Tj ET "
                                              "BT 72 680 Td -2.5 Tw (Your Name) Tj ET"));
    CPdfContentStream& stream = *CPdfPageContents::Of(document).GetPageContentStream(1);
    EXPECT_EQ(stream.GetPageText(), L"Your\tName YourName");
    EXPECT_EQ(stream.GetNormalizedPageText(), L"Your Name YourName");
    EXPECT_TRUE(stream.GetTextItems()[13].hiddenSpace);
}

TEST(TextExtractionTest, WordsThatCouldBeAddresses)
{
    Pages pages(One("BT /F1 10 Tf 72 700 Td (Visit \\(www.example.com/?r=-8-A-8-\\). Mail) Tj "
                    "0 -20 Td (to: me@example.com, or WWW.X.ORG) Tj ET "
                    "BT /F1 10 Tf 72 740 Td (Top line https://x.org) Tj ET"));
    CPdfContentStream& stream = pages.Page(1);
    // In reading order, although the items are not sorted yet.
    std::vector<TextWord> words;
    stream.GetWords(words);
    stream.SortTextItems();
    const std::wstring text = stream.GetNormalizedPageText();
    EXPECT_EQ(
        text,
        L"Top line https://x.org Visit (www.example.com/?r=-8-A-8-). Mail to: me@example.com, or WWW.X.ORG");
    std::vector<std::wstring> found;
    for (const TextWord& word : words) {
        found.push_back(word.text);
        EXPECT_EQ(text.substr(static_cast<size_t>(word.position), word.text.size()), word.text);
    }
    EXPECT_EQ(found, (std::vector<std::wstring>{L"https://x.org", L"www.example.com/?r=-8-A-8-",
                                                L"me@example.com", L"WWW.X.ORG"}));
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].y, 740);
    EXPECT_EQ(words[1].y, 700);
    EXPECT_GT(words[1].x, 72); // after "Visit ("
    EXPECT_EQ(words[2].y, 680);
}
