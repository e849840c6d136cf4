#pragma once

#include <cstddef>

// Memory for the object model's small and numerous objects: the pages of a
// large book hold hundreds of thousands of numbers, names, strings and
// operators, each made and freed again every time a page is read (a
// 2000-page book: 1.1 million of the branding's 2.8 million allocations).
// Taking them from lists of free blocks costs a fraction of what the general
// allocator spends on each.
//
// Blocks come in sizes of 16-byte steps up to kMaxSize; each thread keeps
// the blocks it freed for its next allocations, and hands surplus (and, when
// it ends, all it kept) to a shared depot that other threads take from. A
// block may be freed by another thread than the one that took it. Memory
// taken for blocks is kept for reuse, never given back: the pool holds at
// most as much as was alive at once. Larger requests go to the general
// allocator.
//
// Under AddressSanitizer every block comes from the general allocator, so
// that a use after free is still reported.
namespace SmallObjectPool {

constexpr std::size_t kMaxSize = 256;

void* Allocate(std::size_t size);
void Release(void* block, std::size_t size) noexcept;

} // namespace SmallObjectPool

// A base that gives a class, and the classes derived from it, the pool's
// memory. The class must have a virtual destructor when it is deleted
// through another base, so that the size handed back is the one taken.
class CPooledObject {
public:
    static void* operator new(std::size_t size) { return SmallObjectPool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept
    {
        SmallObjectPool::Release(block, size);
    }
};
