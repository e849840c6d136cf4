// libFuzzer entry of fuzz_decrypt; the body lives in fuzz/targets/.
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecrypt(data, size);
}
