// Closing up a line after a replacement changed its width.
#include "pdf/content/LineClosing.h"

#include "pdf/content/PdfContentStream.h"

#include <cmath>

namespace {

// Moves smaller than this (page units) are rounding, not layout.
constexpr double kNegligible = 0.01;

bool OnLine(const CPdfContentStream::LineShift& shift, const ShownStringPlacement& placement)
{
    if (shift.textObject != placement.textObject ||
        shift.dirX * placement.dirX + shift.dirY * placement.dirY < 0.99)
        return false;
    return std::fabs(placement.StartAcross() - shift.across) < 0.5 * shift.height;
}

// Whether two strings lie in one range of strings a replacement took, whose
// TJ numbers between them are written as 0.
bool InOneClosedRange(const CPdfContentStream& stream, int a, int b)
{
    for (const auto& [first, last] : stream.GetClosedMoves()) {
        if (first <= a && b <= last)
            return true;
    }
    return false;
}

bool WidthChanged(const std::vector<CPdfContentStream::LineShift>& shifts)
{
    bool changed = false;
    for (const CPdfContentStream::LineShift& shift : shifts)
        changed = changed || std::fabs(shift.delta) > kNegligible;
    return changed;
}

// Whether a string starts where the one before it ends, moved by the TJ
// numbers between them, rather than where a move placed it.
bool DrawsOn(const ShownStringPlacement& placement, const ShownStringPlacement* before)
{
    return !placement.positioned && before && before->textObject == placement.textObject;
}

bool OnChangedLine(const std::vector<CPdfContentStream::LineShift>& shifts,
                   const ShownStringPlacement& placement)
{
    for (const CPdfContentStream::LineShift& shift : shifts) {
        if (OnLine(shift, placement))
            return true;
    }
    return false;
}

} // namespace

double TrueAlong(const CPdfContentStream& stream, const TextItem& item)
{
    const double run = item.runsAcrossRotation ? item.runOrder : item.x;
    const ShownStringPlacement* placement = stream.GetPlacement(item.showIndex);
    return placement ? placement->StartAlong() + (run - placement->runStart) : run;
}

std::vector<double> LineClosingMoves(const CPdfContentStream& stream,
                                     const std::vector<StringDrawing>& drawings)
{
    const std::vector<CPdfContentStream::LineShift>& shifts = stream.GetLineShifts();
    if (!WidthChanged(shifts))
        return {};
    std::vector<double> moves(drawings.size(), 0.0);
    // Where each string now starts and ends along its baseline, string after
    // string: a string placed by a move starts where it did; one that draws
    // on from the string before starts where that one now ends (plus the TJ
    // numbers between them, unless a replacement closed them).
    const ShownStringPlacement* before = nullptr;
    double beforeEnd = 0.0;
    for (size_t i = 0; i < drawings.size(); ++i) {
        const ShownStringPlacement* placement = stream.GetPlacement(static_cast<int>(i));
        if (!placement)
            break;
        double start = placement->StartAlong();
        if (DrawsOn(*placement, before)) {
            const double numbers = InOneClosedRange(stream, static_cast<int>(i) - 1, static_cast<int>(i))
                                       ? 0.0
                                       : placement->StartAlong() - before->EndAlong();
            start = beforeEnd + numbers;
        }
        const StringDrawing& drawing = drawings[i];
        if (drawing.firstDrawn && placement->unit != 0.0f) {
            // Where its first drawn character belongs: where it was, moved by
            // the width changes of the replacements before it on its line.
            const double at = TrueAlong(stream, *drawing.firstDrawn);
            double wanted = at;
            bool onChangedLine = false;
            for (const CPdfContentStream::LineShift& shift : shifts) {
                if (!OnLine(shift, *placement))
                    continue;
                onChangedLine = true;
                if (at >= (shift.oldStart + shift.oldEnd) / 2)
                    wanted += shift.delta;
            }
            const double correction = wanted - start;
            if (onChangedLine && std::fabs(correction) > kNegligible) {
                moves[i] = -correction / placement->unit;
                start = wanted;
            }
        }
        before = placement;
        beforeEnd = start + drawing.advance;
    }
    return moves;
}

std::vector<char> LineClosingReads(const CPdfContentStream& stream, size_t count)
{
    const std::vector<CPdfContentStream::LineShift>& shifts = stream.GetLineShifts();
    if (!WidthChanged(shifts))
        return {};
    // A string on a changed line needs its own start, and the start of a
    // string that draws on needs the one before it, back to a placed one.
    std::vector<char> reads(count, 0);
    size_t placed = 0;
    while (placed < count && stream.GetPlacement(static_cast<int>(placed)))
        ++placed;
    for (size_t i = 0; i < placed; ++i)
        reads[i] = OnChangedLine(shifts, *stream.GetPlacement(static_cast<int>(i))) ? 1 : 0;
    for (size_t i = placed; i-- > 1;) {
        if (reads[i] &&
            DrawsOn(*stream.GetPlacement(static_cast<int>(i)), stream.GetPlacement(static_cast<int>(i) - 1)))
            reads[i - 1] = 1;
    }
    return reads;
}
