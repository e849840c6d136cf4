// The task thread that compresses rendered pages beside the replacement,
// and the pipeline that hands the compressed pages back by page number.
#include "pdf/content/PageContentPipeline.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/content/TaskThread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Inflates a stream's raw bytes with zlib, so a test compares real page text and also proves the
// data was deflated. The buffer holds 65536 bytes; PageText(1) needs 1700 (50 lines of 34). Longer
// output makes uncompress fail and the check below report it.
std::string Uncompressed(const CPdfStream& stream)
{
    std::string out(1 << 16, '\0');
    // In and out: the buffer's capacity before the call, the number of bytes written after it, to
    // which the string is then cut.
    uLongf size = static_cast<uLongf>(out.size());
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(stream.GetData()),
                                  static_cast<uLong>(stream.GetDataLength()));
    // EXPECT, because gtest's ASSERT macros return without a value and so don't compile in a
    // function that returns a string.
    EXPECT_EQ(result, Z_OK);
    out.resize(size);
    return out;
}

// The page number stands in every line, so content handed back under the wrong page can't compare
// equal. Heights run from 700 down to 112.
std::string PageText(int page)
{
    std::string text;
    for (int line = 0; line < 50; ++line)
        text += "BT /F1 12 Tf 72 " + std::to_string(700 - 12 * line) + " Td <" + std::to_string(page) +
                "> Tj ET\r\n";
    return text;
}

} // namespace

TEST(TaskThreadTest, TasksRunInTheOrderGivenAndHandBackValuesAndErrors)
{
    CTaskThread worker;
    std::vector<int> order; // only the worker writes it until the results are in
    std::vector<CTaskResult<int>> results;
    for (int i = 0; i < 100; ++i) {
        results.push_back(worker.Submit([&order, i] {
            order.push_back(i);
            return i * i;
        }));
    }
    // The return type is spelled out: a lambda that only throws would be deduced as returning
    // void, not int.
    CTaskResult<int> failing = worker.Submit([]() -> int { throw PdfExcpt("task", "it failed"); });
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(results[static_cast<size_t>(i)].Get(), i * i);
    EXPECT_THROW(failing.Get(), PdfExcpt);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(TaskThreadTest, AThreadThatFellAsleepWakesForTheNextTask)
{
    CTaskThread worker;
    EXPECT_EQ(worker.Submit([] { return 1; }).Get(), 1);
    // Past the time it watches for more work.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(worker.Submit([] { return 2; }).Get(), 2);
}

TEST(TaskThreadTest, DroppedAndLeftOverTasksNeverRunAndDestructionDoesNotWait)
{
    // Declared before the worker, so they outlive it and any task still running while it is
    // destroyed.
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    {
        CTaskThread worker;
        CTaskResult<int> blocking = worker.Submit([&] {
            started = true;
            while (!release.load())
                std::this_thread::yield();
            return ++ran;
        });
        // These queue up behind the blocking task. Their results are discarded, so the counter
        // alone shows whether one ran.
        for (int i = 0; i < 10; ++i)
            worker.Submit([&] { return ++ran; });
        // Without this wait DropPending could discard the blocking task too, and the count would
        // be 0 instead of 1.
        while (!started.load())
            std::this_thread::yield();
        // DropPending holds this thread until the blocking task ends, so another thread has to
        // release it.
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
        worker.DropPending(); // waits for the running task only
        releaser.join();
        EXPECT_EQ(ran.load(), 1);
        // The worker still takes tasks after a drop: the count goes from 1 to 2.
        EXPECT_EQ(worker.Submit([&] { return ++ran; }).Get(), 2);
        for (int i = 0; i < 10; ++i)
            worker.Submit([&] { return ++ran; });
        // Destroyed with tasks waiting: they are dropped or finished, never half-run.
    }
    // Two tasks have surely run; the ten left over add between 0 and 10.
    EXPECT_GE(ran.load(), 2);
    EXPECT_LE(ran.load(), 12);
}

TEST(TaskThreadTest, AProcessHeldToOneProcessorRunsTasksInTheCaller)
{
    // The affinity mask, not the processors online, decides: a worker
    // watching for tasks would take the one processor from the caller.
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    // Processor 0 may be outside the allowed mask, so take the first one inside it.
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &saved))
        ++first;
    ASSERT_LT(first, CPU_SETSIZE);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // Narrowed before the worker is constructed, and restored only after it is destroyed.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::thread::id ranOn;
    {
        CTaskThread worker;
        worker.Submit([&ranOn] {
                  ranOn = std::this_thread::get_id();
                  return 0;
              }).Get();
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    // A task that never ran would leave the default id, which equals no running thread's.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(PageContentPipelineTest, PagesCompressedBehindComeBackByPageWithTheirContent)
{
    CPageContentPipeline pipeline;
    // More pages than may be in flight, one of them rendered twice (the
    // second rendering counts).
    const int pages = 3 * static_cast<int>(CPageContentPipeline::kMaxRendersInFlight);
    for (int page = 1; page <= pages; ++page)
        pipeline.CompressBehind(page, PageText(page));
    pipeline.CompressBehind(2, PageText(200));

    // Looking a page up leaves it in the pipeline: page 2 is still counted among the taken pages
    // below.
    const CPdfStream* second = pipeline.FindRendered(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Uncompressed(*second), PageText(200));
    EXPECT_EQ(pipeline.FindRendered(999), nullptr);

    const auto rendered = pipeline.TakeRendered();
    ASSERT_EQ(rendered.size(), static_cast<size_t>(pages));
    for (const auto& [page, content] : rendered) {
        ASSERT_NE(content, nullptr);
        // The content comes back still compressed.
        EXPECT_FALSE(content->IsDecoded());
        EXPECT_EQ(Uncompressed(*content), page == 2 ? PageText(200) : PageText(page));
    }
    EXPECT_TRUE(pipeline.TakeRendered().empty());
}

TEST(PageContentPipelineTest, ClearedPagesAreGoneAndTheNextCycleStartsEmpty)
{
    CPageContentPipeline pipeline;
    for (int page = 1; page <= 20; ++page)
        pipeline.CompressBehind(page, PageText(page));
    // Called without collecting any result first, so pages may still be waiting or compressing.
    pipeline.Clear();
    EXPECT_EQ(pipeline.FindRendered(1), nullptr);
    EXPECT_TRUE(pipeline.TakeRendered().empty());
    pipeline.CompressBehind(5, PageText(5));
    ASSERT_NE(pipeline.FindRendered(5), nullptr);
    EXPECT_EQ(Uncompressed(*pipeline.FindRendered(5)), PageText(5));
}
