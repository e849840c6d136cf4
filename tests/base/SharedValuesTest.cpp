#include "pdf/base/InlineInts.h"
#include "pdf/base/SharedText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

TEST(SharedText, CopiesShareOneBlockAndReadAsTheString)
{
    const CSharedWText name = std::wstring(L"Your Name");
    CSharedWText copy = name;
    EXPECT_TRUE(copy.SharesBlockWith(name));
    const std::wstring& read = copy;
    EXPECT_EQ(read, L"Your Name");
    EXPECT_EQ(copy.size(), 9u);
    // Assigning a new value leaves the other copies as they were.
    copy = L"Website";
    EXPECT_EQ(name, L"Your Name");
    EXPECT_EQ(copy, std::wstring(L"Website"));
    CSharedWText moved = std::move(copy);
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a moved-from text is empty
    EXPECT_EQ(moved, L"Website");

    EXPECT_EQ(L"-8-" + name + L"-8-", L"-8-Your Name-8-");
    EXPECT_EQ(name + moved, L"Your NameWebsite");
    EXPECT_LT(moved, name);
    EXPECT_LT(name, std::wstring(L"Z"));
    std::map<std::wstring, int> byText{{L"Your Name", 1}};
    EXPECT_EQ(byText.find(name)->second, 1);

    const CSharedWText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, std::wstring());
    EXPECT_TRUE(CSharedWText(std::wstring()).SharesBlockWith(empty));
    std::ostringstream printed;
    printed << CSharedWText(L"Zo\u00EB\\");
    EXPECT_EQ(printed.str(), "\"Zo\\x{eb}\\x{5c}\"");
}

TEST(SharedText, APoolHandsOutOneBlockPerDistinctText)
{
    CSharedTextPool pool;
    const CSharedText first = pool.Intern("ABCDEF+DejaVuSans");
    EXPECT_TRUE(pool.Intern(std::string("ABCDEF+DejaVuSans")).SharesBlockWith(first));
    EXPECT_FALSE(pool.Intern("F1").SharesBlockWith(first));
    EXPECT_TRUE(pool.Intern("").empty());
    // The texts outlive the pool.
    CSharedText kept;
    {
        CSharedTextPool scoped;
        kept = scoped.Intern("F2");
    }
    EXPECT_EQ(kept, "F2");
}

TEST(SharedText, CopiesMayBeDroppedOnSeveralThreads)
{
    const CSharedWText text = std::wstring(L"shared among threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([text] {
            for (int i = 0; i < 10000; ++i) {
                CSharedWText copy = text;
                ASSERT_EQ(copy.size(), 20u);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(text, L"shared among threads");
}

TEST(InlineInts, HoldsTwoInPlaceAndMoreOnTheHeap)
{
    static_assert(sizeof(CInlineInts) == 12);
    CInlineInts list;
    EXPECT_TRUE(list.empty());
    std::vector<int> expected;
    // Through the change from in place to the heap and two growths there.
    for (int i = 0; i < 9; ++i) {
        list.push_back(i * 10);
        expected.push_back(i * 10);
        ASSERT_EQ(list, expected) << i;
        ASSERT_EQ(list.front(), 0);
        ASSERT_EQ(list.back(), i * 10);
        ASSERT_EQ(std::vector<int>(list.begin(), list.end()), expected);

        CInlineInts copy = list;
        EXPECT_EQ(copy, list);
        copy[0] = -1; // the copy has its own storage
        EXPECT_EQ(list[0], 0);
        CInlineInts moved = std::move(copy);
        EXPECT_EQ(moved[0], -1);
        EXPECT_EQ(moved.size(), list.size());
        moved = list;
        EXPECT_EQ(moved, list);
        moved = CInlineInts{7};
        EXPECT_EQ(moved, std::vector<int>{7});
    }
    list.clear();
    EXPECT_TRUE(list.empty());
    list.push_back(5);
    EXPECT_EQ(list, std::vector<int>{5});
    list = CInlineInts(std::vector<int>{1, 2, 3, 4});
    EXPECT_EQ(list.size(), 4u);
    list = list; // self-assignment keeps the list
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4}));
}

TEST(InlineInts, OrdersAsAVectorDoes)
{
    const std::vector<std::vector<int>> lists = {{}, {1}, {1, 2}, {1, 2, 3}, {1, 3}, {2}, {2, 0, 0, 0}};
    for (const auto& a : lists) {
        for (const auto& b : lists) {
            EXPECT_EQ(CInlineInts(a) < CInlineInts(b), a < b);
            EXPECT_EQ(CInlineInts(a) == CInlineInts(b), a == b);
        }
    }
    std::set<CInlineInts> unique{{1, 2}, {1, 2}, {1}};
    EXPECT_EQ(unique.size(), 2u);
}
