// Feeds arbitrary bytes to the Type 1 font reader, as the clear-text part of
// an embedded font program, and touches everything it hands out.
#include "fuzz/targets/FuzzTargets.h"

#include "pdf/fonts/FoFiType1.h"

#include <cstring>
#include <vector>

int FuzzType1(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    // An exact-size copy, so reads past the end are caught by the sanitizer.
    const std::vector<uint8_t> bytes(data, data + size);
    auto type1 = CFoFiType1::FromBytes(bytes.data(), static_cast<int>(bytes.size()));
    volatile size_t sink = 0;
    if (const char* name = type1->GetFontName())
        sink = sink + std::strlen(name);
    if (const char* const* encoding = type1->GetEncoding()) {
        for (int code = 0; code < 256; ++code) {
            if (encoding[code])
                sink = sink + std::strlen(encoding[code]);
        }
    }
    // A second call answers from what the first one read.
    if (type1->GetFontName() == nullptr && sink > 0 && type1->GetEncoding() == nullptr)
        __builtin_trap();
    return 0;
}
