/*
 * Drives the document controller through its load, brand and font jobs and checks the messages,
 * states, fields and log entries that come out. Tests that need a fixed outcome or exact timing
 * script the job bodies in a CScriptedDoc; others run the real jobs on PDFs made in a temporary
 * folder. Jobs run on a worker thread and report to listeners by message, so a test drains its
 * queue up to the state that closes the job. A load ends at Loaded, SetReady leads on to Ready,
 * and a brand starts from there; a saved brand ends at Idle, so the next one needs a new load.
 */
#include "app/TagsmithDoc.h"
#include "AppTestSupport.h"
#include "ScriptedDoc.h"
#include "app/platform/SystemFonts.h"
#include "app/texts/Texts.h"
#include "pdf/base/PdfExcpt.h"

#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The messages of one job, from its first to the state that follows its done.
std::vector<PostedMessage> CollectJob(CMessageQueue& queue)
{
    // A job also posts a state when it starts, so stopping at the first state would end the
    // collection after one message. Only a state seen after the done message counts as the end.
    bool done = false;
    return CollectUntil(queue, [&](const PostedMessage& m) {
        if (m.message == WM_JOB_DONE)
            done = true;
        return done && m.message == WM_JOB_STATE;
    });
}

// Turns a message sequence into one string, so that order, count and values are compared at once.
// In done(a,b), a is the job (0 load, 1 brand, 2 font replacement) and b its outcome (0 success, 1
// failure, 2 cancelled). A space follows each entry, so expected strings end in one too.
std::string Describe(const std::vector<PostedMessage>& messages)
{
    std::ostringstream out;
    for (const PostedMessage& m : messages) {
        switch (m.message) {
        case WM_JOB_STATE:
            out << "state ";
            break;
        case WM_JOB_PROGRESS:
            out << "progress(" << m.wParam << ") ";
            break;
        case WM_JOB_DONE:
            out << "done(" << m.wParam << "," << m.lParam << ") ";
            break;
        default:
            // An unexpected message shows up with its number and makes the comparison fail,
            // instead of being passed over.
            out << "?" << m.message << " ";
        }
    }
    return out.str();
}

// True when the queue stays empty for the whole wait. A message that does arrive is taken off the
// queue and lost to a later CollectJob.
bool NoMessageFor(CMessageQueue& queue, std::chrono::milliseconds wait)
{
    PostedMessage message;
    return !queue.GetFor(message, wait);
}

// Returns the whole log, or an empty string when there is no log file yet. The log outlives a
// single test, so callers note its length before a job and look only at what lies beyond it.
std::string ReadLog()
{
    std::ifstream in(CErrorLog::DefaultPath(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Loads scripted results and leaves the controller Loaded.
void LoadResults(CScriptedDoc& doc, CMessageQueue& queue, std::vector<TagOccurrence> results)
{
    // The script holds its own copy of the results, because the controller's worker runs it after
    // StartLoad has returned and doc.load keeps it beyond this function.
    doc.load = [results](std::vector<TagOccurrence>& out) {
        out = results;
        return true;
    };
    doc.StartLoad(L"/books/a.pdf");
    // Draining the load's messages here lets the caller's next CollectJob begin with the messages
    // of its own job.
    CollectJob(queue);
    // A failing ASSERT leaves only the function it stands in, which must return void; the calling
    // test goes on.
    ASSERT_EQ(doc.GetState(), JobState::Loaded);
}

// A book of `pages` pages, each with its own content stream of a few lines
// with tags, for a load that takes a while.
std::string WriteLargeBook(const std::string& path, int pages)
{
    // Object n is bodies[n - 1]. Object 2, the page tree, stays blank until the loop has gathered
    // the page references; object 3 is the font shared by the pages.
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int page = 0; page < pages; ++page) {
        // The page takes the next free object number and its content stream the one after. With
        // three bodies to begin with, the first page is object 4 with contents 5, the second page
        // 6 with contents 7. The two push_back calls must keep this order.
        const int pageObject = static_cast<int>(bodies.size()) + 1;
        kids += std::to_string(pageObject) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                         std::to_string(pageObject + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        // TL sets a leading of 12, and the ' operator moves down by it before showing its string,
        // so the first line stands at 728 and the twentieth at 500. The lines hold one tag in each
        // of two notations.
        std::string content = "BT /F1 10 Tf 72 740 Td 12 TL";
        for (int line = 0; line < 20; ++line)
            content += " (Page " + std::to_string(page) + " line " + std::to_string(line) +
                       " by -8-Name-8- at {--Website--}) '";
        bodies.push_back(StreamBody(content + " ET"));
    }
    // The page tree can be written only now that kids names the pages; it fills the slot kept for
    // object 2.
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return WriteObjectsPdf(path, bodies);
}

// Counts what is posted to it; Post is slow, so that a post running when the
// listener is removed would be caught still running.
class CSlowListener : public IMessageTarget {
public:
    // Set by the test once RemoveListener has returned. The members are atomic because Post runs
    // on the worker while the test thread reads and sets them.
    std::atomic<bool> removed{false};
    std::atomic<int> received{0};
    std::atomic<int> receivedAfterRemoval{0};

    void Post(const PostedMessage&) override
    {
        ++received;
        // The flag is read after the sleep, not before. If RemoveListener returned while a Post
        // was still asleep, the test would set the flag in the meantime and this Post would count
        // itself as too late.
        std::this_thread::sleep_for(100us);
        if (removed)
            ++receivedAfterRemoval;
    }
};

// Takes its first message and removes itself while being posted to.
class CSelfRemovingListener : public IMessageTarget {
public:
    explicit CSelfRemovingListener(CTagsmithDoc& doc) : m_doc(doc) {}
    int received = 0;

    void Post(const PostedMessage&) override
    {
        ++received;
        // Removal is asked for from inside the post, on the posting thread. If RemoveListener
        // waited here for the running post to end, it would wait for itself and never return.
        m_doc.RemoveListener(this);
    }

private:
    CTagsmithDoc& m_doc;
};

} // namespace

TEST(TagsmithDoc, LoadPostsDoneBeforeTheFinalStateAndGroupsTheResults)
{
    // Declared before the doc, so it is destroyed after it: the controller can still post to its
    // listeners while its destructor ends a job.
    CMessageQueue queue;
    CScriptedDoc doc;
    doc.AddListener(&queue);
    doc.AddListener(&queue); // a listener is registered once
    EXPECT_EQ(doc.GetDocumentTitle(), L"Untitled");

    // Runs as the body of the load job. Of its three progress calls two become messages: 10 is
    // posted, the second 10 is dropped although its step text differs, and 140 is posted as 100.
    doc.load = [&doc](std::vector<TagOccurrence>& results) {
        doc.OnProgress("Building page tree", 10);
        doc.OnProgress("Search text", 10); // unchanged: no message
        doc.OnProgress("Search hyperlinks", 140);
        results = {{L"Name$John", "F1", TagOccurrenceKind::PageText},
                   {L"Site", "", TagOccurrenceKind::LinkAnnotation},
                   {L"Name$John", "F2", TagOccurrenceKind::PlainTextUrl}};
        return true;
    };
    doc.StartLoad(L"/books/a.pdf");
    // Had the second AddListener registered the queue again, the messages would appear twice here.
    EXPECT_EQ(Describe(CollectJob(queue)), "state progress(10) progress(100) done(0,0) state ");
    EXPECT_TRUE(NoMessageFor(queue, 20ms));
    EXPECT_EQ(doc.GetState(), JobState::Loaded);
    EXPECT_TRUE(doc.IsIdleForInput());
    EXPECT_EQ(doc.GetErrorText(), L"");

    std::vector<TagField> fields;
    EXPECT_TRUE(doc.GetFields(fields));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, L"Name");
    EXPECT_EQ(fields[0].defaultValue, L"John");
    // Both occurrences of Name$John fall into one field. Its font comes from the later one, F2,
    // while the kinds of both are kept.
    EXPECT_EQ(fields[0].fontName, L"F2");
    EXPECT_TRUE(fields[0].inText && fields[0].inPlainTextUrl && !fields[0].inLinkAnnotation);
    EXPECT_EQ(fields[1].name, L"Site");

    // Ready takes no message; a second load replaces the fields.
    doc.SetReady();
    EXPECT_EQ(doc.GetState(), JobState::Ready);
    EXPECT_TRUE(NoMessageFor(queue, 20ms));
    LoadResults(doc, queue, {});
    // GetFields is true above, where a tag carries the default John, and false for the empty load.
    // It also clears the two fields still in the vector from the first call.
    EXPECT_FALSE(doc.GetFields(fields));
    EXPECT_TRUE(fields.empty());
}

TEST(TagsmithDoc, FailedLoadsAreLoggedAndShownAsTheFixedMessage)
{
    struct Case {
        // A callable rather than an exception object, because the cases throw unrelated types, one
        // of them a plain int that no handler for std::exception would catch.
        std::function<void()> thrower;
        std::string logged;
        std::wstring shown;
    };
    const Case cases[] = {
        {[] { throw PdfExcpt("CPdfXRef::Fetch", "Broken cross-reference table"); },
         "CPdfXRef::Fetch: Broken cross-reference table", LoadText(133)},
        {[] { throw std::runtime_error("out of luck"); }, "out of luck", LoadText(133)},
        {[] { throw 42; }, "Internal application error.", LoadText(133)},
        {[] { throw std::runtime_error(""); }, "Unknown error.", LoadText(133)},
        // A file that cannot be read says why, in the window and in the log.
        {[] { throw PdfFileExcpt("CPdfFile::Open", "Can't open file", "/books/100% bad.pdf", EACCES); },
         "CPdfFile::Open: Can't open file\n/books/100% bad.pdf: Permission denied",
         L"/books/100% bad.pdf: Permission denied\n" + LoadText(133)},
    };
    for (const Case& c : cases) {
        CMessageQueue queue;
        CScriptedDoc doc;
        doc.AddListener(&queue);
        doc.load = [&c](std::vector<TagOccurrence>&) -> bool {
            c.thrower();
            // Not reached, since the throwers in the table all throw; it only gives the lambda its
            // bool result.
            return true;
        };
        const std::size_t logSize = ReadLog().size();
        doc.StartLoad(L"/books/100% bad.pdf");
        // The job fails without a progress message. The exception is caught on the worker and
        // becomes outcome 1; left uncaught on a thread, it would end the program.
        EXPECT_EQ(Describe(CollectJob(queue)), "state done(0,1) state ");
        EXPECT_EQ(doc.GetState(), JobState::Idle);
        EXPECT_EQ(doc.GetErrorText(), c.shown);

        const std::string log = ReadLog();
        ASSERT_GT(log.size(), logSize) << CErrorLog::DefaultPath();
        const std::string entry = log.substr(logSize);
        // The first line of the entry is cut off and not compared. After it come the document's
        // path, with its percent sign unchanged, the logged text and an empty line.
        EXPECT_EQ(entry.substr(entry.find('\n') + 1), "/books/100% bad.pdf\n" + c.logged + "\n\n");
    }
}

TEST(TagsmithDoc, DestroyingTheControllerCancelsAndJoinsItsWorker)
{
    CMessageQueue queue;
    CManualResetEvent started;
    std::atomic<bool> sawCancel{false}, finished{false};
    auto doc = std::make_unique<CScriptedDoc>();
    doc->AddListener(&queue);
    // The script needs a raw pointer: doc.reset() clears the unique_ptr before it deletes the
    // object, so going through doc during the destruction would dereference null.
    CTagsmithDoc* base = doc.get();
    doc->load = [base, &started, &sawCancel, &finished](std::vector<TagOccurrence>&) {
        started.Set();
        // As the library does: report progress until told to stop.
        for (int i = 0; i < 10000; ++i) {
            // The qualified name bypasses virtual dispatch, so the same function is called however
            // far the object's destruction has come.
            if (!base->CTagsmithDoc::OnProgress("Expanding object streams", 50)) {
                sawCancel = true;
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        // Set last, so that finding it true right after doc.reset() shows that the destructor
        // waited for the script to end.
        finished = true;
        // The script reports success, yet the job ends as done(0,2): a cancel outweighs the result
        // the script returns.
        return true;
    };
    doc->StartLoad(L"/books/a.pdf");
    // Destroying the doc before the worker has entered the script would not test the cancelling of
    // a running job.
    ASSERT_TRUE(started.WaitFor(10s));
    doc.reset();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(sawCancel);

    std::vector<PostedMessage> messages = CollectJob(queue);
    ASSERT_GE(messages.size(), 3u);
    // Only the last two messages are fixed. Whether a progress message comes before them depends
    // on how soon the cancel lands after the script has started.
    EXPECT_EQ(Describe({messages.end() - 2, messages.end()}), "done(0,2) state ");
}

TEST(TagsmithDoc, BrandRunsOnlyWhenReadyAndIgnoresLoadsMeanwhile)
{
    CMessageQueue queue;
    CScriptedDoc doc;
    doc.AddListener(&queue);
    LoadResults(doc, queue, {{L"Name", "F1", TagOccurrenceKind::PageText}});

    doc.StartBrand(L"/books/out.pdf", {L"Jane"}); // still Loaded: ignored
    EXPECT_TRUE(NoMessageFor(queue, 20ms));
    EXPECT_EQ(doc.GetState(), JobState::Loaded);

    // Holds the worker inside the brand, so the Branding state can be looked at for as long as
    // needed without racing the end of the job.
    CManualResetEvent gate;
    doc.brand = [&gate] {
        gate.Wait();
        return true;
    };
    doc.SetReady();
    doc.StartBrand(L"/books/out.pdf", {L"Jane"});
    PostedMessage message;
    // Takes the job's opening state message off the queue, which is why the CollectJob after the
    // gate opens yields only the done and the final state.
    ASSERT_TRUE(queue.GetFor(message, 10s));
    EXPECT_EQ(message.message, WM_JOB_STATE);
    EXPECT_EQ(doc.GetState(), JobState::Branding);
    EXPECT_FALSE(doc.IsIdleForInput());

    // A load asked for during a brand is dropped, not put off: it posts nothing, and the brand
    // that follows ends at Idle.
    doc.StartLoad(L"/books/other.pdf");
    EXPECT_TRUE(NoMessageFor(queue, 50ms));
    EXPECT_EQ(doc.GetState(), JobState::Branding);

    gate.Set();
    EXPECT_EQ(Describe(CollectJob(queue)), "done(1,0) state ");
    EXPECT_EQ(doc.GetState(), JobState::Idle);
}

TEST(TagsmithDoc, CancelledOrFailedBrandGoesBackToReady)
{
    CMessageQueue queue;
    CScriptedDoc doc;
    doc.AddListener(&queue);
    LoadResults(doc, queue, {{L"Name", "F1", TagOccurrenceKind::PageText}});

    CManualResetEvent started;
    CTagsmithDoc* base = &doc;
    doc.brand = [base, &started] {
        started.Set();
        // OnProgress returns false once a cancel is asked for; that return value is how a running
        // job learns of it.
        while (base->OnProgress("Saving document", 20))
            std::this_thread::sleep_for(1ms);
        return false;
    };
    doc.SetReady();
    doc.StartBrand(L"/books/out.pdf", {L"Jane"});
    ASSERT_TRUE(started.WaitFor(10s));
    doc.Cancel();
    std::vector<PostedMessage> messages = CollectJob(queue);
    EXPECT_EQ(Describe({messages.end() - 2, messages.end()}), "done(1,2) state ");
    // Unlike a failed load, a cancelled brand does not drop the document: it returns to Ready,
    // from where the brand below starts without another SetReady. A cancel is no error, so the
    // error text stays empty.
    EXPECT_EQ(doc.GetState(), JobState::Ready);
    EXPECT_EQ(doc.GetErrorText(), L"");

    // A new job starts uncancelled.
    doc.brand = []() -> bool { throw PdfExcpt("CPdfDocument::Save()", "Cannot open output file"); };
    doc.StartBrand(L"/books/out.pdf", {L"Jane"});
    EXPECT_EQ(Describe(CollectJob(queue)), "state done(1,1) state ");
    EXPECT_EQ(doc.GetState(), JobState::Ready);
    EXPECT_EQ(doc.GetErrorText(), LoadText(134));
}

TEST(TagsmithDoc, WaitWhileStateReturnsOnceARealJobEnds)
{
    ScopedTempDir dir;
    const std::string input =
        WriteLinkedPage(dir.File("book.pdf"), "BT /F1 12 Tf 72 700 Td (By -8-Name-8-) Tj ET", "[]", {});
    const std::string output = dir.File("out.pdf");
    CMessageQueue queue; // a listener is posted to while the caller waits
    CTagsmithDoc doc;
    doc.AddListener(&queue);

    doc.StartLoad(WideFromUtf8(input));
    // False means the state left Loading before the timeout. This relies on StartLoad having set
    // Loading by the time it returns; otherwise the wait would end at once and the check for
    // Loaded would fail.
    EXPECT_FALSE(doc.WaitWhileState(JobState::Loading, 60s));
    ASSERT_EQ(doc.GetState(), JobState::Loaded) << WideToUtf8(doc.GetErrorText());
    std::vector<TagField> fields;
    doc.GetFields(fields);
    ASSERT_EQ(fields.size(), 1u);

    doc.SetReady();
    doc.StartBrand(WideFromUtf8(output), {L"Ada"});
    EXPECT_FALSE(doc.WaitWhileState(JobState::Branding, 60s));
    EXPECT_EQ(doc.GetState(), JobState::Idle) << WideToUtf8(doc.GetErrorText());
    // The saved file is read back as text, since the Idle state alone would not show that the
    // value replaced the tag.
    EXPECT_NE(PdfToText(output).find("By Ada"), std::string::npos);
}

// Cancelled while it replaced, a brand leaves the text as it was and the
// search results gone with the replacement: the next brand finds them again
// and brands the file.
TEST(TagsmithDoc, ABrandCancelledWhileReplacingBrandsTheFileWhenStartedAgain)
{
    class CancelWhileReplacing : public CTagsmithDoc {
    public:
        bool OnProgress(const char* stepText, int percent) override
        {
            // The text must match the step name reported during the replacement exactly. Should
            // that name change, nothing is cancelled, the brand runs to its end and the check for
            // Ready fails.
            if (armed && std::string(stepText) == "Applying replacements in text streams") {
                // Disarmed before cancelling, so that the second brand passes through the same
                // step undisturbed.
                armed = false;
                Cancel();
            }
            // The base is called after Cancel, so this very call can already tell the job to stop.
            return CTagsmithDoc::OnProgress(stepText, percent);
        }
        std::atomic<bool> armed{false};
    };
    ScopedTempDir dir;
    const std::string input =
        WriteLinkedPage(dir.File("book.pdf"), "BT /F1 12 Tf 72 700 Td (By -8-Name-8-) Tj ET", "[]", {});
    const std::string output = dir.File("out.pdf");
    CancelWhileReplacing doc;
    doc.StartLoad(WideFromUtf8(input));
    EXPECT_FALSE(doc.WaitWhileState(JobState::Loading, 60s));
    ASSERT_EQ(doc.GetState(), JobState::Loaded) << WideToUtf8(doc.GetErrorText());

    doc.armed = true;
    doc.SetReady();
    doc.StartBrand(WideFromUtf8(output), {L"Ada"});
    EXPECT_FALSE(doc.WaitWhileState(JobState::Branding, 60s));
    ASSERT_EQ(doc.GetState(), JobState::Ready);
    EXPECT_FALSE(doc.armed.load());
    EXPECT_FALSE(std::filesystem::exists(output));
    std::vector<TagField> fields;
    doc.GetFields(fields);
    // The field is still listed after the cancelled replacement, so the next brand can match its
    // value to the tag.
    ASSERT_EQ(fields.size(), 1u);

    // The cancelled job left the state at Ready, so no SetReady is needed in between.
    doc.StartBrand(WideFromUtf8(output), {L"Ada"});
    EXPECT_FALSE(doc.WaitWhileState(JobState::Branding, 60s));
    EXPECT_EQ(doc.GetState(), JobState::Idle) << WideToUtf8(doc.GetErrorText());
    EXPECT_NE(PdfToText(output).find("By Ada"), std::string::npos) << PdfToText(output);
}

TEST(TagsmithDoc, WaitWhileStateTellsWhetherTheStateStayed)
{
    CTagsmithDoc doc;
    EXPECT_TRUE(doc.WaitWhileState(JobState::Idle, 1ms));     // nothing changes it: the timeout passes
    EXPECT_FALSE(doc.WaitWhileState(JobState::Loading, 60s)); // already different: no wait
    EXPECT_EQ(doc.GetState(), JobState::Idle);
}

// With the tags in the text left alone, a tag inside an address written in
// the text is still replaced there, and only there.
TEST(TagsmithDoc, TagsInWrittenAddressesAreBrandedWithTextTagsLeftAlone)
{
    ScopedTempDir dir;
    // Name occurs twice, once as plain text and once inside the address; Other occurs in plain
    // text alone. The two kinds must end up treated differently within a single string.
    const std::string input = WriteLinkedPage(
        dir.File("book.pdf"),
        "BT /F1 12 Tf 72 700 Td (By -8-Name-8- at www.example.com/?ref=-8-Name-8- and -8-Other-8-) Tj ET",
        "[]", {});
    const std::string output = dir.File("out.pdf");
    CMessageQueue queue;
    CTagsmithDoc doc;
    doc.AddListener(&queue);
    doc.ProcessAllTags = false;
    doc.StartLoad(WideFromUtf8(input));
    EXPECT_FALSE(doc.WaitWhileState(JobState::Loading, 60s));
    ASSERT_EQ(doc.GetState(), JobState::Loaded) << WideToUtf8(doc.GetErrorText());
    std::vector<TagField> fields;
    doc.GetFields(fields);
    // Leaving text tags alone does not hide them: Other still has a field and takes up a place in
    // the list of values.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_TRUE(fields[0].inText && fields[0].inPlainTextUrl);
    EXPECT_TRUE(fields[1].inText && !fields[1].inPlainTextUrl);

    doc.SetReady();
    // Values go by field order, so Bob belongs to Other. No occurrence of Other lies in an
    // address, so Bob appears nowhere in the output.
    doc.StartBrand(WideFromUtf8(output), {L"Ada", L"Bob"});
    EXPECT_FALSE(doc.WaitWhileState(JobState::Branding, 60s));
    EXPECT_EQ(doc.GetState(), JobState::Idle) << WideToUtf8(doc.GetErrorText());
    EXPECT_NE(PdfToText(output).find("By -8-Name-8- at www.example.com/?ref=Ada and -8-Other-8-"),
              std::string::npos)
        << PdfToText(output);
}

// How a window closes: hide, cancel and wait, stop listening, quit.
TEST(TagsmithDoc, CancelAndWaitStopsALoadUnderWayAndANewJobStillRuns)
{
    ScopedTempDir dir;
    // 8000 pages of 20 lines with two tags each make 320,000 tags, enough for the load to be still
    // running when the cancel comes.
    const std::string large = WriteLargeBook(dir.File("large.pdf"), 8000);
    const std::string small =
        WriteLinkedPage(dir.File("small.pdf"), "BT /F1 12 Tf 72 700 Td (By -8-Name-8-) Tj ET", "[]", {});
    CMessageQueue queue;
    CTagsmithDoc doc;
    doc.AddListener(&queue);

    doc.StartLoad(WideFromUtf8(large));
    PostedMessage message;
    // Waiting for the first progress message makes sure that the cancel meets a load at work, not
    // one that has yet to begin.
    do {
        ASSERT_TRUE(queue.GetFor(message, 60s));
    } while (message.message != WM_JOB_PROGRESS);
    doc.CancelAndWait();
    EXPECT_EQ(doc.GetState(), JobState::Idle);
    EXPECT_TRUE(doc.IsIdleForInput());
    // The load stopped where it was rather than running to its end, and
    // nothing follows its final state: no job runs.
    const std::vector<PostedMessage> messages = CollectJob(queue);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(Describe({messages.end() - 2, messages.end()}), "done(0,2) state ");
    EXPECT_TRUE(NoMessageFor(queue, 50ms));
    doc.CancelAndWait(); // with no job: returns at once
    EXPECT_EQ(doc.GetState(), JobState::Idle);

    // The cancel of the last job does not reach the next one.
    doc.StartLoad(WideFromUtf8(small));
    EXPECT_FALSE(doc.WaitWhileState(JobState::Loading, 60s));
    EXPECT_EQ(doc.GetState(), JobState::Loaded) << WideToUtf8(doc.GetErrorText());
    // The progress messages vary, so only the first entry is compared, "state " being six
    // characters long. Collecting the job also empties the queue, on which the check after
    // RemoveListener depends.
    EXPECT_EQ(Describe(CollectJob(queue)).substr(0, 6), "state ");

    doc.RemoveListener(&queue);
    // The job runs as before, but with the queue no longer listening it leaves no trace there.
    doc.StartLoad(WideFromUtf8(small));
    EXPECT_FALSE(doc.WaitWhileState(JobState::Loading, 60s));
    EXPECT_TRUE(NoMessageFor(queue, 20ms));
}

TEST(TagsmithDoc, ARemovedListenerReceivesNothingMore)
{
    CScriptedDoc doc;
    CSelfRemovingListener selfRemoving(doc);
    CSlowListener removed;
    CMessageQueue kept;
    // The order of registration matters: the listener that removes itself stands between two
    // others, so the list changes in the middle of a round of posts and kept must still get its
    // turn.
    doc.AddListener(&removed);
    doc.AddListener(&selfRemoving);
    doc.AddListener(&kept);

    CManualResetEvent stop;
    CTagsmithDoc* base = &doc;
    doc.load = [base, &stop](std::vector<TagOccurrence>&) {
        // A new percent each time: every call posts.
        for (int i = 0; !stop.IsSet(); ++i)
            base->OnProgress("Search text", i % 101);
        return true;
    };
    doc.StartLoad(L"/books/a.pdf");
    // Twenty posts show that the worker is in full flow before the removal; the 10000 rounds limit
    // the wait.
    for (int i = 0; i < 10000 && removed.received < 20; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_GE(removed.received, 20);
    // Removed while the worker posts as fast as it can.
    doc.RemoveListener(&removed);
    // Set only once RemoveListener has returned. From then on a Post that is still running or
    // newly begun counts as too late, so removal from another thread has to wait for a post in
    // progress.
    removed.removed = true;
    // Gives the worker time for many more posts, in which a listener wrongly kept would show
    // itself.
    std::this_thread::sleep_for(20ms);
    stop.Set();

    const std::vector<PostedMessage> messages = CollectJob(kept);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(Describe({messages.begin(), messages.begin() + 1}), "state ");
    EXPECT_EQ(Describe({messages.end() - 2, messages.end()}), "done(0,0) state ");
    EXPECT_EQ(removed.receivedAfterRemoval, 0);
    // The listener that removed itself in its first Post got that one only;
    // the one after it in the list still got that message (kept's first
    // "state").
    EXPECT_EQ(selfRemoving.received, 1);
}

// The font job leaves the state at Loaded: what tells that it runs is
// IsIdleForInput, and a state message at its start makes the listeners look.
TEST(TagsmithDoc, FontJobStaysLoadedButBusyAndRegroupsTheFields)
{
    CMessageQueue queue;
    CScriptedDoc doc;
    doc.AddListener(&queue);
    LoadResults(doc, queue, {{L"Name", "ABCDEF+Arial", TagOccurrenceKind::PageText}});

    CManualResetEvent gate;
    // Stands in for the font job's body: it is handed the search results and replaces them. Here
    // the tag's font changes and a second tag appears, so the fields must be grouped anew.
    doc.fonts = [&gate](std::vector<TagOccurrence>& results) {
        gate.Wait();
        results = {{L"Name", "GHIJKL+DejaVuSerif", TagOccurrenceKind::PageText},
                   {L"Site", "", TagOccurrenceKind::LinkAnnotation}};
        return true;
    };
    doc.StartFontReplacement(L"/fonts/DejaVuSerif.ttf", L"ABCDEF+Arial", false);
    PostedMessage message;
    ASSERT_TRUE(queue.GetFor(message, 10s));
    EXPECT_EQ(message.message, WM_JOB_STATE);
    EXPECT_EQ(doc.GetState(), JobState::Loaded);
    EXPECT_FALSE(doc.IsIdleForInput());
    // True means still busy when the time ran out. WaitWhileState could not tell, as the state is
    // Loaded before, during and after the job.
    EXPECT_TRUE(doc.WaitWhileBusy(1ms));

    // Nothing else starts meanwhile, a second font job included.
    doc.StartLoad(L"/books/other.pdf");
    doc.StartFontReplacement(L"/fonts/Other.ttf", L"ABCDEF+Arial", false);
    // Refused like the other calls: had it taken effect, the state after the job would be Ready
    // and not Loaded.
    doc.SetReady();
    doc.StartBrand(L"/books/out.pdf", {L"Jane"});
    EXPECT_TRUE(NoMessageFor(queue, 50ms));

    gate.Set();
    EXPECT_FALSE(doc.WaitWhileBusy(10s));
    EXPECT_EQ(Describe(CollectJob(queue)), "done(2,0) state ");
    EXPECT_EQ(doc.GetState(), JobState::Loaded);
    EXPECT_TRUE(doc.IsIdleForInput());
    std::vector<TagField> fields;
    doc.GetFields(fields);
    ASSERT_EQ(fields.size(), 2u);
    // The new font name shows that the fields were rebuilt from the results the job left, not kept
    // from the load.
    EXPECT_EQ(fields[0].fontName, L"GHIJKL+DejaVuSerif");
    EXPECT_TRUE(fields[1].inLinkAnnotation);
}

TEST(TagsmithDoc, FailedOrCancelledFontJobEndsIdle)
{
    struct Case {
        const char* what;
        std::function<bool(std::vector<TagOccurrence>&)> script;
        std::string outcome;
        std::wstring errorText;
        std::string logged; // "" when nothing may be logged
    };
    const Case cases[] = {
        {"a font that cannot be used",
         [](std::vector<TagOccurrence>&) -> bool {
             throw PdfExcpt("ConvertTrueType()", "Not a TrueType or OpenType font");
         },
         "state done(2,1) state ", LoadText(134), "ConvertTrueType(): Not a TrueType or OpenType font"},
        {"cancelled", [](std::vector<TagOccurrence>&) { return false; }, "state done(2,2) state ", L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMessageQueue queue;
        CScriptedDoc doc;
        doc.AddListener(&queue);
        LoadResults(doc, queue, {{L"Name", "F1", TagOccurrenceKind::PageText}});
        doc.fonts = c.script;
        const std::size_t logSize = ReadLog().size();
        doc.StartFontReplacement(L"/fonts/x.ttf", L"F1", true);
        EXPECT_EQ(Describe(CollectJob(queue)), c.outcome);
        // Failure and cancel both end at Idle, where a brand would return to Ready: after a font
        // job that did not finish, the document has to be loaded again.
        EXPECT_EQ(doc.GetState(), JobState::Idle);
        EXPECT_TRUE(doc.IsIdleForInput());
        EXPECT_EQ(doc.GetErrorText(), c.errorText);
        // When nothing was logged, logSize equals the log's length; substr accepts that position
        // and gives an empty string.
        const std::string entry = ReadLog().substr(logSize);
        if (c.logged.empty())
            EXPECT_EQ(entry, "");
        else
            EXPECT_EQ(entry.substr(entry.find('\n') + 1), "/books/a.pdf\n" + c.logged + "\n\n");
    }
}

// The real job on a real file, with fonts that are none: the job fails as a
// save fails, and no metrics file is left.
TEST(TagsmithDoc, FontJobFailsOnFilesThatAreNoFontsAndLeavesNoMetrics)
{
    ScopedTempDir dir;
    const std::string input =
        WriteLinkedPage(dir.File("book.pdf"), "BT /F1 12 Tf 72 700 Td (By -8-Name-8-) Tj ET", "[]", {});
    const std::string inputBefore = ReadFileBytes(input);
    // The fonts get a folder of their own, so that the listing at the end shows these files and
    // whatever a job left beside them, without the book.
    std::filesystem::create_directories(dir.File("fonts"));
    WriteFileBytes(dir.File("fonts/empty.ttf"), "");
    WriteFileBytes(dir.File("fonts/notes.ttf"), "This is a text file, not a font.\n");
    for (const char* font : {"empty.ttf", "notes.ttf", "missing.ttf", ""}) {
        SCOPED_TRACE(font);
        // A new controller for each font, since the failed job ends at Idle and no further font
        // job could be tried on it.
        CTagsmithDoc doc;
        doc.StartLoad(WideFromUtf8(input));
        EXPECT_FALSE(doc.WaitWhileState(JobState::Loading, 60s));
        ASSERT_EQ(doc.GetState(), JobState::Loaded) << WideToUtf8(doc.GetErrorText());
        // An empty name stays an empty path; joined to the folder it would name the folder itself.
        const std::string path = *font == '\0' ? std::string() : dir.File("fonts/") + font;
        doc.StartFontReplacement(WideFromUtf8(path), CFontChoice::Any(), false);
        EXPECT_FALSE(doc.WaitWhileBusy(60s));
        EXPECT_EQ(doc.GetState(), JobState::Idle);
        // Only the missing file brings a system reason to put before the fixed message. The empty
        // file, the text file and the empty path give the fixed message alone.
        const std::wstring reason =
            std::string(font) == "missing.ttf" ? WideFromUtf8(path) + L": No such file or directory\n" : L"";
        EXPECT_EQ(doc.GetErrorText(), reason + LoadText(134));
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("fonts")))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"empty.ttf", "notes.ttf"}));
    EXPECT_EQ(ReadFileBytes(input), inputBefore);
}

TEST(TagsmithDoc, FontJobKeepsOrDeletesTheMetricsAsAsked)
{
    ScopedTempDir dir;
    const std::string input =
        WriteLinkedPage(dir.File("book.pdf"), "BT /F1 12 Tf 72 700 Td (By -8-Name-8-) Tj ET", "[]", {});
    const std::string font = dir.File("Sans.ttf");
    // The metrics file is written beside the font, Sans.afm next to Sans.ttf, so the job works on
    // a copy in the temporary folder and not in the system's font folder.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
    CTagsmithDoc doc;
    doc.StartLoad(WideFromUtf8(input));
    EXPECT_FALSE(doc.WaitWhileState(JobState::Loading, 60s));
    ASSERT_EQ(doc.GetState(), JobState::Loaded) << WideToUtf8(doc.GetErrorText());

    // The order counts: the first pass leaves Sans.afm in place, so the second starts with the
    // file there and must end without it.
    for (const bool deleteMetrics : {false, true}) {
        SCOPED_TRACE(deleteMetrics);
        std::vector<TagField> fields;
        doc.GetFields(fields);
        ASSERT_EQ(fields.size(), 1u);
        doc.StartFontReplacement(WideFromUtf8(font), fields[0].fontName, deleteMetrics);
        EXPECT_FALSE(doc.WaitWhileBusy(60s));
        ASSERT_EQ(doc.GetState(), JobState::Loaded) << WideToUtf8(doc.GetErrorText());
        // The tags are shown in their font until the values are put in.
        doc.GetFields(fields);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].fontName, L"Helvetica");
        EXPECT_EQ(std::filesystem::exists(dir.File("Sans.afm")), !deleteMetrics);
    }
}

// A character a tag's font lacks is drawn in the user's replacement font when
// a font job set one for this document, else in an installed font.
TEST(TagsmithDoc, FallbackFontIsTheFontJobsFileUntilTheNextLoad)
{
    CMessageQueue queue;
    CScriptedDoc doc;
    doc.AddListener(&queue);
    std::string chosen;
    // Records the file that the chooser names for a plain style, neither serif nor bold, italic or
    // fixed pitch.
    doc.seeFallbackChooser = [&chosen](const FallbackFontChooser& choose) { chosen = choose({}); };
    auto brandAndSee = [&] {
        // Overwritten before each brand, so that a brand which never reaches the chooser cannot
        // pass with the answer of the one before.
        chosen = "(not asked)";
        doc.SetReady();
        doc.StartBrand(L"/books/out.pdf", {L"Zoë"});
        CollectJob(queue);
        EXPECT_EQ(doc.GetState(), JobState::Idle);
        return chosen;
    };

    LoadResults(doc, queue, {{L"Name", "F1", TagOccurrenceKind::PageText}});
    const std::string system = brandAndSee();
    EXPECT_EQ(system, SystemFonts::FindFallbackFont({}));
    EXPECT_TRUE(SystemFonts::IsTrueTypeFile(system)) << system;

    LoadResults(doc, queue, {{L"Name", "F1", TagOccurrenceKind::PageText}});
    doc.StartFontReplacement(L"/fonts/Mine.ttf", L"F1", false);
    CollectJob(queue);
    ASSERT_EQ(doc.GetState(), JobState::Loaded);
    EXPECT_EQ(brandAndSee(), "/fonts/Mine.ttf");

    // A new document forgets it.
    LoadResults(doc, queue, {{L"Name", "F1", TagOccurrenceKind::PageText}});
    // The font set for the previous document would show here as /fonts/Mine.ttf if the load did
    // not drop it.
    EXPECT_EQ(brandAndSee(), system);
}

TEST(TagsmithDoc, FallbackUsesOfASavedBrandAreKeptAndLogged)
{
    CMessageQueue queue;
    CScriptedDoc doc;
    doc.AddListener(&queue);
    // The first entry has a character drawn in another font, the second has characters that no
    // font could supply. They stay set for the cancelled brand too, which must not pass them on.
    doc.fallbackUses = {{L"Your Name$Ann", L"ë", "DejaVu Sans", L""}, {L"City", L"", "", L"北京"}};

    // Cancelled: nothing saved, nothing to tell.
    LoadResults(doc, queue, {{L"Your Name$Ann", "F1", TagOccurrenceKind::PageText}});
    doc.brand = [] { return false; };
    std::size_t logSize = ReadLog().size();
    doc.SetReady();
    doc.StartBrand(L"/books/out.pdf", {L"Zoë"});
    EXPECT_EQ(Describe(CollectJob(queue)), "state done(1,2) state ");
    EXPECT_TRUE(doc.GetFallbackUses().empty());
    EXPECT_EQ(ReadLog().size(), logSize);

    doc.brand = [] { return true; };
    doc.SetReady();
    doc.StartBrand(L"/books/out.pdf", {L"Zoë"});
    EXPECT_EQ(Describe(CollectJob(queue)), "state done(1,0) state ");
    const std::vector<FallbackUse> uses = doc.GetFallbackUses();
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].fallbackCharacters, L"ë");
    EXPECT_EQ(uses[1].missingCharacters, L"北京");
    EXPECT_EQ(doc.GetOutputPath(), L"/books/out.pdf");
    const std::string entry = ReadLog().substr(logSize);
    // The log names the field without its default, so "Your Name$Ann" becomes "Your Name". The
    // entry is headed by the path of the loaded document, not of the output.
    EXPECT_EQ(entry.substr(entry.find('\n') + 1),
              "/books/a.pdf\n"
              "Field \"Your Name\": the tag's font lacks \"ë\"; drawn in DejaVu Sans instead.\n"
              "Field \"City\": no font has \"北京\"; left out.\n\n");

    // The next brand starts with none.
    doc.fallbackUses.clear();
    LoadResults(doc, queue, {{L"Your Name$Ann", "F1", TagOccurrenceKind::PageText}});
    doc.SetReady();
    doc.StartBrand(L"/books/out.pdf", {L"Zoe"});
    CollectJob(queue);
    EXPECT_TRUE(doc.GetFallbackUses().empty());
}
