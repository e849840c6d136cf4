// Folder walks of the console front end on real files: -f brands the PDFs
// of one folder in place, -fs those of every sub-folder too; a file that is
// no PDF fails, is left alone, and the walk goes on.

#include "ConsoleTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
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
