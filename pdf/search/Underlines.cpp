// Underlines follow the replaced text: rectangles ("re") and lines ("l")
// drawn just under the text's first character are stretched by the change
// in width.
#include "pdf/content/PdfContentStream.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/search/TextReplacement.h"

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
    return true;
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

// Stores a new value in place; an integer operand stays an integer. A value
// that is not finite (a zero scale) leaves the operand alone.
void Store(const CPdfOperator& op, int index, double value)
{
    if (!std::isfinite(value))
        return;
    auto& number = static_cast<CPdfNumeric&>(*op.GetOperand(index));
    if (number.IsInteger())
        number.SetInt(static_cast<int>(std::fmax(INT_MIN, std::fmin(INT_MAX, std::trunc(value)))));
    else
        number.SetReal(value);
}

bool Within(double value, double low, double high)
{
    return low <= value && value <= high;
}

// The operators that matter here, told apart by their one or two bytes
// (every replacement walks all of a page's operators).
enum class Drawing { Other, Save, Restore, Matrix, MoveTo, Rectangle, LineTo };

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
        default:
            return Drawing::Other;
        }
    }
    if (name.size() == 2 && name[0] == 'c' && name[1] == 'm')
        return Drawing::Matrix;
    if (name.size() == 2 && name[0] == 'r' && name[1] == 'e')
        return Drawing::Rectangle;
    return Drawing::Other;
}

} // namespace

void AdjustUnderlines(CPdfContentStream& stream, const ReplacementRect& rect)
{
    const int rotation = stream.GetRotation();
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return;
    stream.MarkTextChanged(); // its drawing operators may change
    const double delta = (rect.oldX2 - rect.oldX1) - (rect.x2 - rect.x1);
    const double x1 = rect.x1;
    const double x2 = rect.x2;
    const double y1 = rect.y1;

    double sx = 1.0;
    double sy = 1.0;
    std::vector<std::pair<double, double>> saved;
    const CPdfOperator* lastCm = nullptr;
    const CPdfOperator* lastM = nullptr;
    for (int i = 0; i < stream.GetOperatorCount(); ++i) {
        const CPdfOperator& op = *stream.GetOperator(i);
        const Drawing drawing = DrawingOf(op.GetName());
        double v[6];
        if (drawing == Drawing::Save) {
            saved.emplace_back(sx, sy);
        } else if (drawing == Drawing::Restore) {
            if (!saved.empty()) {
                sx = saved.back().first;
                sy = saved.back().second;
                saved.pop_back();
            }
        } else if (drawing == Drawing::Matrix) {
            if (Numbers(op, 6, v)) {
                sx = v[0];
                sy = v[3];
                lastCm = &op;
            }
        } else if (drawing == Drawing::MoveTo) {
            if (Numbers(op, 2, v))
                lastM = &op;
        } else if (drawing == Drawing::Rectangle) {
            if (!Numbers(op, 4, v))
                continue;
            const double x = v[0], y = v[1], w = v[2], h = v[3];
            if (rotation == 0 && Within(y1 - y * sy, 0, 3))
                Store(op, 2, (w * sx - delta) / sx);
            else if (rotation == 180 && Within(y1 - y * sy, -3, 0))
                Store(op, 2, x - (x1 - (x2 - x1)) / sx);
            else if (rotation == 270 && Within(y1 - x * sx, 0, 3))
                Store(op, 3, (h * sy + delta) / sy);
            else if (rotation == 90 && Within(y1 - x * sx, -3, 0))
                Store(op, 3, (h * sy - delta) / sy);
        } else if (drawing == Drawing::LineTo) {
            if (!Numbers(op, 2, v))
                continue;
            double reference[6];
            double px = 0, py = 0;
            if (lastCm && Numbers(*lastCm, 6, reference)) {
                px = reference[4];
                py = reference[5];
            } else if (lastM && Numbers(*lastM, 2, reference)) {
                px = reference[0];
                py = reference[1];
            } else {
                continue;
            }
            if (rotation == 0 && Within(y1 - py, 0, 3))
                Store(op, 0, v[0] - delta);
            else if (rotation == 180 && Within(y1 - py, -3, 0))
                Store(op, 0, v[0] + delta);
            else if (rotation == 270 && Within(y1 - px, 0, 3))
                Store(op, 1, v[1] + delta);
            else if (rotation == 90 && Within(y1 - px, -3, 0))
                Store(op, 1, v[1] - delta);
        }
    }
}
