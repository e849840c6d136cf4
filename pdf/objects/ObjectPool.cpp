/*
 * Serves small blocks from free lists kept per thread, and the rest from operator new. Allocate
 * and Release both derive the list from the size, since a block records nothing about itself;
 * Release must therefore get the size that Allocate was given.
 */
#include "pdf/objects/ObjectPool.h"

#include <array>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TAGSMITH_PLAIN_ALLOCATION 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define TAGSMITH_PLAIN_ALLOCATION 1
#endif
#endif

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = CPdfObjectPool::kMaxPooledSize / kGranule;

// Overlays the first bytes of a freed block, so the links need no memory of their own.
struct FreeBlock {
    FreeBlock* next;
};

// The free lists of one thread. A block freed by another thread than the
// one that made it simply joins that thread's lists: every block is a
// separate allocation of its rounded size.
class ThreadPools {
public:
    ~ThreadPools()
    {
        for (FreeBlock* head : m_heads) {
            while (head) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
    }

    void* Take(std::size_t index)
    {
        FreeBlock* head = m_heads[index];
        if (!head)
            return nullptr;
        m_heads[index] = head->next;
        --m_counts[index];
        return head;
    }

    // False when the list is full; the caller then still owns the block and must free it.
    bool Keep(std::size_t index, void* block)
    {
        if (m_counts[index] >= CPdfObjectPool::kMaxKeptPerSize)
            return false;
        m_heads[index] = new (block) FreeBlock{m_heads[index]};
        ++m_counts[index];
        return true;
    }

private:
    std::array<FreeBlock*, kClasses> m_heads{};
    std::array<std::size_t, kClasses> m_counts{};
};

thread_local ThreadPools t_pools;

// Sizes 1 to 16 give 0, 17 gives 1 and 256 gives 15, the last list. Size 0 would wrap around, so
// callers exclude it.
std::size_t ClassOf(std::size_t size)
{
    return (size + kGranule - 1) / kGranule - 1;
}

} // namespace

bool CPdfObjectPool::IsPooling()
{
#ifndef TAGSMITH_PLAIN_ALLOCATION
    return true;
#else
    return false;
#endif
}

void* CPdfObjectPool::Allocate(std::size_t size)
{
#ifndef TAGSMITH_PLAIN_ALLOCATION
    if (size > 0 && size <= kMaxPooledSize) {
        const std::size_t index = ClassOf(size);
        if (void* block = t_pools.Take(index))
            return block;
        // Allocates the full rounded size: a request for 20 bytes gets 32, so the block can later
        // serve any size from 17 to 32.
        return ::operator new((index + 1) * kGranule);
    }
#endif
    return ::operator new(size);
}

void CPdfObjectPool::Release(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
#ifndef TAGSMITH_PLAIN_ALLOCATION
    if (size > 0 && size <= kMaxPooledSize && t_pools.Keep(ClassOf(size), block))
        return;
#else
    (void)size;
#endif
    ::operator delete(block);
}
