// Link rectangles follow a replaced text's width: links over the text, past
// it, after it on its line and on other lines, on pages turned every way;
// and a LibreOffice book whose link goes on after its tag, judged by qpdf.

#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirectRef.h"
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
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

// The numbers in the array `key` of the first annotation of a page.
std::vector<double> AnnotationNumbers(CPdfDocument& document, int page, const char* key)
{
    std::vector<double> numbers;
    const CPdfArray* annots = document.LookupArray(*document.GetPage(page), "Annots");
    const IPdfObject* first = annots ? annots->GetAt(0) : nullptr;
    const IPdfObject* value = first && first->GetType() == PdfObjectType::IndirectRef
                                  ? document.ResolveReference(static_cast<const CPdfIndirectRef&>(*first))
                                  : nullptr;
    const auto* annotation = value && value->GetType() == PdfObjectType::Dictionary
                                 ? static_cast<const CPdfDictionary*>(value)
                                 : nullptr;
    const CPdfArray* array = annotation ? document.LookupArray(*annotation, key) : nullptr;
    for (int i = 0; array && i < array->GetCount(); ++i) {
        if (array->GetAt(i)->GetType() != PdfObjectType::Numeric)
            continue;
        const auto& number = static_cast<const CPdfNumeric&>(*array->GetAt(i));
        numbers.push_back(number.IsInteger() ? number.GetInt() : number.GetReal());
    }
    return numbers;
}

// The /Rect of every link annotation, as `qpdf --json` reads the file.
std::vector<std::vector<double>> JsonLinkRects(const std::string& file)
{
    const CommandResult json = RunCommand("qpdf --json=2 --json-key=qpdf " + ShellQuote(file));
    std::vector<std::vector<double>> rects;
    // Each object is one JSON object; its keys are written in order, so a
    // link's /Rect comes before its /Subtype.
    std::vector<double> rect;
    std::istringstream lines(json.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"/Rect\": [") != std::string::npos) {
            rect.clear();
            for (std::string number; std::getline(lines, number) && number.find(']') == std::string::npos;)
                rect.push_back(std::stod(number));
        } else if (line.find("\"/Subtype\": \"/Link\"") != std::string::npos && !rect.empty()) {
            rects.push_back(rect);
            rect.clear();
        }
    }
    return rects;
}

// A stroked line "x0 y0 m x1 y1 l S" on the page, moved there by the "cm"
// before it (LibreOffice draws underlines so).
struct Stroke {
    double x0 = 0, x1 = 0, y = 0;
};

std::vector<Stroke> StrokedLines(const std::string& contents)
{
    std::vector<Stroke> strokes;
    std::istringstream in(contents);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    double e = 0, f = 0;
    for (size_t i = 6; i < tokens.size(); ++i) {
        if (tokens[i] == "cm") {
            e = std::stod(tokens[i - 2]);
            f = std::stod(tokens[i - 1]);
        } else if (tokens[i] == "l" && tokens[i - 3] == "m" && i + 1 < tokens.size() &&
                   tokens[i + 1] == "S") {
            strokes.push_back(
                {e + std::stod(tokens[i - 5]), e + std::stod(tokens[i - 2]), f + std::stod(tokens[i - 4])});
        }
    }
    return strokes;
}

// The page height of LibreOffice's A4 pages.
constexpr double kPageHeight = 841.89;

// The x extent of the words of pdftotext's boxes from the one starting with
// `first` to the one starting with `last`; false when there are none.
bool WordsSpan(const std::vector<BoxedWord>& words, const std::string& first, const std::string& last,
               double& xMin, double& xMax, double* middle = nullptr)
{
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].text.rfind(first, 0) != 0)
            continue;
        for (size_t j = i; j < words.size(); ++j) {
            if (words[j].text.rfind(last, 0) == 0) {
                xMin = words[i].xMin;
                xMax = words[j].xMax;
                if (middle) // the middle of the line, turned up the page
                    *middle = kPageHeight - (words[i].yMin + words[i].yMax) / 2;
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(AdjustLinkRectanglesTest, LinksOfTheLineFollowTheNewWidth)
{
    struct Case {
        const char* what;
        int rotation;
        double x1, y1;   // where the old text began, as its text items give it
        double newWidth; // the old text is 30 wide and 10 high
        std::string rect;
        std::vector<double> expected;
    };
    // Unturned, the old text runs from (100, 700) to (130, 700).
    const std::vector<Case> cases = {
        {"ending at the text's end", 0, 100, 700, 50, "[100 697 130 711]", {100, 697, 150, 711}},
        {"reaching past it", 0, 100, 700, 50, "[90 697 160 711]", {90, 697, 180, 711}},
        {"reaching past a narrower text", 0, 100, 700, 12, "[90 697 160 711]", {90, 697, 142, 711}},
        {"ending just past a narrower text", 0, 100, 700, 12, "[100 697 130.4 711]", {100, 697, 112.4, 711}},
        {"after it on the line", 0, 100, 700, 50, "[140 697 170 711]", {160, 697, 190, 711}},
        {"before it on the line", 0, 100, 700, 50, "[40 697 99.5 711]", {40, 697, 99.5, 711}},
        {"on the line below", 0, 100, 700, 50, "[100 684 130 697]", {100, 684, 130, 697}},
        {"on the line above", 0, 100, 700, 50, "[100 711 130 725]", {100, 711, 130, 725}},
        {"over the whole page", 0, 100, 700, 50, "[0 0 612 792]", {0, 0, 612, 792}},
        {"corners given the other way", 0, 100, 700, 50, "[130 711 100 697]", {150, 711, 100, 697}},
        {"not four numbers", 0, 100, 700, 50, "[100 697 /x 711]", {100, 697, 711}},
        // Turned pages: the reader's line runs up the page (90), right to
        // left (180), down the page (270).
        {"turned 90", 90, 100, 300, 50, "[293 100 305 130]", {293, 100, 305, 150}},
        {"turned 90, next line", 90, 100, 300, 50, "[305 100 317 130]", {305, 100, 317, 130}},
        {"turned 180", 180, 300, 500, 50, "[270 490 300 503]", {250, 490, 300, 503}},
        {"turned 270, after it", 270, 500, 300, 50, "[297 440 310 460]", {297, 420, 310, 440}},
    };
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (const Case& c : cases) {
        const int page = static_cast<int>(bodies.size()) + 1;
        kids += std::to_string(page) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " +
                         std::to_string(c.rotation) + " /Annots [" + std::to_string(page + 1) + " 0 R] >>");
        bodies.push_back(LinkAnnotation(c.rect, "(http://a)"));
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(cases.size()) + " >>";
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(WriteObjectsPdf(dir.File("links.pdf"), bodies));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ReplacementRect rect;
        rect.x1 = rect.oldX1 = c.x1;
        rect.y1 = rect.oldY1 = c.y1;
        rect.x2 = c.x1 + c.newWidth;
        rect.oldX2 = c.x1 + 30;
        rect.y2 = rect.oldY2 = c.y1 + 10;
        const int page = static_cast<int>(i) + 1;
        AdjustLinkRectangles(document, page, rect);
        const std::vector<double> numbers = AnnotationNumbers(document, page, "Rect");
        ASSERT_EQ(numbers.size(), c.expected.size()) << c.what;
        for (size_t k = 0; k < numbers.size(); ++k)
            EXPECT_NEAR(numbers[k], c.expected[k], 1e-9) << c.what << ", number " << k;
    }
}

TEST(AdjustLinkRectanglesTest, QuadPointsFollowTheirLine)
{
    // A link over two lines: the quadrilateral on the replaced text's line
    // is stretched, the one on the next line is not.
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(
        WriteLinkedPage(dir.File("q.pdf"), "", "[6 0 R]",
                        {"<< /Type /Annot /Subtype /Link /Rect [60 683 160 711] /QuadPoints [100 697 "
                         "160 697 160 711 100 711 60 683 120 683 120 697 60 697] >>"}));
    ReplacementRect rect;
    rect.x1 = rect.oldX1 = 100;
    rect.y1 = rect.oldY1 = 700;
    rect.x2 = 150;
    rect.oldX2 = 130;
    rect.y2 = rect.oldY2 = 710;
    AdjustLinkRectangles(document, 1, rect);
    // The rectangle spans both lines: the replaced text's middle lies in it.
    EXPECT_EQ(AnnotationNumbers(document, 1, "Rect"), (std::vector<double>{60, 683, 180, 711}));
    EXPECT_EQ(
        AnnotationNumbers(document, 1, "QuadPoints"),
        (std::vector<double>{100, 697, 180, 697, 180, 711, 100, 711, 60, 683, 120, 683, 120, 697, 60, 697}));
}

TEST(AdjustLinkRectanglesTest, TurnedPageFollowsThroughSearchAndReplace)
{
    // Upright for the reader of a page turned by 90: the line runs up the
    // page, its underline lies to its right. Both the link and the
    // underline reach 10 past the tag.
    const double oldWidth = 12 * (4 * 0.333 + 2 * 0.556 + 0.667 + 0.222 + 0.278 + 0.556); // "-8-Site-8-"
    const double newWidth = 12 * (3 * 0.944 + 0.278);                                     // "WWW."
    char content[160];
    std::snprintf(content, sizeof content,
                  "BT /F1 12 Tf 0 1 -1 0 300 100 Tm (-8-Site-8-) Tj ET 301 100 0.6 %.3f re f", oldWidth + 10);
    char rect[80];
    std::snprintf(rect, sizeof rect, "[288 100 303 %.3f]", 100 + oldWidth + 10);
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(
        WriteObjectsPdf(dir.File("turned.pdf"),
                        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Contents 4 0 R "
                         "/Resources << /Font "
                         "<< /F1 5 0 R >> >> /Annots [6 0 R] >>",
                         StreamBody(content),
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                         LinkAnnotation(rect, "(http://a)")}));
    CPdfSearchRequest request;
    request.openBracket = "-8-";
    request.closeBracket = "-8-";
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {request}));
    ASSERT_EQ(results.size(), 1u);
    std::vector<CPdfReplacementRequest> requests = {CPdfReplacementRequest(*results[0])};
    requests[0].replacement = L"WWW.";
    CPdfDocumentSearch(document).Replace(requests);
    const std::string out = dir.File("out.pdf");
    document.Save(out);

    const std::vector<std::vector<double>> rects = JsonLinkRects(out);
    ASSERT_EQ(rects.size(), 1u);
    ASSERT_EQ(rects[0].size(), 4u);
    EXPECT_NEAR(rects[0][3], 100 + newWidth + 10, 1e-3);
    std::istringstream contents(QpdfPageContents(out));
    std::vector<std::string> tokens;
    for (std::string token; contents >> token;)
        tokens.push_back(token);
    const auto re = std::find(tokens.begin(), tokens.end(), "re");
    ASSERT_GE(re - tokens.begin(), 4);
    EXPECT_NEAR(std::stod(*(re - 1)), newWidth + 10, 1e-3);
}

TEST(AdjustLinkRectanglesTest, LibreOfficeLinkGoingOnAfterItsTagKeepsItsWords)
{
    // The link's words after the tag stay inside it; a link further on the
    // line moves with its words; a link on the next line stays.
    ScopedTempDir dir;
    const std::string html = dir.File("shop.html");
    WriteFileBytes(html,
                   "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Shop</title></head><body>\n"
                   "<p>Go: <a href=\"https://example.com/a\">Shop with -8-Your Name-8- now</a> or "
                   "<a href=\"https://example.com/b\">later</a></p>\n"
                   "<p><a href=\"https://example.com/c\">Dean Stone writes here</a></p>\n"
                   "</body></html>\n");
    // Imported as a Writer document: Writer/Web, which soffice picks for a
    // short HTML file, loses its first block.
    RunCommand("cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) +
               " timeout 180 soffice -env:UserInstallation=" + ShellQuote("file://" + dir.File("profile")) +
               " --headless --infilter='HTML (StarWriter)' --convert-to pdf:writer_pdf_Export --outdir " +
               ShellQuote(dir.Path()) + " " + ShellQuote(html) + " >/dev/null 2>&1");
    const std::string book = dir.File("shop.pdf");
    ASSERT_TRUE(std::filesystem::exists(book)) << "LibreOffice could not make the book";
    const std::vector<std::vector<double>> before = JsonLinkRects(book);
    ASSERT_EQ(before.size(), 3u);
    double tagMin = 0, tagMax = 0, tagMiddle = 0;
    ASSERT_TRUE(WordsSpan(PdfToTextBoxes(book, 1), "-8-Your", "Name-8-", tagMin, tagMax, &tagMiddle));

    CPdfDocument document;
    document.Load(book);
    CPdfSearchRequest request;
    request.openBracket = "-8-";
    request.closeBracket = "-8-";
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {request}));
    ASSERT_EQ(results.size(), 1u);
    std::vector<CPdfReplacementRequest> requests = {CPdfReplacementRequest(*results[0])};
    requests[0].replacement = L"Dean Stone";
    CPdfDocumentSearch(document).Replace(requests);
    document.CompressStreams();
    const std::string out = dir.File("out.pdf");
    document.Save(out);
    ASSERT_EQ(RunCommand("qpdf --check " + ShellQuote(out) + " >/dev/null 2>&1").exitCode, 0);

    double valueMin = 0, valueMax = 0;
    ASSERT_TRUE(WordsSpan(PdfToTextBoxes(out, 1), "Dean", "Stone", valueMin, valueMax));
    EXPECT_NEAR(valueMin, tagMin, 0.5);
    const double change = (valueMax - valueMin) - (tagMax - tagMin);
    ASSERT_GT(std::fabs(change), 5.0);
    const std::vector<std::vector<double>> after = JsonLinkRects(out);
    ASSERT_EQ(after.size(), before.size());
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(before[i].size(), 4u);
        ASSERT_EQ(after[i].size(), 4u);
        const bool onTagLine = before[i][1] < tagMiddle && tagMiddle < before[i][3];
        if (onTagLine && before[i][0] < tagMin) { // the link around the tag
            EXPECT_NEAR(after[i][0], before[i][0], 1e-3);
            EXPECT_NEAR(after[i][2], before[i][2] + change, 0.75);
            ++moved;
        } else if (onTagLine) { // the one after it
            EXPECT_NEAR(after[i][0], before[i][0] + change, 0.75);
            EXPECT_NEAR(after[i][2], before[i][2] + change, 0.75);
            ++moved;
        } else {
            EXPECT_EQ(after[i], before[i]);
        }
        EXPECT_EQ(after[i][1], before[i][1]);
        EXPECT_EQ(after[i][3], before[i][3]);
    }
    EXPECT_EQ(moved, 2);

    // The underlines, stroked from a move to each link's start: the same.
    const std::vector<Stroke> linesBefore = StrokedLines(QpdfPageContents(book));
    const std::vector<Stroke> linesAfter = StrokedLines(QpdfPageContents(out));
    ASSERT_EQ(linesBefore.size(), 3u);
    ASSERT_EQ(linesAfter.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Stroke& b = linesBefore[i];
        const Stroke& a = linesAfter[i];
        const bool onTagLine = std::fabs(b.y - tagMiddle) < 8;
        const double startShift = onTagLine && b.x0 > tagMax ? change : 0.0;
        const double endShift = onTagLine ? change : 0.0;
        EXPECT_NEAR(a.x0, b.x0 + startShift, 0.75) << i;
        EXPECT_NEAR(a.x1, b.x1 + endShift, 0.75) << i;
        EXPECT_NEAR(a.y, b.y, 1e-3) << i;
    }
}
