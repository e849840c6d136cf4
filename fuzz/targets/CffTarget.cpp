// Feeds arbitrary bytes to the CFF font reader and touches everything it
// hands out.
#include "fuzz/targets/FuzzTargets.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pdf/fonts/FoFiType1C.h"

namespace {

size_t Touch(const char* const* encoding)
{
    size_t total = 0;
    for (int code = 0; encoding && code < 256; ++code) {
        if (encoding[code]) {
            total += std::strlen(encoding[code]);
        }
    }
    return total;
}

} // namespace

int FuzzCff(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) {
        return 0;
    }
    // An exact-size copy, so reads past the end are caught by the sanitizer.
    std::vector<uint8_t> bytes(data, data + size);
    volatile size_t sink = 0;
    if (auto cff = CFoFiType1C::FromBytes(bytes.data(), static_cast<int>(bytes.size()))) {
        sink = sink + std::strlen(cff->GetFontName()) + Touch(cff->GetEncoding());
    }
    return 0;
}
