// libFuzzer entry of fuzz_document; the body lives in fuzz/targets/.
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDocument(data, size);
}
