// The pool behind the object model's small objects: freed blocks are handed
// out again for the same size, large ones are not kept, and objects made
// and dropped through the model's own new and delete reuse their blocks.

#include "pdf/objects/ObjectPool.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfString.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ObjectPoolTest, FreedBlocksOfASizeAreHandedOutAgain)
{
    if (!CPdfObjectPool::IsPooling())
        GTEST_SKIP() << "sanitizer build: blocks go back to the allocator";
    void* first = CPdfObjectPool::Allocate(40);
    CPdfObjectPool::Release(first, 40);
    void* again = CPdfObjectPool::Allocate(33); // same 48-byte class
    EXPECT_EQ(again, first);
    CPdfObjectPool::Release(again, 33);

    // Above the pooled sizes every block is the allocator's own.
    void* large = CPdfObjectPool::Allocate(CPdfObjectPool::kMaxPooledSize + 1);
    CPdfObjectPool::Release(large, CPdfObjectPool::kMaxPooledSize + 1);
    CPdfObjectPool::Release(nullptr, 16);
}

TEST(ObjectPoolTest, ObjectsOfTheModelReuseTheBlocksOfDroppedOnes)
{
    if (!CPdfObjectPool::IsPooling())
        GTEST_SKIP() << "sanitizer build: blocks go back to the allocator";
    auto number = std::make_unique<CPdfNumeric>(7);
    const void* block = number.get();
    number.reset();
    auto next = std::make_unique<CPdfNumeric>(8);
    EXPECT_EQ(static_cast<const void*>(next.get()), block);
    EXPECT_EQ(next->GetInt(), 8);

    // Deleted through the base, the whole object's size comes back.
    std::unique_ptr<IPdfObject> string = std::make_unique<CPdfString>("abc", 3);
    const void* stringBlock = string.get();
    string.reset();
    auto other = std::make_unique<CPdfString>("xyz", 3);
    EXPECT_EQ(static_cast<const void*>(other.get()), stringBlock);
}
