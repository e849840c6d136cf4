// Underlines follow the replaced text. Producers draw them as thin filled
// rectangles ("re" then "f"), as stroked lines ("m" "l" "S"), or as filled
// outlines ("m" "l" "l" "l" "h" "f"), often under a "cm" of their own (a
// scale, a flipped y axis, a move to the line's start). Every painted
// straight mark that lies thinly under or through the replaced text's line
// has its ends moved as the text's line moves (see CReplacedLine); curves
// and clipping paths are left alone.
#include "pdf/content/PdfContentStream.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/search/ReplacedLine.h"
#include "pdf/search/TextReplacement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The operand as a number, or false when it is missing or not one.
bool NumberAt(const CPdfOperator& op, int index, double& value)
{
    const IPdfObject* operand = op.GetOperand(index);
    if (!operand || operand->GetType() != PdfObjectType::Numeric)
        return false;
    const auto& number = static_cast<const CPdfNumeric&>(*operand);
    value = number.IsInteger() ? number.GetInt() : number.GetReal();
    return std::isfinite(value);
}

bool Numbers(const CPdfOperator& op, int count, double* values)
{
    if (op.GetOperandCount() < count)
        return false;
    for (int i = 0; i < count; ++i) {
        if (!NumberAt(op, i, values[i]))
            return false;
    }
    return true;
}

// Stores a new value in place. An integer operand stays one while the value
// is whole; a fraction makes it a real, as a truncated end would fall
// short of the text by up to a point.
void Store(const CPdfOperator& op, int index, double value)
{
    if (!std::isfinite(value))
        return;
    auto& number = static_cast<CPdfNumeric&>(*op.GetOperand(index));
    const double rounded = std::round(value);
    if (number.IsInteger() && std::fabs(value - rounded) < 1e-9 && rounded >= INT_MIN && rounded <= INT_MAX)
        number.SetInt(static_cast<int>(rounded));
    else
        number.SetReal(value);
}

// The transformation from user space to the page: x' = a x + c y + e,
// y' = b x + d y + f.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This matrix with `inner` applied first (what "cm" does).
    Matrix After(const Matrix& inner) const
    {
        return {inner.a * a + inner.b * c, inner.a * b + inner.b * d,     inner.c * a + inner.d * c,
                inner.c * b + inner.d * d, inner.e * a + inner.f * c + e, inner.e * b + inner.f * d + f};
    }
    double X(double x, double y) const { return a * x + c * y + e; }
    double Y(double x, double y) const { return b * x + d * y + f; }
    // The user-space move that moves a point by (dx, dy) on the page; false
    // when the matrix flattens everything.
    bool UserMove(double dx, double dy, double& ux, double& uy) const
    {
        const double det = a * d - b * c;
        if (!std::isfinite(det) || std::fabs(det) < 1e-12)
            return false;
        ux = (d * dx - c * dy) / det;
        uy = (a * dy - b * dx) / det;
        return std::isfinite(ux) && std::isfinite(uy);
    }
};

// The operators that matter here, told apart by their one to two bytes
// (every replacement walks all of a page's operators).
enum class Drawing { Other, Save, Restore, Matrix, MoveTo, LineTo, Curve, Rectangle, Paint, EndPath };

Drawing DrawingOf(const std::string& name)
{
    if (name.size() == 1) {
        switch (name[0]) {
        case 'q':
            return Drawing::Save;
        case 'Q':
            return Drawing::Restore;
        case 'm':
            return Drawing::MoveTo;
        case 'l':
            return Drawing::LineTo;
        case 'c':
        case 'v':
        case 'y':
            return Drawing::Curve;
        case 'S':
        case 's':
        case 'f':
        case 'F':
        case 'B':
        case 'b':
            return Drawing::Paint;
        case 'n':
            return Drawing::EndPath;
        default:
            return Drawing::Other;
        }
    }
    if (name.size() == 2) {
        if (name == "cm")
            return Drawing::Matrix;
        if (name == "re")
            return Drawing::Rectangle;
        if (name == "f*" || name == "B*" || name == "b*")
            return Drawing::Paint;
    }
    return Drawing::Other;
}

// One straight piece of a path: its points as drawn ("m" and "l").
struct Subpath {
    Matrix ctm;
    std::vector<const CPdfOperator*> points;
    bool straight = true;
};

// The path being built, until it is painted or dropped.
struct Path {
    std::vector<Subpath> subpaths;
    std::vector<std::pair<const CPdfOperator*, Matrix>> rectangles;
    bool open = false; // the last subpath takes further lines

    void Clear()
    {
        subpaths.clear();
        rectangles.clear();
        open = false;
    }
};

// Moves the points of a straight piece that marks the line.
bool AdjustSubpath(const CReplacedLine& line, const Subpath& subpath)
{
    if (!subpath.straight || subpath.points.size() < 2)
        return false;
    std::vector<double> along;
    along.reserve(subpath.points.size());
    double alongLow = HUGE_VAL, alongHigh = -HUGE_VAL, acrossLow = HUGE_VAL, acrossHigh = -HUGE_VAL;
    for (const CPdfOperator* point : subpath.points) {
        double v[2];
        Numbers(*point, 2, v); // checked when the point was taken
        const double x = subpath.ctm.X(v[0], v[1]);
        const double y = subpath.ctm.Y(v[0], v[1]);
        along.push_back(line.Along(x, y));
        const double across = line.Across(x, y);
        alongLow = std::min(alongLow, along.back()), alongHigh = std::max(alongHigh, along.back());
        acrossLow = std::min(acrossLow, across), acrossHigh = std::max(acrossHigh, across);
    }
    if (!(alongHigh > alongLow) || !line.Decorates(acrossLow, acrossHigh))
        return false;
    const double startShift = line.MovedStart(alongLow) - alongLow;
    const double endShift = line.MovedEnd(alongHigh) - alongHigh;
    bool changed = false;
    for (size_t i = 0; i < subpath.points.size(); ++i) {
        const double shift = along[i] - alongLow <= alongHigh - along[i] ? startShift : endShift;
        double ux = 0, uy = 0;
        if (shift == 0 || !subpath.ctm.UserMove(shift * line.DirX(), shift * line.DirY(), ux, uy))
            continue;
        const CPdfOperator& point = *subpath.points[i];
        double v[2];
        Numbers(point, 2, v);
        Store(point, 0, v[0] + ux);
        Store(point, 1, v[1] + uy);
        changed = true;
    }
    return changed;
}

// Moves the sides of a rectangle ("re") that marks the line. Its sides
// have to run along and across the line; one that the matrix turns
// aslant is no underline.
bool AdjustRectangle(const CReplacedLine& line, const CPdfOperator& op, const Matrix& ctm)
{
    double v[4];
    if (!Numbers(op, 4, v))
        return false;
    auto along = [&](double x, double y) { return line.Along(ctm.X(x, y), ctm.Y(x, y)); };
    auto across = [&](double x, double y) { return line.Across(ctm.X(x, y), ctm.Y(x, y)); };
    // A unit step along each user axis, in the line's terms.
    const double xAlong = along(1, 0) - along(0, 0), xAcross = across(1, 0) - across(0, 0);
    const double yAlong = along(0, 1) - along(0, 0), yAcross = across(0, 1) - across(0, 0);
    const double slant = 1e-6;
    int side = -1; // the operand of the position along the line: 0 (x) or 1 (y)
    if (std::fabs(xAcross) <= slant * std::fabs(xAlong) && std::fabs(yAlong) <= slant * std::fabs(yAcross))
        side = 0;
    else if (std::fabs(yAcross) <= slant * std::fabs(yAlong) &&
             std::fabs(xAlong) <= slant * std::fabs(xAcross))
        side = 1;
    if (side < 0)
        return false;
    const double x = v[0], y = v[1], w = v[2], h = v[3];
    const double a0 = along(x, y), a1 = side == 0 ? along(x + w, y) : along(x, y + h);
    const double c0 = across(x, y), c1 = side == 0 ? across(x, y + h) : across(x + w, y);
    const double alongLow = std::min(a0, a1), alongHigh = std::max(a0, a1);
    if (!(alongHigh > alongLow) || !line.Decorates(std::min(c0, c1), std::max(c0, c1)))
        return false;
    const double startShift = line.MovedStart(alongLow) - alongLow;
    const double endShift = line.MovedEnd(alongHigh) - alongHigh;
    const double unit = side == 0 ? xAlong : yAlong;
    const double shift0 = (a0 <= a1 ? startShift : endShift) / unit;
    const double shift1 = (a0 <= a1 ? endShift : startShift) / unit;
    if (shift0 == 0 && shift1 == 0)
        return false;
    const double from = side == 0 ? x : y;
    const double size = side == 0 ? w : h;
    Store(op, side, from + shift0);
    Store(op, side + 2, size + shift1 - shift0);
    return true;
}

} // namespace

void AdjustUnderlines(CPdfContentStream& stream, const ReplacementRect& rect)
{
    const int rotation = stream.GetRotation();
    if (rect.IsEmpty() || (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270))
        return;
    const CReplacedLine line(rect, rotation);
    Matrix ctm;
    std::vector<Matrix> saved;
    Path path;
    bool changed = false;
    for (int i = 0; i < stream.GetOperatorCount(); ++i) {
        const CPdfOperator& op = *stream.GetOperator(i);
        double v[6];
        switch (DrawingOf(op.GetName())) {
        case Drawing::Save:
            saved.push_back(ctm);
            break;
        case Drawing::Restore:
            if (!saved.empty()) {
                ctm = saved.back();
                saved.pop_back();
            }
            break;
        case Drawing::Matrix:
            if (Numbers(op, 6, v))
                ctm = ctm.After({v[0], v[1], v[2], v[3], v[4], v[5]});
            break;
        case Drawing::MoveTo:
            if (Numbers(op, 2, v)) {
                path.subpaths.push_back({ctm, {&op}, true});
                path.open = true;
            } else {
                path.open = false;
            }
            break;
        case Drawing::LineTo:
            if (!path.open)
                break; // no current point: nothing is drawn
            if (Numbers(op, 2, v))
                path.subpaths.back().points.push_back(&op);
            else
                path.subpaths.back().straight = false;
            break;
        case Drawing::Curve:
            if (path.open)
                path.subpaths.back().straight = false;
            break;
        case Drawing::Rectangle:
            path.rectangles.emplace_back(&op, ctm);
            path.open = false;
            break;
        case Drawing::Paint:
            for (const Subpath& subpath : path.subpaths)
                changed = AdjustSubpath(line, subpath) || changed;
            for (const auto& [rectangle, matrix] : path.rectangles)
                changed = AdjustRectangle(line, *rectangle, matrix) || changed;
            path.Clear();
            break;
        case Drawing::EndPath: // a clipping path, or nothing drawn
            path.Clear();
            break;
        case Drawing::Other:
            break;
        }
    }
    if (changed)
        stream.MarkTextChanged(); // its drawing operators changed
}
