// Link rectangles follow the replaced text.
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfName.h"
#include "pdf/search/TextReplacement.h"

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

} // namespace

void AdjustLinkRectangles(CPdfDocument& document, int page, const ReplacementRect& rect)
{
    const bool widthChanged = rect.x2 != rect.x1;
    const bool heightKnown = rect.y2 != rect.y1;
    if (!widthChanged && !heightKnown)
        return;
    CPdfDictionary* pageDictionary = document.GetPage(page);
    if (!pageDictionary)
        return;
    const CPdfArray* annotations = document.LookupArray(*pageDictionary, "Annots");
    if (!annotations)
        return;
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
        CPdfArray* linkRect = document.LookupArray(annotation, "Rect");
        // Only a proper rectangle of four numbers is moved.
        if (!linkRect || linkRect->GetCount() < 4 || !IsNumber(linkRect->GetAt(0)) ||
            !IsNumber(linkRect->GetAt(1)) || !IsNumber(linkRect->GetAt(2)) || !IsNumber(linkRect->GetAt(3)))
            continue;
        const double bottom = ValueOf(linkRect->GetAt(1));
        const double right = ValueOf(linkRect->GetAt(2));
        if (widthChanged && 0 < rect.y1 - bottom && rect.y1 - bottom < 5)
            static_cast<CPdfNumeric*>(linkRect->GetAt(2))->SetReal(rect.x2);
        else if (heightKnown && -5 < rect.x1 - right && rect.x1 - right < 0)
            static_cast<CPdfNumeric*>(linkRect->GetAt(1))->SetReal(rect.y2);
    }
}
