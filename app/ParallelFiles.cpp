#include "app/ParallelFiles.h"

#include "app/platform/Console.h"
#include "app/platform/FileIdentity.h"
#include "pdf/base/Processors.h"
#include "pdf/content/TaskThread.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

struct FileReport {
    std::wstring text; // printed by the job, not yet written out
    bool done = false;
    bool succeeded = false;
};

// Shared by the writing thread and the job threads; everything but the
// constant parts is guarded by `mutex`, and every change is announced on
// `changed`.
struct Run {
    Run(const std::vector<std::wstring>& files, const std::function<bool(const std::wstring&)>& job)
        : files(files), job(job), reports(files.size())
    {
    }

    const std::vector<std::wstring>& files;
    const std::function<bool(const std::wstring&)>& job;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FileReport> reports;
    std::size_t next = 0; // the next file to take
    bool stopping = false;
    std::exception_ptr error; // of the earliest file whose job threw
    std::size_t errorIndex = 0;
    // Per file identity, the last file taken with it, until that one is done.
    std::map<FileIdentity, std::size_t> lastTaken;
};

// The report a job thread adds to; null on every other thread.
thread_local FileReport* t_report = nullptr;
thread_local Run* t_run = nullptr;

void RunJobs(Run& run)
{
    for (;;) {
        std::size_t index;
        std::optional<FileIdentity> identity;
        {
            std::unique_lock<std::mutex> lock(run.mutex);
            if (run.stopping || run.next == run.files.size())
                return;
            index = run.next++;
            identity = IdentifyFile(run.files[index]);
            if (identity) {
                const auto found = run.lastTaken.find(*identity);
                if (found != run.lastTaken.end()) {
                    // The same file reached again (through a link): done
                    // after the earlier pass, as one at a time would.
                    const std::size_t earlier = found->second;
                    found->second = index;
                    run.changed.wait(lock, [&] { return run.reports[earlier].done; });
                } else {
                    run.lastTaken.emplace(*identity, index);
                }
            }
        }

        bool succeeded = false;
        std::exception_ptr error;
        t_run = &run;
        t_report = &run.reports[index];
        try {
            succeeded = run.job(run.files[index]);
        } catch (...) {
            error = std::current_exception();
        }
        t_report = nullptr;
        t_run = nullptr;

        std::lock_guard<std::mutex> lock(run.mutex);
        FileReport& report = run.reports[index];
        report.done = true;
        report.succeeded = succeeded;
        if (identity) {
            const auto found = run.lastTaken.find(*identity);
            if (found != run.lastTaken.end() && found->second == index)
                run.lastTaken.erase(found);
        }
        if (error) {
            // Files before it were all taken and end as usual; none after
            // it is taken any more.
            if (!run.error || index < run.errorIndex) {
                run.error = error;
                run.errorIndex = index;
            }
            run.stopping = true;
        }
        run.changed.notify_all();
    }
}

} // namespace

unsigned FilesInFlight()
{
    if (const char* jobs = std::getenv("TAGSMITH_JOBS"); jobs != nullptr && *jobs != '\0') {
        char* end = nullptr;
        const long value = std::strtol(jobs, &end, 10);
        if (*end == '\0' && value >= 1)
            return static_cast<unsigned>(std::min<long>(value, kMaxFilesInFlight));
    }
    return std::min(UsableProcessorCount(), kMaxFilesInFlight);
}

bool PrintToFileReport(std::wstring_view text)
{
    if (t_report == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(t_run->mutex);
    t_report->text.append(text);
    t_run->changed.notify_all();
    return true;
}

bool RunFilesInOrder(const std::vector<std::wstring>& files, unsigned inFlight,
                     const std::function<bool(const std::wstring& file)>& job, std::FILE* out)
{
    const auto oneAtATime = [&files, &job] {
        bool allSucceeded = true;
        for (const std::wstring& file : files) {
            if (!job(file))
                allSucceeded = false;
        }
        return allSucceeded;
    };
    const std::size_t wanted = std::min<std::size_t>(inFlight, files.size());
    if (wanted <= 1)
        return oneAtATime();

    Run run(files, job);
    // The files in flight keep the processors busy: a document's helper
    // thread for compressing pages would only take turns with them.
    struct HelperThreadsOff {
        HelperThreadsOff() { CTaskThread::AllowThreads(false); }
        ~HelperThreadsOff() { CTaskThread::AllowThreads(true); }
    } helperThreadsOff;

    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            threads.emplace_back([&run] { RunJobs(run); });
        } catch (const std::system_error&) {
            break; // fewer at once; with none, this thread does them all
        }
    }
    if (threads.empty())
        return oneAtATime();

    bool allSucceeded = true;
    std::unique_lock<std::mutex> lock(run.mutex);
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileReport& report = run.reports[i];
        for (;;) {
            run.changed.wait(lock, [&] { return report.done || !report.text.empty(); });
            const bool done = report.done;
            std::wstring text;
            text.swap(report.text);
            lock.unlock();
            WriteConsoleText(out, text);
            lock.lock();
            if (done)
                break;
        }
        if (!report.succeeded)
            allSucceeded = false;
        // What was printed up to the exception, as one at a time would.
        if (run.error && i == run.errorIndex)
            break;
    }
    lock.unlock();
    for (std::thread& thread : threads)
        thread.join();
    if (run.error)
        std::rethrow_exception(run.error);
    return allSucceeded;
}
