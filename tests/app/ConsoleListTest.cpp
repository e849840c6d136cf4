// tagsmith --list FILE: the document's fields as tab-separated lines, for
// resellers who brand from the console and cannot see the form.

#include "ConsoleTestSupport.h"
#include "app/TagLister.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs --list through RunConsole in this process and compares exit status, printed text, folder
// contents and error log with what is expected. One test lists good books, one feeds files that
// cannot be loaded, and one mixes --list into a branding command line. The last test needs no
// file: it calls CTagLister::FormatField on a field filled by hand.
TEST(ConsoleListTest, PrintsOneLinePerFieldInFirstOccurrenceOrderAndWritesNothing)
{
    ScopedTempDir dir;
    ScopedErrorLogFile log;
    // Site stands before Empty on the page but is listed after it, because Empty has "-8-"
    // delimiters and that pass runs first. Site is in the text and in a link yet gets a single
    // line with both places, and "Empty$" gives an empty default, hence two tabs in a row.
    const std::string handMade = WriteLinkedPage(
        dir.File("hand.pdf"),
        "BT /F1 12 Tf 72 700 Td (By -8-Name$John-8- at {--Site--} for -8-Empty$-8-) Tj ET", "[6 0 R 7 0 R]",
        {LinkAnnotation("[72 690 300 715]", "(http://example.com/?a={--Site--})"),
         LinkAnnotation("[72 600 300 620]", "(http://example.com/?ref=-8-Partner$ada-8-)")});
    const std::string ghostscript = GhostscriptEbook(dir.Path());
    ASSERT_FALSE(ghostscript.empty());
    struct Case {
        std::string file;
        std::wstring expected;
    };
    // The search goes through the page text once per delimiter pair, "-8-"
    // before "{--", then through the links: that is the order of first
    // occurrence.
    const Case cases[] = {
        {handMade, L"Name\tJohn\ttext\nEmpty\t\ttext\nSite\t\ttext,link\nPartner\tada\tlink\n"},
        {ghostscript, L"Your Name\t\ttext\nWebsite\t\ttext\nProduct\t\ttext\nCode\t\ttext\nAffId\t\tlink\n"},
    };
    // Taken after both books are made, so a difference later can only come from the listing runs.
    const auto before = FolderContents(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ConsoleRun run = RunConsole({L"--list", Wide(c.file)});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, c.expected);
    }
    EXPECT_EQ(FolderContents(dir.Path()), before);
    EXPECT_EQ(log.Text(), "");

    // A document without tags lists nothing.
    const std::string plain =
        WriteLinkedPage(dir.File("plain.pdf"), "BT /F1 12 Tf 72 700 Td (No tags here) Tj ET", "", {});
    const ConsoleRun run = RunConsole({L"--list", Wide(plain)});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, L"");
}

TEST(ConsoleListTest, AFileThatDoesNotLoadPrintsTheErrorText)
{
    ScopedTempDir dir;
    const std::string plain = WriteTaggedBook(dir.File("plain.pdf"));
    EncryptionOptions locked;
    locked.userPassword = "reader";
    locked.ownerPassword = "owner";
    ASSERT_TRUE(MakeEncryptedCopy(plain, dir.File("locked.pdf"), locked));
    // A header with no objects or cross-reference table behind it, so there is no document to
    // load.
    WriteFileBytes(dir.File("damaged.pdf"), "%PDF-1.4\nnothing else\n");
    struct Case {
        std::string file;
        std::wstring text;
        bool logged;
    };
    // The locked book prints its own text and leaves the log empty; the other two end in text 133
    // and are logged. For the missing file a line with the path and the system's reason comes
    // first.
    const Case cases[] = {
        {dir.File("locked.pdf"), LoadText(146), false},
        {dir.File("damaged.pdf"), LoadText(133), true},
        {dir.File("missing.pdf"),
         Wide(dir.File("missing.pdf")) + L": No such file or directory\n" + LoadText(133), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new log for each case, so an entry from one file cannot count for the next.
        ScopedErrorLogFile log;
        const auto before = FolderContents(dir.Path());
        const ConsoleRun run = RunConsole({L"--list", Wide(c.file)});
        EXPECT_EQ(run.exitStatus, 255);
        EXPECT_EQ(run.output, c.text + L"\n");
        EXPECT_EQ(FolderContents(dir.Path()), before);
        EXPECT_EQ(log.Text().empty(), !c.logged);
    }
}

TEST(ConsoleListTest, BrandingCommandLinesKeepTheirMeaning)
{
    // Among other arguments "--list" is an unknown option word, skipped with
    // its value as the branding grammar skips any other.
    ScopedTempDir dir;
    const std::string book = WriteTaggedBook(dir.File("book.pdf"));
    // Without -out the book is saved over itself, so the text is read back from the same path.
    // Name gets no value here and falls back to its default, John.
    const ConsoleRun run =
        RunConsole({L"-pdf", Wide(book), L"--list", Wide(book), L"-tag", L"Site", L"-new", L"shop.example"});
    EXPECT_EQ(run.exitStatus, 0) << WideToUtf8(run.output);
    EXPECT_TRUE(Contains(run.output, L"Saving " + Wide(book) + L" please wait.")) << WideToUtf8(run.output);
    EXPECT_NE(PdfToText(book).find("By John at shop.example"), std::string::npos);
}

TEST(ConsoleListTest, ColumnsStayOnOneLine)
{
    TagField field;
    field.name = L"A\tB\\C";
    // Tab, line feed, carriage return and backslash would break the columns or be ambiguous, so
    // each is printed as a backslash pair. With no place flag set the third column is empty, but
    // its tab stays.
    field.defaultValue = L"x\ny\rz";
    EXPECT_EQ(CTagLister::FormatField(field), L"A\\tB\\\\C\tx\\ny\\rz\t\n");
    field.inText = field.inPlainTextUrl = field.inLinkAnnotation = true;
    field.name = L"Zoë";
    field.defaultValue.clear();
    EXPECT_EQ(CTagLister::FormatField(field), L"Zoë\t\ttext,url,link\n");
}
