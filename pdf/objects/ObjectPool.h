#pragma once

#include <cstddef>

// Small objects of the object model come and go by the thousand while the
// pages of a book are read and rewritten. Freed blocks are kept per size in
// a free list of the thread and handed out again, rather than returned to
// the general allocator each time. Blocks above kMaxPooledSize are not
// pooled; each list keeps at most kMaxKeptPerSize blocks. Sanitizer builds
// use plain new and delete, so that use after free stays visible.
class CPdfObjectPool {
public:
    static constexpr std::size_t kMaxPooledSize = 256;
    static constexpr std::size_t kMaxKeptPerSize = 4096;

    // False in sanitizer builds, where every block goes back at once.
    static bool IsPooling();
    static void* Allocate(std::size_t size);
    static void Release(void* block, std::size_t size) noexcept;
};
