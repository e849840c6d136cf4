#include "pdf/base/FreeMemory.h"

#include <cstdlib> // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under a sanitizer every allocation goes to the sanitizer's own allocator:
// glibc's arenas then hold nothing to trim, and malloc_trim, called on two
// threads at once, would set them up concurrently.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAGSMITH_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAGSMITH_OWN_ALLOCATOR 1
#endif
#endif

void ReturnFreeMemory()
{
#if defined(__GLIBC__) && !defined(TAGSMITH_OWN_ALLOCATOR)
    malloc_trim(0);
#endif
}
