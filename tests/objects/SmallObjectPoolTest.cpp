#include "pdf/objects/SmallObjectPool.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Block {
    unsigned char* data;
    std::size_t size;
};

// Every size up to the pool's largest and beyond: blocks are aligned for any
// object, hold their whole size, and no two live blocks overlap.
TEST(SmallObjectPoolTest, BlocksOfEverySizeAreAlignedAndDisjoint)
{
    std::vector<Block> blocks;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t size = 1; size <= SmallObjectPool::kMaxSize + 40; size += 7) {
            auto* data = static_cast<unsigned char*>(SmallObjectPool::Allocate(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(data) % alignof(std::max_align_t), 0u) << size;
            std::memset(data, static_cast<int>(size & 0xFF), size);
            blocks.push_back({data, size});
        }
    }
    std::vector<Block> byAddress = blocks;
    std::sort(byAddress.begin(), byAddress.end(),
              [](const Block& a, const Block& b) { return a.data < b.data; });
    for (size_t i = 1; i < byAddress.size(); ++i)
        EXPECT_LE(byAddress[i - 1].data + byAddress[i - 1].size, byAddress[i].data);
    for (const Block& block : blocks) {
        EXPECT_EQ(
            std::count(block.data, block.data + block.size, static_cast<unsigned char>(block.size & 0xFF)),
            static_cast<std::ptrdiff_t>(block.size));
        SmallObjectPool::Release(block.data, block.size);
    }
}

// Objects made on one thread are freed on another, which then ends; the
// blocks it kept go back for others to use, and objects made afterwards on
// yet another thread and on this one are whole.
TEST(SmallObjectPoolTest, ObjectsFreedOnAnotherThreadAndAfterItEnds)
{
    constexpr int kCount = 5000; // more than a thread keeps of one size
    std::vector<std::unique_ptr<IPdfObject>> made;
    std::thread maker([&made] {
        for (int i = 0; i < kCount; ++i) {
            if (i % 2 == 0)
                made.push_back(std::make_unique<CPdfNumeric>(i));
            else
                made.push_back(std::make_unique<CPdfString>("a string longer than fifteen bytes", 33));
        }
    });
    maker.join();
    std::thread freer([&made] { made.clear(); });
    freer.join();

    std::vector<std::unique_ptr<CPdfNumeric>> numbers;
    std::thread user([&numbers] {
        for (int i = 0; i < kCount; ++i)
            numbers.push_back(std::make_unique<CPdfNumeric>(i));
    });
    user.join();
    for (int i = 0; i < kCount; ++i)
        numbers.push_back(std::make_unique<CPdfNumeric>(kCount + i));
    for (int i = 0; i < 2 * kCount; ++i)
        ASSERT_EQ(numbers[static_cast<size_t>(i)]->GetInt(), i);
}

// Frees (and allocations) that come after the thread's own cache is gone,
// from a thread-local object destroyed after it, go straight to the shared
// depot.
TEST(SmallObjectPoolTest, ObjectsFreedAfterTheThreadCacheIsGone)
{
    struct LateHolder {
        std::unique_ptr<CPdfNumeric> number;
        ~LateHolder()
        {
            number.reset();
            auto another = std::make_unique<CPdfString>("made while the thread ends", 26);
            EXPECT_EQ(another->GetLength(), 26);
        }
    };
    std::thread ending([] {
        // Constructed before the thread's first pooled allocation, so it is
        // destroyed after the thread's cache.
        thread_local LateHolder holder;
        holder.number = std::make_unique<CPdfNumeric>(7);
    });
    ending.join();
    auto after = std::make_unique<CPdfNumeric>(8);
    EXPECT_EQ(after->GetInt(), 8);
}

} // namespace
