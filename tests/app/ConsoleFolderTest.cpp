// Folder walks of the console front end on real files: -f brands the PDFs
// of one folder in place, -fs those of every sub-folder too; a file that is
// no PDF fails, is left alone, and the walk goes on. Several files are
// branded at once, and the console prints what one at a time prints.

#include "ConsoleTestSupport.h"
#include "app/CmdLineTagsmith.h"
#include "app/platform/FolderEnum.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The values for every tag of GhostscriptEbook.
const std::vector<std::wstring> kEbookPairs = {
    L"-tag", L"Your Name", L"-new", L"Ada Lovelace", L"-tag", L"Website", L"-new", L"ada.example.org",
    L"-tag", L"Product",   L"-new", L"Brew Kit",     L"-tag", L"Code",    L"-new", L"K-42",
    L"-tag", L"AffId",     L"-new", L"ada7"};

// The e-book is made once per test; the tree holds copies of it:
//   a.pdf, notes.txt (no PDF), sub/b.pdf, sub/deeper/c.pdf
class ConsoleFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_book = GhostscriptEbook(m_makers.Path());
        ASSERT_FALSE(m_book.empty()) << "Ghostscript failed";
        MakeTree();
    }

    void MakeTree() const
    {
        namespace fs = std::filesystem;
        fs::remove_all(Root());
        fs::create_directories(Root() + "/sub/deeper");
        for (const char* name : {"/a.pdf", "/sub/b.pdf", "/sub/deeper/c.pdf"})
            fs::copy_file(m_book, Root() + name);
        WriteFileBytes(Root() + "/notes.txt", "Shopping list: malt, hops, yeast.\n");
    }

    std::string Root() const { return m_tree.Path() + "/books"; }

    ConsoleRun Brand(const std::vector<std::wstring>& options) const
    {
        std::vector<std::wstring> args = options;
        args.insert(args.end(), kEbookPairs.begin(), kEbookPairs.end());
        return RunConsole(args);
    }

    // A file of the tree is branded: it passes qpdf --check and shows the
    // values instead of the tags.
    static void ExpectBranded(const std::string& file)
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(QpdfCheckProblems(file), "");
        const std::string text = PdfToText(file);
        for (const char* value : {"Author: Ada Lovelace here", "Site: ada.example.org",
                                  "Brew Kit and K-42 end", "Page two: Ada Lovelace."})
            EXPECT_NE(text.find(value), std::string::npos) << text;
        EXPECT_TRUE(FreeOfDelimiters(text)) << text;
        EXPECT_EQ(QpdfLinkTargets(file), std::vector<std::string>{"http://example.com/?a=ada7"});
    }

    ScopedTempDir m_makers;
    ScopedTempDir m_tree;
    std::string m_book;
    ScopedErrorLogFile m_log;
};

} // namespace

TEST_F(ConsoleFolderTest, WalksBrandThePdfFilesInPlaceAndGoOnPastOtherFiles)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> options; // ROOT stands for the folder
        bool withNotes;
        std::vector<std::string> branded;
        int exitStatus;
    };
    const Case cases[] = {
        {"-f: this folder only", {L"-f", L"ROOT"}, true, {"a.pdf"}, 255},
        {"-f with a trailing slash, no other file", {L"-f", L"ROOT/"}, false, {"a.pdf"}, 0},
        {"-fs: every sub-folder too",
         {L"-fs", L"ROOT"},
         true,
         {"a.pdf", "sub/b.pdf", "sub/deeper/c.pdf"},
         255},
        {"-fs without the text file",
         {L"-fs", L"ROOT"},
         false,
         {"a.pdf", "sub/b.pdf", "sub/deeper/c.pdf"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTree();
        if (!c.withNotes)
            std::filesystem::remove(Root() + "/notes.txt");
        const auto before = FolderContents(Root());
        std::vector<std::wstring> options;
        for (const std::wstring& option : c.options)
            options.push_back(option.starts_with(L"ROOT") ? Wide(Root()) + option.substr(4) : option);

        const ConsoleRun run = Brand(options);

        EXPECT_EQ(run.exitStatus, c.exitStatus) << WideToUtf8(run.output);
        const auto after = FolderContents(Root());
        EXPECT_EQ(Names(after), Names(before)); // nothing added, nothing lost
        for (const auto& [name, bytes] : before) {
            const bool shouldChange = std::find(c.branded.begin(), c.branded.end(), name) != c.branded.end();
            EXPECT_EQ(after.at(name) != bytes, shouldChange) << name;
            if (shouldChange)
                ExpectBranded(Root() + "/" + name);
        }
        if (c.withNotes) {
            const std::wstring notes = L"Loading " + Wide(Root()) + L"/notes.txt please wait.";
            EXPECT_TRUE(Contains(run.output, notes + L"\n" + LoadText(133) + L"\n"))
                << WideToUtf8(run.output);
        }
        EXPECT_FALSE(Contains(run.output, L"Press ENTER")) << WideToUtf8(run.output);
        std::filesystem::remove_all(Root());
    }
}

TEST_F(ConsoleFolderTest, FolderWinsOverTheFileOption)
{
    const std::string single = m_makers.File("single.pdf");
    std::filesystem::copy_file(m_book, single);
    const std::string singleBefore = ReadFileBytes(single);

    const ConsoleRun run = Brand({L"-pdf", Wide(single), L"-f", Wide(Root() + "/sub/deeper")});

    EXPECT_EQ(run.exitStatus, 0) << WideToUtf8(run.output);
    ExpectBranded(Root() + "/sub/deeper/c.pdf");
    EXPECT_EQ(ReadFileBytes(single), singleBefore);
    EXPECT_FALSE(Contains(run.output, Wide(single))) << WideToUtf8(run.output);
}

TEST_F(ConsoleFolderTest, EveryFileNeedsAValueForEachOfItsFields)
{
    const auto before = FolderContents(Root());

    const ConsoleRun run = RunConsole({L"-fs", Wide(Root()), L"-tag", L"Your Name", L"-new", L"Ada"});

    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(FolderContents(Root()), before);
    std::size_t reports = 0;
    for (std::size_t at = 0;
         (at = run.output.find(L"Please, set required field \"Website\".\n", at)) != std::wstring::npos; ++at)
        ++reports;
    EXPECT_EQ(reports, 3u) << WideToUtf8(run.output);
}

// A link to a book is branded through: the book it leads to changes and
// keeps its mode, the link stays a link. Folder walks never enter a link to
// a folder, so a link back up the tree does not send them round.
TEST_F(ConsoleFolderTest, LinksToBooksAreBrandedThroughAndStayLinks)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::vector<std::wstring> options; // ROOT stands for the folder
    };
    const Case cases[] = {
        {"-pdf with the link", {L"-pdf", L"ROOT/linked.pdf"}},
        {"-f over a folder holding the link", {L"-f", L"ROOT"}},
        {"-fs over a tree with a link back up", {L"-fs", L"ROOT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTree();
        fs::remove(Root() + "/notes.txt");
        const std::string store = m_tree.File("store");
        fs::remove_all(store);
        fs::create_directory(store);
        fs::copy_file(m_book, store + "/book.pdf");
        fs::permissions(store + "/book.pdf", fs::perms(0640));
        fs::create_symlink("../store/book.pdf", Root() + "/linked.pdf");
        fs::create_symlink("..", Root() + "/sub/up");
        std::vector<std::wstring> options;
        for (const std::wstring& option : c.options)
            options.push_back(option.starts_with(L"ROOT") ? Wide(Root()) + option.substr(4) : option);

        const ConsoleRun run = Brand(options);

        EXPECT_EQ(run.exitStatus, 0) << WideToUtf8(run.output);
        EXPECT_TRUE(fs::is_symlink(Root() + "/linked.pdf"));
        EXPECT_EQ(fs::read_symlink(Root() + "/linked.pdf"), "../store/book.pdf");
        ExpectBranded(store + "/book.pdf");
        EXPECT_EQ(fs::status(store + "/book.pdf").permissions(), fs::perms(0640));
        EXPECT_EQ(std::distance(fs::directory_iterator(store), fs::directory_iterator()), 1); // no temporary
        EXPECT_FALSE(Contains(run.output, L"/up/")) << WideToUtf8(run.output);
    }
}

namespace {

// A walk whose files are "branded" by sleeping: it prints two lines per
// file and fails the .txt files, and records which files ran at the same
// time (by device and inode, as a link and its target are one file).
class CTimedWalk : public CCmdLineTagsmith {
public:
    using CCmdLineTagsmith::CCmdLineTagsmith;

    std::wstring slowFile;               // sleeps 150 ms, the others 20 ms
    std::vector<std::wstring> finished;  // in the order the files ended
    std::size_t mostAtOnce = 0;          // files running at the same time
    std::size_t mostOfOneFileAtOnce = 0; // entries of one file running at the same time

    bool BrandFile(const std::wstring& input, const std::wstring& output) override
    {
        struct stat info {};
        const bool known = ::stat(WideToUtf8(input).c_str(), &info) == 0;
        const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_active;
            mostAtOnce = std::max(mostAtOnce, m_active);
            if (known)
                mostOfOneFileAtOnce = std::max(mostOfOneFileAtOnce, ++m_running[id]);
        }
        Print(L"Loading " + input + L"\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(input == slowFile ? 150 : 20));
        Print(L"Saved " + (output.empty() ? input : output) + L"\n");
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_active;
        if (known)
            --m_running[id];
        finished.push_back(input);
        return !input.ends_with(L".txt");
    }

private:
    std::mutex m_mutex;
    std::size_t m_active = 0;
    std::map<std::pair<dev_t, ino_t>, std::size_t> m_running; // entries running, per file
};

struct TimedRun {
    bool succeeded = false;
    std::wstring output;
    std::vector<std::wstring> finished;
    std::size_t mostAtOnce = 0;
    std::size_t mostOfOneFileAtOnce = 0;
};

// Walks the folder and its sub-folders with TAGSMITH_JOBS set to `jobs`.
TimedRun RunTimedWalk(const std::string& folder, const char* jobs, const std::wstring& slowFile = {})
{
    EnvironmentOverride inFlight("TAGSMITH_JOBS", jobs);
    CapturedOutput out;
    CTimedWalk walk(out.File());
    walk.slowFile = slowFile;
    TimedRun run;
    run.succeeded = walk.BrandFolder(Wide(folder), true);
    run.output = out.Text();
    run.finished = walk.finished;
    run.mostAtOnce = walk.mostAtOnce;
    run.mostOfOneFileAtOnce = walk.mostOfOneFileAtOnce;
    return run;
}

} // namespace

// The walk's report is one block per file in walk order, whichever file
// ends first, and the exit code tells of the one failing file among the
// good ones: just as one file at a time gives them.
TEST(ConsoleFolderOrderTest, LinesComeInWalkOrderWhateverOrderFilesEndIn)
{
    ScratchFolder scratch;
    const std::string root = scratch.Path().string();
    std::filesystem::create_directory(root + "/sub");
    for (const char* name :
         {"/a.pdf", "/b.pdf", "/c.pdf", "/d.pdf", "/notes.txt", "/sub/e.pdf", "/sub/f.pdf"})
        WriteFileBytes(root + name, "x");
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(EnumerateFolder(Wide(root) + L"/", entries));
    const std::wstring first = Wide(root) + L"/" + entries.front().name;

    const TimedRun oneAtATime = RunTimedWalk(root, "1");
    EXPECT_FALSE(oneAtATime.succeeded);
    EXPECT_EQ(oneAtATime.mostAtOnce, 1u);
    EXPECT_EQ(oneAtATime.finished.size(), 7u);

    const TimedRun atOnce = RunTimedWalk(root, "4", first);
    EXPECT_FALSE(atOnce.succeeded);
    EXPECT_EQ(atOnce.output, oneAtATime.output);
    EXPECT_GE(atOnce.mostAtOnce, 2u);
    ASSERT_EQ(atOnce.finished.size(), 7u);
    EXPECT_NE(atOnce.finished.front(), first); // the first file listed ended later than another
    EXPECT_TRUE(oneAtATime.output.starts_with(L"Loading " + first + L"\nSaved " + first + L"\n"))
        << WideToUtf8(oneAtATime.output);

    std::filesystem::remove(root + "/notes.txt");
    EXPECT_TRUE(RunTimedWalk(root, "4").succeeded);
}

// Entries that are one file (links to it, a hard link) never run at once,
// while other files run beside them; each entry is still branded.
TEST(ConsoleFolderOrderTest, OneFileReachedThroughLinksIsNeverBrandedTwiceAtOnce)
{
    namespace fs = std::filesystem;
    ScratchFolder scratch;
    const std::string root = scratch.Path().string();
    WriteFileBytes(root + "/book.pdf", "x");
    WriteFileBytes(root + "/other.pdf", "x");
    WriteFileBytes(root + "/third.pdf", "x");
    for (const char* link : {"/link1.pdf", "/link2.pdf", "/link3.pdf", "/link4.pdf"})
        fs::create_symlink("book.pdf", root + link);
    fs::create_hard_link(root + "/book.pdf", root + "/hard.pdf");

    const TimedRun oneAtATime = RunTimedWalk(root, "1");
    const TimedRun atOnce = RunTimedWalk(root, "8");

    EXPECT_TRUE(atOnce.succeeded);
    EXPECT_EQ(atOnce.output, oneAtATime.output);
    EXPECT_EQ(atOnce.finished.size(), 8u);
    EXPECT_EQ(atOnce.mostOfOneFileAtOnce, 1u);
    EXPECT_GE(atOnce.mostAtOnce, 2u);
}

// On real books the console prints byte for byte what one file at a time
// prints and ends with the same code; a book reached again through a link
// is branded once with its tags and then found without any.
TEST_F(ConsoleFolderTest, SeveralBooksAtOncePrintWhatOneAtATimePrints)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool withNotes;
        int exitStatus;
    };
    const Case cases[] = {
        {"a text file and a damaged book among the books", true, 255},
        {"books only, one of them reached twice", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto makeTree = [&] {
            MakeTree();
            for (const char* name : {"/d.pdf", "/e.pdf", "/sub/f.pdf", "/sub/g.pdf"})
                fs::copy_file(m_book, Root() + name);
            if (c.withNotes) {
                WriteFileBytes(Root() + "/sub/damaged.pdf", ReadFileBytes(m_book).substr(0, 400));
            } else {
                fs::remove(Root() + "/notes.txt");
                fs::create_symlink("../a.pdf", Root() + "/sub/again.pdf");
            }
        };
        makeTree();
        const auto before = FolderContents(Root());
        ConsoleRun oneAtATime;
        {
            EnvironmentOverride inFlight("TAGSMITH_JOBS", "1");
            oneAtATime = Brand({L"-fs", Wide(Root())});
        }
        makeTree();
        ConsoleRun atOnce;
        {
            EnvironmentOverride inFlight("TAGSMITH_JOBS", "4");
            atOnce = Brand({L"-fs", Wide(Root())});
        }

        EXPECT_EQ(atOnce.exitStatus, c.exitStatus) << WideToUtf8(atOnce.output);
        EXPECT_EQ(oneAtATime.exitStatus, c.exitStatus);
        EXPECT_EQ(atOnce.output, oneAtATime.output);
        const auto after = FolderContents(Root());
        EXPECT_EQ(Names(after), Names(before));
        for (const auto& [name, bytes] : after) {
            if (name.ends_with(".pdf") && name != "sub/damaged.pdf")
                ExpectBranded(Root() + "/" + name);
            else
                EXPECT_EQ(bytes, before.at(name)) << name;
        }
        if (!c.withNotes) {
            EXPECT_TRUE(fs::is_symlink(Root() + "/sub/again.pdf"));
            const std::wstring again = Wide(Root()) + L"/sub/again.pdf";
            EXPECT_TRUE(Contains(atOnce.output, L"Loading " + again + L" please wait.\nSaving " + again))
                << WideToUtf8(atOnce.output);
        }
    }
}

// A walk killed part-way leaves each book as it was or branded in full.
// A kill between the moment a new file gets its hidden name and its rename
// leaves that file (whole) behind, and the next save into the folder
// removes it. (SIGTERM: a shell script's background job ignores the SIGINT
// of Ctrl+C, which ends the program alike.)
TEST_F(ConsoleFolderTest, KilledWalkLeavesEveryBookWhole)
{
    const char* const tagsmith = BuiltProgram();
    if (tagsmith == nullptr)
        GTEST_SKIP() << "the tagsmith program is not part of this build";
    namespace fs = std::filesystem;
    fs::remove_all(Root());
    fs::create_directories(Root());
    const std::string original = ReadFileBytes(m_book);
    constexpr int kBooks = 60;
    for (int i = 0; i < kBooks; ++i)
        fs::copy_file(m_book, Root() + "/book" + std::to_string(i) + ".pdf");
    const std::string output = m_tree.File("output.txt");
    const std::string errors = m_tree.File("errors.txt");
    std::string pairs;
    for (const std::wstring& word : kEbookPairs)
        pairs += " " + ShellQuote(WideToUtf8(word));
    const std::string program = "XDG_CONFIG_HOME=" + ShellQuote(m_makers.Path()) + " " + ShellQuote(tagsmith);

    // Killed once the third file is being saved.
    WriteFileBytes(output, "");
    RunCommand(program + " -f " + ShellQuote(Root()) + pairs + " >" + ShellQuote(output) + " 2>" +
               ShellQuote(errors) + " & pid=$!; while [ \"$(grep -c Saving " + ShellQuote(output) +
               ")\" -lt 3 ] && kill -0 $pid 2>/dev/null; do sleep 0.01; done; kill -TERM $pid "
               "2>/dev/null; wait $pid 2>/dev/null");

    const std::string printed = ReadFileBytes(output);
    SCOPED_TRACE(printed);
    EXPECT_EQ(ReadFileBytes(errors), "");
    std::size_t books = 0;
    std::size_t branded = 0;
    bool leftOver = false;
    for (const auto& [name, bytes] : FolderContents(Root())) {
        if (name.starts_with(".")) {
            EXPECT_NE(name.find(".pdf.tagsmith-"), std::string::npos) << name;
            leftOver = true;
        } else {
            ++books;
        }
        if (bytes == original)
            continue;
        ExpectBranded(Root() + "/" + name);
        ++branded;
    }
    EXPECT_EQ(books, static_cast<std::size_t>(kBooks));
    EXPECT_GE(branded, 2u);
    if (leftOver) {
        EXPECT_EQ(RunCommand(program + " -pdf " + ShellQuote(Root() + "/book0.pdf") + pairs + " >/dev/null")
                      .exitCode,
                  0);
        EXPECT_EQ(std::distance(fs::directory_iterator(Root()), fs::directory_iterator()), kBooks);
    }
}
