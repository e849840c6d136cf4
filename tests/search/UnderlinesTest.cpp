// Underlines follow a replaced text's width: the marks producers draw under
// or through text (filled rectangles, stroked lines, filled outlines, under
// matrices of their own) on pages turned every way.

#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/search/TextReplacement.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

namespace {

// The numbers of every operator after the page's text object, in order.
std::vector<double> DrawingNumbers(const CPdfContentStream& stream)
{
    std::vector<double> numbers;
    bool afterText = false;
    for (int i = 0; i < stream.GetOperatorCount(); ++i) {
        const CPdfOperator& op = *stream.GetOperator(i);
        for (int k = 0; afterText && k < op.GetOperandCount(); ++k) {
            const IPdfObject* operand = op.GetOperand(k);
            if (operand->GetType() != PdfObjectType::Numeric)
                continue;
            const auto& number = static_cast<const CPdfNumeric&>(*operand);
            numbers.push_back(number.IsInteger() ? number.GetInt() : number.GetReal());
        }
        afterText = afterText || op.GetName() == "ET";
    }
    return numbers;
}

} // namespace

TEST(AdjustUnderlinesTest, MarksOfTheLineFollowTheNewWidth)
{
    struct Case {
        const char* what;
        int rotation;
        double x1, y1; // where the old text began, as its text items give it
        std::string drawing;
        std::vector<double> expected; // the drawing's numbers afterwards
    };
    // The old text is 30 wide, the new one 50, both 10 high. Unturned, the
    // old text runs from (100, 700) to (130, 700).
    const std::vector<Case> cases = {
        {"rectangle ending at the text's end", 0, 100, 700, "100 698 30 0.5 re f", {100, 698, 50, 0.5}},
        {"rectangle reaching past it", 0, 100, 700, "90 698 60 0.5 re f", {90, 698, 80, 0.5}},
        {"rectangle starting a little inside it",
         0,
         100,
         700,
         "101.5 698 28.5 0.5 re f",
         {101.5, 698, 48.5, 0.5}},
        {"rectangle ending before it", 0, 100, 700, "50 698 40 0.5 re f", {50, 698, 40, 0.5}},
        {"rectangle after it on the line", 0, 100, 700, "140 698 20 0.5 re f", {160, 698, 20, 0.5}},
        {"rectangle drawn right to left", 0, 100, 700, "130 698 -30 0.5 re f", {150, 698, -50, 0.5}},
        {"strike-through", 0, 100, 700, "100 703 30 0.5 re f", {100, 703, 50, 0.5}},
        {"rectangle under the next line", 0, 100, 700, "100 686 30 0.5 re f", {100, 686, 30, 0.5}},
        {"rectangle too far below", 0, 100, 700, "100 695 30 0.5 re f", {100, 695, 30, 0.5}},
        {"box behind the text", 0, 100, 700, "100 697 30 11 re f", {100, 697, 30, 11}},
        {"clipping rectangle", 0, 100, 700, "100 698 30 0.5 re W n", {100, 698, 30, 0.5}},
        {"stroked line", 0, 100, 700, "100 698.8 m 130 698.8 l S", {100, 698.8, 150, 698.8}},
        {"rule under the descenders", 0, 100, 700, "100 696.3 m 130 696.3 l S", {100, 696.3, 150, 696.3}},
        {"stroked line reaching past", 0, 100, 700, "90 699 m 140 699 l S", {90, 699, 160, 699}},
        {"filled outline",
         0,
         100,
         700,
         "100 698 m 130 698 l 130 698.6 l 100 698.6 l h f",
         {100, 698, 150, 698, 150, 698.6, 100, 698.6}},
        {"curve",
         0,
         100,
         700,
         "100 698 m 110 697 120 697 130 698 c S",
         {100, 698, 110, 697, 120, 697, 130, 698}},
        // Ghostscript and groff draw at a tenth of the scale, LibreOffice
        // and ReportLab move to the line first, cairo and WeasyPrint flip y.
        {"rectangle under a scale",
         0,
         100,
         700,
         "q 0.1 0 0 0.1 0 0 cm 1000 6980 300 5 re f Q",
         {0.1, 0, 0, 0.1, 0, 0, 1000, 6980, 500, 5}},
        {"line under a scale",
         0,
         100,
         700,
         "q 0.1 0 0 0.1 0 0 cm 4.8 w 1000 6988 m 1300 6988 l S Q",
         {0.1, 0, 0, 0.1, 0, 0, 4.8, 1000, 6988, 1500, 6988}},
        {"line after a move",
         0,
         100,
         700,
         "q 1 0 0 1 100 700 cm 0 -1.2 m 30 -1.2 l S Q",
         {1, 0, 0, 1, 100, 700, 0, -1.2, 50, -1.2}},
        {"rectangle under a flipped y",
         0,
         100,
         700,
         "q 1 0 0 -1 0 800 cm 100 101.5 30 0.5 re f Q",
         {1, 0, 0, -1, 0, 800, 100, 101.5, 50, 0.5}},
        {"rectangle outside the saved state",
         0,
         100,
         700,
         "q 0.1 0 0 0.1 0 0 cm Q 100 698 30 0.5 re f",
         {0.1, 0, 0, 0.1, 0, 0, 100, 698, 50, 0.5}},
        // Turned pages: the reader's line runs up the page (90), right to
        // left (180), down the page (270); its underline lies to the right
        // of it, above it and to its left.
        {"turned 90, rectangle", 90, 100, 300, "301 100 0.5 30 re f", {301, 100, 0.5, 50}},
        {"turned 90, line", 90, 100, 300, "301 90 m 301 140 l S", {301, 90, 301, 160}},
        {"turned 90, next line", 90, 100, 300, "314 100 0.5 30 re f", {314, 100, 0.5, 30}},
        {"turned 180, rectangle", 180, 300, 500, "270 501 30 0.5 re f", {250, 501, 50, 0.5}},
        {"turned 180, line", 180, 300, 500, "300 501 m 270 501 l S", {300, 501, 250, 501}},
        {"turned 270, rectangle", 270, 500, 300, "298.5 470 0.5 30 re f", {298.5, 450, 0.5, 50}},
        {"turned 270, line after", 270, 500, 300, "299 460 m 299 440 l S", {299, 440, 299, 420}},
    };
    ScopedTempDir dir;
    std::vector<HandPage> pages;
    for (const Case& c : cases)
        pages.push_back(HandPage{{"BT /F1 10 Tf 72 700 Td (x) Tj ET " + c.drawing}, c.rotation});
    CPdfDocument document;
    document.Load(WriteHandMadePdf(dir.File("u.pdf"), pages));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        CPdfContentStream& stream =
            *CPdfPageContents::Of(document).GetPageContentStream(static_cast<int>(i) + 1);
        ReplacementRect rect;
        rect.x1 = rect.oldX1 = c.x1;
        rect.y1 = rect.oldY1 = c.y1;
        rect.x2 = c.x1 + 50;
        rect.oldX2 = c.x1 + 30;
        rect.y2 = rect.oldY2 = c.y1 + 10;
        AdjustUnderlines(stream, rect);
        const std::vector<double> numbers = DrawingNumbers(stream);
        ASSERT_EQ(numbers.size(), c.expected.size()) << c.what;
        for (size_t k = 0; k < numbers.size(); ++k)
            EXPECT_NEAR(numbers[k], c.expected[k], 1e-9) << c.what << ", number " << k;
    }
}

TEST(AdjustUnderlinesTest, NarrowerTextShortensAndWholeEndsStayIntegers)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(WriteHandMadePdf(
        dir.File("u.pdf"),
        {HandPage{{"BT /F1 10 Tf 72 700 Td (x) Tj ET 90 698 60 1 re f 100 698 m 130 698 l S"}}}));
    CPdfContentStream& stream = *CPdfPageContents::Of(document).GetPageContentStream(1);
    ReplacementRect rect;
    rect.x1 = rect.oldX1 = 100;
    rect.y1 = rect.oldY1 = 700;
    rect.x2 = 112.5;
    rect.oldX2 = 130;
    rect.y2 = rect.oldY2 = 710;
    AdjustUnderlines(stream, rect);
    std::string drawing;
    for (int i = 0; i < stream.GetOperatorCount(); ++i)
        stream.GetOperator(i)->AppendRendering(drawing), drawing += '\n';
    // The rectangle reached 10 past the old text and still does; the line
    // ended with it and ends with the new one. Whole numbers stay whole.
    EXPECT_NE(drawing.find("90 698 42.5 1 re"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("100 698 m"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("112.5 698 l"), std::string::npos) << drawing;
}
