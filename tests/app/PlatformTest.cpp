/*
 * Checks the threading helpers and the folder listing that the program builds on. The event and
 * queue tests set a second thread against the test's own, to show that a signal lasts until it is
 * reset and that messages keep their order. The worker tests start jobs from outside and from
 * within a job, then use joins, events and counters to prove where and when each ran. The folder
 * test builds one entry of each kind on disk and compares what is reported.
 */
#include "AppTestSupport.h"
#include "app/platform/FolderEnum.h"
#include "app/platform/ManualResetEvent.h"
#include "app/platform/MessageQueue.h"
#include "app/platform/TextConv.h"
#include "app/platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(ManualResetEvent, StaysSignalledUntilReset)
{
    CManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(1ms));
    std::thread setter([&] { event.Set(); });
    event.Wait();
    setter.join();
    EXPECT_TRUE(event.IsSet());
    // A zero timeout only polls, so true here means that the earlier Wait did not use up the
    // signal.
    EXPECT_TRUE(event.WaitFor(0ms));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
}

TEST(MessageQueue, DeliversInPostingOrderToTheReceivingThread)
{
    CMessageQueue queue;
    constexpr unsigned kCount = 2000;
    std::thread poster([&] {
        for (unsigned i = 0; i < kCount; ++i)
            queue.Post({1026, i, static_cast<std::intptr_t>(i) * 2});
    });
    for (unsigned i = 0; i < kCount; ++i) {
        // The poster may not have posted yet, so Get has to block until a message arrives. Message
        // 3 must carry 3 and 6.
        const PostedMessage message = queue.Get();
        ASSERT_EQ(message.wParam, i);
        ASSERT_EQ(message.lParam, static_cast<std::intptr_t>(i) * 2);
    }
    poster.join();
    PostedMessage none;
    EXPECT_FALSE(queue.TryGet(none));
}

TEST(WorkerThread, RunsOneAtATimeAndCanBeJoinedFromItself)
{
    CWorkerThread worker;
    std::atomic<int> running{0}, maxRunning{0}, runs{0};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(worker.Start([&] {
            // Two overlapping jobs would raise running to 2 and leave that peak in maxRunning; the
            // sleep widens the window for such an overlap.
            maxRunning = std::max(maxRunning.load(), ++running);
            std::this_thread::sleep_for(2ms);
            --running;
            ++runs;
        }));
    }
    worker.Join();
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(maxRunning, 1);

    // A worker that ends its own record must not wait for itself.
    CManualResetEvent done;
    ASSERT_TRUE(worker.Start([&] {
        EXPECT_TRUE(worker.IsWorkerThread());
        worker.Join();
        done.Set();
    }));
    EXPECT_TRUE(done.WaitFor(5s));
}

TEST(WorkerThread, RunsEveryJobOnOneThreadOfItsOwn)
{
    // The jobs of a document reuse what the ones before them freed: one
    // thread, kept from job to job, and never the caller's.
    // (Thread ids may be reused; what a thread keeps of its own is not.)
    CWorkerThread worker;
    // Each thread has its own copy, so one kept thread counts 1, 2, 3, a new thread per job would
    // give 1, 1, 1, and the caller's copy stays 0.
    static thread_local int jobsOnThisThread = 0;
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(worker.Start([&seen] { seen.push_back(++jobsOnThisThread); }));
        worker.Join();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(jobsOnThisThread, 0);
    EXPECT_FALSE(worker.IsWorkerThread());
}

TEST(WorkerThread, AJobStartedByAJobRunsAfterItAndIsWaitedFor)
{
    CWorkerThread worker;
    CManualResetEvent handedOver;
    std::atomic<bool> firstEnded{false}, secondRan{false}, secondAfterFirst{false};
    ASSERT_TRUE(worker.Start([&] {
        ASSERT_TRUE(worker.Start([&] {
            secondAfterFirst = firstEnded.load();
            // A Join that waited only for the first job would return during this sleep, with
            // secondRan still false.
            std::this_thread::sleep_for(50ms);
            secondRan = true;
        }));
        handedOver.Set();
        firstEnded = true;
    }));
    ASSERT_TRUE(handedOver.WaitFor(5s));
    worker.Join();
    EXPECT_TRUE(secondRan);
    EXPECT_TRUE(secondAfterFirst);
}

TEST(WorkerThread, AJobMayEndItsOwnWorker)
{
    auto worker = std::make_unique<CWorkerThread>();
    CManualResetEvent done;
    ASSERT_TRUE(worker->Start([&] {
        // The job goes on to use its captures after this, so destroying the worker must neither
        // wait for its own thread nor destroy the running job.
        worker.reset();
        done.Set();
    }));
    EXPECT_TRUE(done.WaitFor(5s));
}

TEST(FolderEnum, TellsFoldersLinksFilesAndSpecialFilesApart)
{
    ScratchFolder scratch;
    const auto& root = scratch.Path();
    std::filesystem::create_directory(root / "sub");
    std::ofstream(root / "book.pdf") << "x";
    std::ofstream(root / "notes.txt") << "x";
    // Leads back to the root, so a walk that followed it as a plain folder would never end.
    std::filesystem::create_directory_symlink("..", root / "sub" / "up");
    std::filesystem::create_directory_symlink(root / "sub", root / "sublink");
    std::filesystem::create_symlink(root / "book.pdf", root / "booklink.pdf");
    std::filesystem::create_symlink(root / "gone.pdf", root / "dangling.pdf");
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    // A lone E9 byte is not valid UTF-8, yet the file must still be listed.
    const std::string latin1Name = "caf\xE9.pdf";
    std::ofstream(root / latin1Name) << "x";

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(EnumerateFolder(WideFromPath(root), entries));
    std::map<std::wstring, FolderEntryKind> kinds;
    for (const FolderEntry& entry : entries)
        kinds[entry.name] = entry.kind;
    const std::map<std::wstring, FolderEntryKind> expected = {
        {L"sub", FolderEntryKind::Directory},     {L"book.pdf", FolderEntryKind::File},
        {L"notes.txt", FolderEntryKind::File},    {L"sublink", FolderEntryKind::DirectoryLink},
        {L"booklink.pdf", FolderEntryKind::File}, {L"dangling.pdf", FolderEntryKind::File},
        {L"pipe", FolderEntryKind::Other},        {Utf8ToWide(latin1Name), FolderEntryKind::File},
    };
    EXPECT_EQ(kinds, expected);

    ASSERT_TRUE(EnumerateFolder(WideFromPath(root / "sub"), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, FolderEntryKind::DirectoryLink);

    // A failed listing must also clear the entry left from the call before.
    EXPECT_FALSE(EnumerateFolder(WideFromPath(root / "missing"), entries));
    EXPECT_TRUE(entries.empty());
}
