#include "pdf/fonts/PdfFontGlobals.h"

#include <algorithm>
#include <cstring>

#include "pdf/fonts/CMap.h"

uint32_t CPdfFontGlobals::GlyphNameToUnicode(std::string_view glyphName)
{
    const GlyphNameUnicode* end = kGlyphNameTable + kGlyphNameTableSize;
    const GlyphNameUnicode* it = std::lower_bound(
        kGlyphNameTable, end, glyphName,
        [](const GlyphNameUnicode& entry, std::string_view name) { return entry.name < name; });
    if (it != end && it->name == glyphName) {
        return it->unicode;
    }
    return 0;
}

namespace {

// Most recently used first. Holds one reference per slot, released when the
// process ends.
class CMapCache {
public:
    static constexpr int kSlots = 4;

    ~CMapCache()
    {
        for (CMap*& slot : m_slots) {
            if (slot) {
                slot->Release();
                slot = nullptr;
            }
        }
    }

    CMap* Find(const std::string& collection, const std::string& cmapName)
    {
        for (int i = 0; i < kSlots; ++i) {
            CMap* cmap = m_slots[i];
            if (cmap && cmap->GetCollection() == collection && cmap->GetCMapName() == cmapName) {
                for (int j = i; j > 0; --j) {
                    m_slots[j] = m_slots[j - 1];
                }
                m_slots[0] = cmap;
                cmap->AddRef();
                return cmap;
            }
        }
        CMap* cmap = CMap::parse(collection, cmapName); // may raise; the cache stays as it was
        if (m_slots[kSlots - 1]) {
            m_slots[kSlots - 1]->Release();
        }
        for (int j = kSlots - 1; j > 0; --j) {
            m_slots[j] = m_slots[j - 1];
        }
        m_slots[0] = cmap; // the reference from parse belongs to the cache
        cmap->AddRef();    // and this one to the caller
        return cmap;
    }

private:
    CMap* m_slots[kSlots] = {};
};

CMapCache& TheCMapCache()
{
    static CMapCache cache;
    return cache;
}

} // namespace

CMap* CPdfFontGlobals::FindCMap(const std::string& collection, const std::string& cmapName)
{
    return TheCMapCache().Find(collection, cmapName);
}
