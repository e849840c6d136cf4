// Feeds arbitrary bytes to the ToUnicode CMap parser, as 8-bit and as 16-bit
// maps, merged over a font's base map, then exercises the lookups; and to
// the reading of glyph names, a name per line.
#include "fuzz/targets/FuzzTargets.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/fonts/CharCodeToUnicode.h"
#include "pdf/fonts/PdfFontGlobals.h"

int FuzzToUnicode(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (int bits : {8, 16}) {
        CCharCodeToUnicode* map = CCharCodeToUnicode::FromCMapText(text, size, bits);
        uint32_t values[CCharCodeToUnicode::kMaxUnicodeValues];
        // A sample of codes: reverse lookups scan the whole map.
        for (uint32_t code = 0; code < map->GetArrayLength(); code += 1021) {
            int count = map->GetUnicode(code, values, CCharCodeToUnicode::kMaxUnicodeValues);
            uint32_t found = 0;
            // What a code stands for must be found again: a single value
            // (perhaps at a lower code), or the whole of several values.
            if (count == 1 && values[0] != 0 && !map->FindCode(found, values[0])) {
                __builtin_trap();
            }
            if (count > 1 && !map->FindCodeForValues(found, values, count)) {
                __builtin_trap();
            }
        }
        if (map->GetArrayLength() > CCharCodeToUnicode::kMaxCode + 1) {
            __builtin_trap();
        }
        map->Release();
    }

    uint32_t base[256];
    for (uint32_t code = 0; code < 256; ++code) {
        base[code] = code;
    }
    CCharCodeToUnicode* map = CCharCodeToUnicode::FromUnicodeArray(base);
    map->MergeCMapText(text, size, 8);
    if (map->GetArrayLength() != 256) {
        __builtin_trap(); // one-byte codes never grow the map
    }
    map->Release();

    // The same bytes as glyph names, one per line: the names that stand for
    // several characters ("f_f_i", "uni00660069") are read by hand.
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\n')
            ++end;
        uint32_t named[CPdfFontGlobals::kMaxGlyphNameValues];
        const int count = CPdfFontGlobals::GlyphNameToUnicodes(std::string_view(text + start, end - start),
                                                               named, CPdfFontGlobals::kMaxGlyphNameValues);
        if (count < 0 || count > CPdfFontGlobals::kMaxGlyphNameValues) {
            __builtin_trap();
        }
        for (int i = 0; i < count; ++i) {
            if (named[i] == 0 || named[i] > 0x10FFFF) {
                __builtin_trap(); // only characters
            }
        }
        start = end + 1;
    }
    return 0;
}
