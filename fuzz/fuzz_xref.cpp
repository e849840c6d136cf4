// libFuzzer entry of fuzz_xref; the body lives in fuzz/targets/.
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzXref(data, size);
}
