// Text extraction: the interpreter's text items, their geometry and order,
// and the show counter, on hand-written pages with standard fonts.

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfString.h"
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
    EXPECT_EQ(std::wstring_view(items[0].text), L"H");
    EXPECT_EQ(items[0].code, 'H');
    EXPECT_DOUBLE_EQ(items[0].x, 72);
    EXPECT_DOUBLE_EQ(items[0].y, 700);
    EXPECT_DOUBLE_EQ(items[0].fontHeight, 12);
    EXPECT_DOUBLE_EQ(items[0].y2, 712);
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
    // The space is widened by the word spacing, scaled by the font height.
    const double spaceWidth = integers[1].x2 - integers[1].x;
    EXPECT_NEAR(spaceWidth, 0.278 * 10 + 0.278 * 2 + 10 * 3, 1e-9);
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
    EXPECT_EQ(upright.GetPageText(), L"abc");
    for (int page : {2, 3}) {
        CPdfContentStream& rotated = pages.Page(page);
        rotated.SortTextItems();
        EXPECT_EQ(rotated.GetPageText(), L"cba") << page;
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
    EXPECT_EQ(turned.GetPageText(), L"abc");
    CPdfContentStream& upright = pages.Page(2);
    upright.SortTextItems();
    EXPECT_EQ(upright.GetPageText(), L"upperlower");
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
