// Naming an added font in a page's resources.
#include "pdf/search/PageFontNames.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirectRef.h"

#include <memory>

namespace {

// A page's font names are few; a hostile one cannot make the search long.
constexpr int kMaxResourceNames = 1000;

} // namespace

PageFontName NameFontOnPage(CPdfDocument& document, CPdfDictionary& page, const CPdfIndirectRef& font,
                            const char* context)
{
    CPdfDictionary& resources = document.MakeOwnResources(page);
    CPdfDictionary* fonts = document.LookupDictionary(resources, "Font");
    if (!fonts) {
        resources.Attach("Font", std::make_unique<CPdfDictionary>());
        fonts = static_cast<CPdfDictionary*>(resources.Lookup("Font"));
    }
    // The font dictionary may be shared with other pages: a name they do
    // not use changes nothing for them.
    for (int n = 1; n <= kMaxResourceNames; ++n) {
        std::string name = "TS" + std::to_string(n);
        const IPdfObject* value = fonts->Lookup(name);
        if (!value) {
            fonts->Set(name, font);
            return {std::move(name), fonts};
        }
        if (value->GetType() == PdfObjectType::IndirectRef) {
            const auto& reference = static_cast<const CPdfIndirectRef&>(*value);
            if (reference.GetNumber() == font.GetNumber() &&
                reference.GetGeneration() == font.GetGeneration())
                return {std::move(name), nullptr};
        }
    }
    throw PdfExcpt(context, "No resource name is free for the added font");
}
