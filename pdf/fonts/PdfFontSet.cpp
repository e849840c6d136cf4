/*
 * Turns each entry of a Font resource dictionary into one owned font slot. The constructor does
 * all the building, following an entry's references to a dictionary and making the font from that,
 * so the lookups afterwards only read the finished list.
 */
#include "pdf/fonts/PdfFontSet.h"

#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfDictionary.h"

namespace {

constexpr int kMaxReferenceHops = 32;

} // namespace

CPdfFontSet::CPdfFontSet(CPdfDocument& document, CPdfDictionary& fontResources)
{
    m_fonts.reserve(static_cast<size_t>(fontResources.GetCount()));
    fontResources.ForEach([&](const std::string& tag, IPdfObject& entry) {
        CPdfIndirectRef reference(-1, -1); // a direct font dictionary has none
        IPdfObject* value = &entry;
        for (int hop = 0; value && value->GetType() == PdfObjectType::IndirectRef; ++hop) {
            // Up to 32 links are followed; a longer or circular chain ends as a null slot instead
            // of looping forever.
            if (hop == kMaxReferenceHops) {
                value = nullptr;
                break;
            }
            const CPdfIndirectRef& next = static_cast<const CPdfIndirectRef&>(*value);
            // The font gets the entry's own reference, the first link, not the last one of a
            // chain.
            if (hop == 0)
                reference.AssignRef(next);
            value = document.ResolveReference(next);
        }
        std::unique_ptr<CPdfFont> font;
        if (value && value->GetType() == PdfObjectType::Dictionary) {
            font = CPdfFont::FromDictionary(document, tag, reference, static_cast<CPdfDictionary&>(*value));
            if (font && !font->IsOk())
                font.reset();
        }
        // Pushed even when null, so that slot numbers keep matching the dictionary's entries.
        m_fonts.push_back(std::move(font));
    });
}

CPdfFontSet::~CPdfFontSet() = default;

CPdfFont* CPdfFontSet::GetFont(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_fonts[static_cast<size_t>(index)].get();
}

CPdfFont* CPdfFontSet::FindByTag(const std::string& tag) const
{
    for (const std::unique_ptr<CPdfFont>& font : m_fonts) {
        if (font && font->GetTag() == tag)
            return font.get();
    }
    return nullptr;
}
