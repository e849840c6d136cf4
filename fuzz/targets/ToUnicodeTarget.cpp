// Feeds arbitrary bytes to the ToUnicode CMap parser, as 8-bit and as 16-bit
// maps, merged over a font's base map, then exercises the lookups.
#include "fuzz/targets/FuzzTargets.h"

#include <cstddef>
#include <cstdint>

#include "pdf/fonts/CharCodeToUnicode.h"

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
            if (count > 0 && values[0] != 0 && !map->FindCode(found, values[0])) {
                __builtin_trap(); // a value we hold must be found again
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
    return 0;
}
