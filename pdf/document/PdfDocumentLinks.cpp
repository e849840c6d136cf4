// Link targets as the document keeps them: percent-decoded once at load.
#include "pdf/document/PdfDocument.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/UrlDecoding.h"
#include "pdf/objects/PdfName.h"

// Walks the pages once the page tree is built and rewrites the URI string of their link
// annotations in place, so later readers and Save see the decoded bytes. Annotations are taken
// only through references in /Annots; other elements are passed over. Most mismatches just skip
// the annotation, but one without a subtype name ends the load with an exception.
void CPdfDocument::DecodeUrlTargets()
{
    const int pages = GetPageCount();
    for (int number = 1; number <= pages; ++number) {
        CPdfDictionary* page = GetPage(number);
        if (!page)
            break; // no page lies beyond the last one found
        const CPdfArray* annotations = LookupArray(*page, "Annots");
        if (!annotations)
            continue;
        for (int i = 0; i < annotations->GetCount(); ++i) {
            const IPdfObject* element = annotations->GetAt(i);
            if (!element || element->GetType() != PdfObjectType::IndirectRef)
                continue;
            IPdfObject* value = ResolveReference(static_cast<const CPdfIndirectRef&>(*element));
            if (!value || value->GetType() != PdfObjectType::Dictionary)
                continue;
            const auto& annotation = static_cast<const CPdfDictionary&>(*value);
            const IPdfObject* subtype = annotation.Lookup("Subtype");
            if (!subtype || subtype->GetType() != PdfObjectType::Name)
                throw PdfExcpt("CPdfDocument::DecodeUrlTargets()", "Annotation subtype is missing");
            if (static_cast<const CPdfName*>(subtype)->GetName() != "Link")
                continue;
            const CPdfDictionary* action = LookupDictionary(annotation, "A");
            if (!action)
                continue;
            // Lookup does not follow references, so a URI kept in an object of its own is not a
            // String here and stays as it is.
            IPdfObject* uri = action->Lookup("URI");
            if (!uri || uri->GetType() != PdfObjectType::String)
                continue;
            auto& target = static_cast<CPdfString&>(*uri);
            target.ToBytes();
            // An empty target has nothing to decode and is left alone.
            if (target.GetLength() == 0)
                continue;
            const std::string decoded =
                UrlDecode(std::string_view(target.GetData(), static_cast<size_t>(target.GetLength())));
            // The length is passed along because decoding can shorten the text: "a%20b" has 5
            // bytes before and 3 after.
            target.SetBytes(decoded.data(), static_cast<int>(decoded.size()));
        }
    }
}
