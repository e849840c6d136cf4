// The line of a replaced text, for the marks on the page that follow it.
#include "pdf/search/ReplacedLine.h"

#include "pdf/search/TextReplacement.h"

#include <algorithm>
#include <cmath>

namespace {

// How far an edge may lie from the old text's end and still count as ending
// there: producers measure a link or an underline with their own rounding.
constexpr double kEdgeTolerance = 1.0;

// In font heights: the middle of a line's letters, which a link over the
// line covers and a link on the next or last line does not.
constexpr double kLineMiddle = 0.35;
// In font heights: the tallest link that is still a link over words of the
// line (one box may span a link's two lines); a taller one is an area of
// the page (a picture, the whole page) that the text does not shape.
constexpr double kLinkHeight = 3.0;
// In font heights: how far below the baseline an underline may lie (TeX
// rules it under the deepest descender, 0.37 of the size below), how high
// a strike-through, and how thick either is.
constexpr double kUnderlineDepth = 0.45;
constexpr double kStrikeHeight = 0.6;
constexpr double kStrokeThickness = 0.2;

} // namespace

CReplacedLine::CReplacedLine(const ReplacementRect& rect, int rotation)
    : m_oldWidth(rect.oldX2 - rect.oldX1), m_newWidth(rect.x2 - rect.x1),
      m_height(std::fabs(rect.y2 - rect.y1))
{
    // On a page turned by 90 or 270 the reader's x runs along the page's y.
    switch (rotation) {
    case 90:
        m_startX = rect.y1, m_startY = rect.x1;
        m_dirX = 0, m_dirY = 1, m_upX = -1, m_upY = 0;
        break;
    case 180:
        m_startX = rect.x1, m_startY = rect.y1;
        m_dirX = -1, m_dirY = 0, m_upX = 0, m_upY = -1;
        break;
    case 270:
        m_startX = rect.y1, m_startY = rect.x1;
        m_dirX = 0, m_dirY = -1, m_upX = 1, m_upY = 0;
        break;
    default:
        m_startX = rect.x1, m_startY = rect.y1;
        break;
    }
}

bool CReplacedLine::Covers(double low, double high) const
{
    const double middle = kLineMiddle * m_height;
    return low <= middle && middle <= high && high - low <= kLinkHeight * m_height;
}

bool CReplacedLine::Decorates(double low, double high) const
{
    if (!(m_height > 0))
        return false;
    return high - low <= kStrokeThickness * m_height && low >= -kUnderlineDepth * m_height &&
           high <= kStrikeHeight * m_height;
}

double CReplacedLine::MovedStart(double along) const
{
    if (along >= m_oldWidth - kEdgeTolerance && along > kEdgeTolerance)
        return along + m_newWidth - m_oldWidth; // after the text: the rest of the line moves
    // Before the text, or inside it (a producer's measure of where it starts
    // differs from ours): it stays, within the new text.
    return along <= kEdgeTolerance ? along : std::min(along, m_newWidth);
}

double CReplacedLine::MovedEnd(double along) const
{
    // Ends with the old text or after it: moves with the new end, keeping a
    // producer's margin past the text (pdfTeX's links reach 1 pt beyond).
    if (along >= m_oldWidth - kEdgeTolerance)
        return along + m_newWidth - m_oldWidth;
    if (along <= kEdgeTolerance)
        return along; // ends before the text
    // Ends inside the old text, which is replaced as a whole.
    return m_newWidth;
}
