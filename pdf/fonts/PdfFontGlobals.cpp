#include "pdf/fonts/PdfFontGlobals.h"

#include <algorithm>
#include <cstring>
#include <mutex>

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

// Upper-case digits are the rule; some tools write lower-case ones.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A Unicode scalar value other than U+0000, which stands for "no character"
// wherever names are read: surrogates and values beyond U+10FFFF name none
// either.
bool IsScalarValue(uint32_t value)
{
    return value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// The hex digits of `digits` as one value; false when one is not a hex digit.
bool HexValue(std::string_view digits, uint32_t& value)
{
    value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

// The values of one part of a glyph name (between "_"), appended to `out`
// up to `capacity`; false when the part names nothing.
bool AppendPartValues(std::string_view part, uint32_t* out, int capacity, int& count)
{
    auto append = [&](uint32_t value) {
        if (count < capacity)
            out[count++] = value;
    };
    if (const uint32_t value = CPdfFontGlobals::GlyphNameToUnicode(part)) {
        append(value);
        return true;
    }
    if (part.size() >= 7 && part.substr(0, 3) == "uni" && (part.size() - 3) % 4 == 0) {
        uint32_t values[CPdfFontGlobals::kMaxGlyphNameValues];
        int found = 0;
        for (size_t at = 3; at < part.size(); at += 4) {
            uint32_t value = 0;
            if (!HexValue(part.substr(at, 4), value) || !IsScalarValue(value))
                return false;
            if (found < CPdfFontGlobals::kMaxGlyphNameValues)
                values[found++] = value;
        }
        for (int i = 0; i < found; ++i)
            append(values[i]);
        return true;
    }
    if (part.size() >= 5 && part.size() <= 7 && part[0] == 'u') {
        uint32_t value = 0;
        if (!HexValue(part.substr(1), value) || !IsScalarValue(value))
            return false;
        append(value);
        return true;
    }
    return false;
}

} // namespace

int CPdfFontGlobals::GlyphNameToUnicodes(std::string_view glyphName, uint32_t* out, int capacity)
{
    if (capacity <= 0)
        return 0;
    if (const uint32_t value = GlyphNameToUnicode(glyphName)) {
        out[0] = value;
        return 1;
    }
    // A suffix names a variant of the same character ("a.sc", "fi.alt").
    const size_t dot = glyphName.find('.');
    const std::string_view base = glyphName.substr(0, dot);
    if (base.empty())
        return 0;
    int count = 0;
    size_t start = 0;
    for (;;) {
        const size_t underscore = base.find('_', start);
        const std::string_view part = base.substr(start, underscore - start);
        if (part.empty() || !AppendPartValues(part, out, capacity, count))
            return 0;
        if (underscore == std::string_view::npos)
            return count;
        start = underscore + 1;
    }
}

namespace {

// Most recently used first. Holds one reference per slot, released when the
// process ends. Shared by every document of the process, so one lock guards
// the slots.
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
        std::lock_guard<std::mutex> lock(m_mutex);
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
    std::mutex m_mutex;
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
