// Link rectangles follow the replaced text: a link over the text ends where
// the new text ends, and links further along the line move with the words
// they cover.
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/search/ReplacedLine.h"
#include "pdf/search/TextReplacement.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsNumber(const IPdfObject* object)
{
    return object && object->GetType() == PdfObjectType::Numeric;
}

double ValueOf(const IPdfObject* object)
{
    const auto& number = static_cast<const CPdfNumeric&>(*object);
    return number.IsInteger() ? number.GetInt() : number.GetReal();
}

// The numbers of an array, or false when one of the first `count` is none.
bool Numbers(const CPdfArray& array, int count, double* values)
{
    if (array.GetCount() < count)
        return false;
    for (int i = 0; i < count; ++i) {
        if (!IsNumber(array.GetAt(i)))
            return false;
        values[i] = ValueOf(array.GetAt(i));
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

void StoreIfMoved(CPdfArray& array, int index, double before, double after)
{
    if (std::fabs(after - before) > 1e-9)
        static_cast<CPdfNumeric*>(array.GetAt(index))->SetReal(after);
}

// Moves the edges of a box given by its corner points (x at even, y at odd
// indices of `values`, the array's numbers from `first` on) along the line:
// the points at the box's start edge as a start, the others as its end.
// A box that does not cover the line's text is left alone.
void MoveBox(const CReplacedLine& line, CPdfArray& array, int first, const double* values, int points)
{
    double alongLow = HUGE_VAL, alongHigh = -HUGE_VAL, acrossLow = HUGE_VAL, acrossHigh = -HUGE_VAL;
    for (int p = 0; p < points; ++p) {
        const double along = line.Along(values[2 * p], values[2 * p + 1]);
        const double across = line.Across(values[2 * p], values[2 * p + 1]);
        alongLow = std::min(alongLow, along), alongHigh = std::max(alongHigh, along);
        acrossLow = std::min(acrossLow, across), acrossHigh = std::max(acrossHigh, across);
    }
    if (!(alongHigh > alongLow) || !line.Covers(acrossLow, acrossHigh))
        return;
    const double startShift = line.MovedStart(alongLow) - alongLow;
    const double endShift = line.MovedEnd(alongHigh) - alongHigh;
    for (int p = 0; p < points; ++p) {
        const double along = line.Along(values[2 * p], values[2 * p + 1]);
        const double shift = along - alongLow <= alongHigh - along ? startShift : endShift;
        StoreIfMoved(array, first + 2 * p, values[2 * p], values[2 * p] + shift * line.DirX());
        StoreIfMoved(array, first + 2 * p + 1, values[2 * p + 1], values[2 * p + 1] + shift * line.DirY());
    }
}

void MoveRect(const CReplacedLine& line, CPdfArray& rect)
{
    double v[4];
    // Only a proper rectangle of four numbers is moved. Its two corners
    // span it: the line runs along one of the page's axes.
    if (Numbers(rect, 4, v))
        MoveBox(line, rect, 0, v, 2);
}

// /QuadPoints (areas of a link over several lines): each quadrilateral is
// moved as a box of its own.
void MoveQuadPoints(const CReplacedLine& line, CPdfArray& quads)
{
    const int count = quads.GetCount() / 8 * 8;
    double values[8];
    for (int first = 0; first < count; first += 8) {
        bool numbers = true;
        for (int i = 0; i < 8 && numbers; ++i) {
            numbers = IsNumber(quads.GetAt(first + i));
            values[i] = numbers ? ValueOf(quads.GetAt(first + i)) : 0.0;
            numbers = numbers && std::isfinite(values[i]);
        }
        if (numbers)
            MoveBox(line, quads, first, values, 4);
    }
}

} // namespace

void AdjustLinkRectangles(CPdfDocument& document, int page, const ReplacementRect& rect)
{
    if (rect.IsEmpty() || (rect.x2 - rect.x1) == (rect.oldX2 - rect.oldX1))
        return;
    int rotation = 0;
    CPdfDictionary* pageDictionary = document.GetPage(page, &rotation);
    if (!pageDictionary)
        return;
    const CPdfArray* annotations = document.LookupArray(*pageDictionary, "Annots");
    if (!annotations)
        return;
    const CReplacedLine line(rect, rotation);
    for (int i = 0; i < annotations->GetCount(); ++i) {
        const IPdfObject* element = annotations->GetAt(i);
        if (!element || element->GetType() != PdfObjectType::IndirectRef)
            continue;
        IPdfObject* value = document.ResolveReference(static_cast<const CPdfIndirectRef&>(*element));
        if (!value || value->GetType() != PdfObjectType::Dictionary)
            continue;
        const auto& annotation = static_cast<const CPdfDictionary&>(*value);
        const IPdfObject* subtype = annotation.Lookup("Subtype");
        if (!subtype || subtype->GetType() != PdfObjectType::Name ||
            static_cast<const CPdfName*>(subtype)->GetName() != "Link")
            continue;
        if (CPdfArray* linkRect = document.LookupArray(annotation, "Rect"))
            MoveRect(line, *linkRect);
        if (CPdfArray* quads = document.LookupArray(annotation, "QuadPoints"))
            MoveQuadPoints(line, *quads);
    }
}
