#include "pdf/objects/SmallObjectPool.h"

#include <array>
#include <mutex>
#include <new>

namespace SmallObjectPool {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kStep = 16; // also the blocks' alignment
constexpr std::size_t kClasses = kMaxSize / kStep;
constexpr std::size_t kChunkBytes = 64 * 1024;
// Blocks move between a thread and the depot in batches of this many; a
// thread keeps at most kKeptPerThread free blocks of one size.
constexpr std::size_t kBatch = 256;
constexpr std::size_t kKeptPerThread = 4 * kBatch;

std::size_t ClassOf(std::size_t size)
{
    return size == 0 ? 0 : (size - 1) / kStep;
}

std::size_t BlockSize(std::size_t sizeClass)
{
    return (sizeClass + 1) * kStep;
}

struct FreeBlock {
    FreeBlock* next;
};

// Free blocks of one size, linked through their first bytes.
struct Chain {
    FreeBlock* head = nullptr;
    std::size_t count = 0;

    void Push(void* block)
    {
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = head;
        head = freed;
        ++count;
    }
    void* Pop()
    {
        FreeBlock* block = head;
        head = block->next;
        --count;
        return block;
    }
    // Splits off the first n blocks; n must not exceed count.
    Chain TakeFirst(std::size_t n)
    {
        Chain taken;
        if (n == 0)
            return taken;
        taken.head = head;
        taken.count = n;
        FreeBlock* last = head;
        for (std::size_t i = 1; i < n; ++i)
            last = last->next;
        head = last->next;
        last->next = nullptr;
        count -= n;
        return taken;
    }
    void Append(Chain other)
    {
        if (!other.head)
            return;
        FreeBlock* last = other.head;
        while (last->next)
            last = last->next;
        last->next = head;
        head = other.head;
        count += other.count;
    }
};

// Blocks that no thread keeps, and the memory blocks are cut from. Chunks
// are linked through their first block and never freed.
class Depot {
public:
    Chain TakeBatch(std::size_t sizeClass)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Chain& kept = m_free[sizeClass];
        if (kept.count > 0)
            return kept.TakeFirst(kept.count < kBatch ? kept.count : kBatch);
        return CutChunk(sizeClass);
    }
    void Give(std::size_t sizeClass, Chain blocks)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free[sizeClass].Append(blocks);
    }

private:
    Chain CutChunk(std::size_t sizeClass)
    {
        auto* chunk = static_cast<char*>(::operator new(kChunkBytes));
        *reinterpret_cast<void**>(chunk) = m_chunks;
        m_chunks = chunk;
        const std::size_t blockSize = BlockSize(sizeClass);
        Chain blocks;
        // From the end, so that the chain hands the blocks out in address order.
        for (std::size_t offset = kStep + (kChunkBytes - kStep) / blockSize * blockSize; offset > kStep;) {
            offset -= blockSize;
            blocks.Push(chunk + offset);
        }
        return blocks;
    }

    std::mutex m_mutex;
    std::array<Chain, kClasses> m_free{};
    void* m_chunks = nullptr;
};

// Made once and never destroyed: blocks may be freed during the program's
// exit, after static objects are gone.
Depot& TheDepot()
{
    static Depot* const depot = new Depot;
    return *depot;
}

// The free blocks one thread keeps.
class ThreadCache {
public:
    ThreadCache() = default;
    ThreadCache(const ThreadCache&) = delete;
    ThreadCache& operator=(const ThreadCache&) = delete;
    ~ThreadCache();

    void* Allocate(std::size_t sizeClass)
    {
        Chain& kept = m_free[sizeClass];
        if (kept.count == 0)
            kept = TheDepot().TakeBatch(sizeClass);
        return kept.Pop();
    }
    void Release(std::size_t sizeClass, void* block)
    {
        Chain& kept = m_free[sizeClass];
        kept.Push(block);
        if (kept.count > kKeptPerThread)
            TheDepot().Give(sizeClass, kept.TakeFirst(kept.count - kKeptPerThread + kBatch));
    }

private:
    std::array<Chain, kClasses> m_free{};
};

// Trivially destructible, so still readable while and after the thread's
// cache is destroyed: frees from later destructors go to the depot.
thread_local bool t_cacheGone = false;
thread_local ThreadCache t_cache;

ThreadCache::~ThreadCache()
{
    t_cacheGone = true;
    for (std::size_t sizeClass = 0; sizeClass < kClasses; ++sizeClass)
        TheDepot().Give(sizeClass, m_free[sizeClass]);
}

} // namespace

void* Allocate(std::size_t size)
{
    if (!kPooled || size > kMaxSize)
        return ::operator new(size);
    const std::size_t sizeClass = ClassOf(size);
    if (t_cacheGone) {
        Chain one = TheDepot().TakeBatch(sizeClass);
        void* block = one.Pop();
        TheDepot().Give(sizeClass, one);
        return block;
    }
    return t_cache.Allocate(sizeClass);
}

void Release(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (!kPooled || size > kMaxSize) {
        ::operator delete(block);
        return;
    }
    const std::size_t sizeClass = ClassOf(size);
    if (t_cacheGone) {
        Chain one;
        one.Push(block);
        TheDepot().Give(sizeClass, one);
        return;
    }
    t_cache.Release(sizeClass, block);
}

} // namespace SmallObjectPool
