// The console front end driven from its entry function against real files,
// one file per command line: what it writes, what it prints, what it leaves
// alone when a file fails, and what goes into the error log.

#include "ConsoleTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Passes the process's own stdout to the front end, so the first test can judge only the exit code
// and the files. The other tests go through RunConsole, which hands the printed text back for
// comparison.
std::FILE* Console()
{
    return stdout;
}

// The log holds exactly one entry, for `path`, in the fixed form: the UTC
// time stamp line, the path, "Context: message", a blank line.
void ExpectOneLogEntry(const std::string& log, const std::string& path)
{
    // Only the shape of the stamp is checked, not whether the date exists. A one-digit day is
    // padded with a space, so " 4" fits "[ 123][0-9]", and seconds may go past 59, which lets a
    // leap second through.
    static const std::regex stamp(
        R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] 2[0-9]{3})");
    const std::size_t firstBreak = log.find('\n');
    // A failed ASSERT leaves only this helper, and the calling test carries on. It is still needed
    // here: npos + 1 would wrap to 0 and the whole log would then be taken for the part after the
    // stamp.
    ASSERT_NE(firstBreak, std::string::npos) << log;
    EXPECT_TRUE(std::regex_match(log.substr(0, firstBreak), stamp)) << log;
    const std::string rest = log.substr(firstBreak + 1);
    // With a start position of 0, rfind can match only at the very beginning, which makes it a
    // prefix test. The path and its line break must come directly after the stamp, and the substr
    // below relies on that.
    ASSERT_EQ(rest.rfind(path + "\n", 0), 0u) << log;
    const std::string message = rest.substr(path.size() + 1);
    // Guards the two subtractions below: size() - 2 is unsigned and would wrap to a huge number
    // for a shorter message.
    ASSERT_GE(message.size(), 2u) << log;
    EXPECT_EQ(message.substr(message.size() - 2), "\n\n") << log;
    const std::string line = message.substr(0, message.size() - 2);
    // This is what limits the log to one entry. A second entry would leave the first one's line
    // breaks inside the remaining text, and so would a message of more than one line.
    EXPECT_EQ(line.find('\n'), std::string::npos) << log;
    EXPECT_NE(line.find(": "), std::string::npos) << log; // the library's context, then its message
}

} // namespace

TEST(ConsoleEndToEndTest, BrandsTagInPageTextAndLinkTarget)
{
    ScopedTempDir dir;
    // The tag stands in two places that are branded separately, the text drawn on the page and the
    // address of the link. Both carry the "-8-" delimiters, while the -tag argument below names
    // the field without them.
    const std::string input = WriteLinkedPage(
        dir.File("book.pdf"), "BT /F1 12 Tf 72 700 Td (Written for -8-Reader Name-8- today) Tj ET", "[6 0 R]",
        {LinkAnnotation("[72 600 300 620]", "(https://example.com/welcome?who=-8-Reader Name-8-)")});
    const std::string output = dir.File("branded.pdf");
    const std::string inputBefore = ReadFileBytes(input);
    // Proves that the tag can be found in the extracted text before the run. Otherwise the later
    // checks that it is gone could pass on a page where it was never visible.
    ASSERT_NE(PdfToText(input).find("-8-Reader Name-8-"), std::string::npos);

    const int code =
        RunConsoleFrontEnd({L"tagsmith", L"-pdf", WideFromUtf8(input), L"-out", WideFromUtf8(output), L"-tag",
                            L"Reader Name", L"-new", L"Ada Lovelace"},
                           Console());

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(std::filesystem::exists(output));
    // Exit code 0 means that qpdf found neither errors nor warnings, as it uses other codes for
    // both. Its error stream is merged in so that a failure shows the reason.
    const CommandResult check = RunCommand("qpdf --check " + ShellQuote(output) + " 2>&1");
    EXPECT_EQ(check.exitCode, 0) << check.output;

    const std::string text = PdfToText(output);
    EXPECT_NE(text.find("Written for Ada Lovelace today"), std::string::npos) << text;
    EXPECT_EQ(text.find("-8-"), std::string::npos) << text;
    // Looked for apart from the delimiters, to catch a run that strips the "-8-" marks but leaves
    // the field's name standing.
    EXPECT_EQ(text.find("Reader Name"), std::string::npos) << text;

    const std::vector<std::string> targets = QpdfLinkTargets(output);
    ASSERT_EQ(targets.size(), 1u);
    // Only the value's first word is compared, so the test does not depend on how the space in
    // "Ada Lovelace" is written inside the link.
    EXPECT_NE(targets[0].find("who=Ada"), std::string::npos) << targets[0];
    EXPECT_EQ(targets[0].find("-8-"), std::string::npos) << targets[0];

    EXPECT_EQ(ReadFileBytes(input), inputBefore);
}

// Every case brands WriteTaggedBook's "By -8-Name$John-8- at {--Site--}"
// with the link target "http://example.com/?a={--Site--}". IN and OUT stand
// for the book and for an output file next to it.
TEST(ConsoleEndToEndTest, OneFileCommandLines)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> args;
        int exitStatus;
        std::wstring printed; // a line the run prints, besides the loading line
        // Also decides how far a case is checked: with "" the loop stops after comparing the
        // folder, and pageText and linkTarget are not looked at.
        std::string written;  // "IN", "OUT", or "" when nothing may change
        std::string pageText; // what pdftotext shows in the written file
        std::string linkTarget;
    };
    // Site is the field that can be missing, because the book gives it no default. Name falls back
    // to "John", the text after its "$", so a case that sets only Site still succeeds.
    const std::wstring required = L"Please, set required field \"Site\".\n";
    // The refused cases with this message all leave Site unfilled by different routes: no pair for
    // it, a pair for "site" in lower case, or a value given before its tag, which goes to the
    // empty tag and leaves the later -tag Site without one.
    const Case cases[] = {
        {"-out and the default after \"$\"",
         {L"-pdf", L"IN", L"-out", L"OUT", L"-tag", L"Site", L"-new", L"shop.example"},
         0,
         L"Saving OUT please wait.",
         "OUT",
         "By John at shop.example",
         "http://example.com/?a=shop.example"},
        {"no -out: the input is overwritten; several pairs",
         {L"-pdf", L"IN", L"-tag", L"Site", L"-new", L"shop.example", L"-tag", L"Name", L"-new", L"Ada"},
         0,
         L"Saving IN please wait.",
         "IN",
         "By Ada at shop.example",
         "http://example.com/?a=shop.example"},
        {"option words in any case after \"/\"; the first pair of a tag wins",
         {L"/PDF", L"IN", L"/Out", L"OUT", L"/TAG", L"Site", L"/NEW", L"first", L"/NEW", L"second"},
         0,
         L"Saving OUT please wait.",
         "OUT",
         "By John at first",
         "http://example.com/?a=first"},
        {"values with spaces, \"%\" and non-ASCII Latin letters",
         {L"-pdf", L"IN", L"-out", L"OUT", L"-tag", L"Site", L"-new", L"shop/100%", L"-tag", L"Name", L"-new",
          L"Zoë María"},
         0,
         L"Saving OUT please wait.",
         "OUT",
         "By Zoë María at shop/100%",
         "http://example.com/?a=shop/100%"},
        {"a field without value or default",
         {L"-pdf", L"IN", L"-out", L"OUT", L"-tag", L"Name", L"-new", L"Ada"},
         255,
         required,
         "",
         "",
         ""},
        {"tags match case-sensitively",
         {L"-pdf", L"IN", L"-out", L"OUT", L"-tag", L"site", L"-new", L"x"},
         255,
         required,
         "",
         "",
         ""},
        {"-new before any -tag pairs with an empty tag",
         {L"-new", L"x", L"-tag", L"Site", L"-pdf", L"IN"},
         255,
         required,
         "",
         "",
         ""},
        {"an output in a folder that does not exist",
         {L"-pdf", L"IN", L"-out", L"NOWHERE", L"-tag", L"Site", L"-new", L"x"},
         255,
         L"NOWHERE: No such file or directory\n" + LoadText(134) + L"\n",
         "",
         "",
         ""},
    };
    // Folder and log are created anew in each round, so no case sees the files or log entries of
    // the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        ScopedErrorLogFile log;
        const std::string input = WriteTaggedBook(dir.File("book.pdf"));
        const std::string output = dir.File("out.pdf");
        const std::string nowhere = dir.File("missing/out.pdf");
        // One pass over the text: a path put in is never searched again.
        auto substitute = [&](const std::wstring& text) {
            const std::pair<std::wstring, std::string> names[] = {
                {L"NOWHERE", nowhere}, {L"OUT", output}, {L"IN", input}};
            std::wstring result;
            // Walks the text once, and each round moves "at" forward, either past a whole name or
            // by one character. In "Saving OUT please wait." the name matches at 7, the path is
            // appended and the walk resumes at 10. Matching is case-sensitive, so "Saving" and the
            // option word "/Out" stay as they are.
            for (std::size_t at = 0; at < text.size();) {
                bool replaced = false;
                for (const auto& [name, path] : names) {
                    // Near the end of the text compare looks only at the characters that remain,
                    // so a name longer than the rest simply does not match.
                    if (text.compare(at, name.size(), name) == 0) {
                        result += Wide(path);
                        at += name.size();
                        replaced = true;
                        break;
                    }
                }
                if (!replaced)
                    result += text[at++];
            }
            return result;
        };
        std::vector<std::wstring> args;
        for (const std::wstring& arg : c.args)
            args.push_back(substitute(arg));
        // Taken after the book is written and before the run, so the snapshot holds the input and
        // any later difference comes from the front end.
        const auto before = FolderContents(dir.Path());

        const ConsoleRun run = RunConsole(args);

        EXPECT_EQ(run.exitStatus, c.exitStatus) << WideToUtf8(run.output);
        // Expected in the failing cases too: their command lines are valid, and the run gets as
        // far as the file before it is refused.
        EXPECT_EQ(run.output.rfind(L"Loading " + Wide(input) + L" please wait.", 0), 0u)
            << WideToUtf8(run.output);
        EXPECT_TRUE(Contains(run.output, substitute(c.printed))) << WideToUtf8(run.output);
        EXPECT_FALSE(Contains(run.output, L"Press ENTER")) << WideToUtf8(run.output);

        const auto after = FolderContents(dir.Path());
        if (c.written.empty()) {
            EXPECT_EQ(after, before); // the input untouched, no file added
            continue;
        }
        // Reached only by the successful cases, as the failing ones have left the round above. A
        // clean run must not write to the log.
        EXPECT_EQ(log.Text(), "");
        const std::string written = c.written == "IN" ? input : output;
        if (c.written == "OUT") {
            EXPECT_EQ(after.at("book.pdf"), before.at("book.pdf"));
        }
        // Compares names alone, which is why the contents in the literal map are empty. A run
        // without -out must add no file and a run with it exactly out.pdf, so a leftover temporary
        // file fails the case.
        EXPECT_EQ(Names(after), Names(c.written == "IN" ? before
                                                        : std::map<std::string, std::string>{
                                                              {"book.pdf", ""}, {"out.pdf", ""}}));
        EXPECT_EQ(QpdfCheckProblems(written), "");
        const std::string text = PdfToText(written);
        EXPECT_NE(text.find(c.pageText), std::string::npos) << text;
        EXPECT_TRUE(FreeOfDelimiters(text)) << text;
        EXPECT_EQ(QpdfLinkTargets(written), std::vector<std::string>{c.linkTarget});
    }
}

TEST(ConsoleEndToEndTest, InvalidCommandLinesShowTheUsageAndTouchNothing)
{
    ScopedTempDir dir;
    const std::wstring book = Wide(WriteTaggedBook(dir.File("book.pdf")));
    const std::wstring folder = Wide(dir.Path());
    const std::vector<std::vector<std::wstring>> cases = {
        {},                                                 // no arguments: the window's, once built
        {book},                                             // a plain path, no option word
        {L"-f", folder, L"-tag", L"Site"},                  // a tag without a value
        {L"/F", folder, L"-tag", L"Site", L"-new", L"x"},   // upper-case F is no folder option
        {L"-pdf", book, L"-tag", L"Site"},                  // no pair
        {L"-pdf", book, L"Site", L"x", L"-new", L"y"},      // a word without a switch character
        {L"-tag", L"Site", L"-new", L"x"},                  // neither folder nor file
        {L"--list"},                                        // --list without a file
        {L"--list", book, L"-tag", L"Site", L"-new", L"x"}, // --list is no branding option
    };
    // One snapshot serves the whole table, since no case may change the folder. The comparison
    // comes after the loop, so a change shows up without the name of the case that made it.
    const auto before = FolderContents(dir.Path());
    for (const std::vector<std::wstring>& args : cases) {
        std::wstring joined;
        for (const std::wstring& arg : args)
            joined += arg + L" ";
        SCOPED_TRACE(WideToUtf8(joined));
        const ConsoleRun run = RunConsole(args);
        EXPECT_EQ(run.exitStatus, 255);
        // Compares the complete output, so not even a loading line may appear: the command line
        // has to be refused before any file is taken up.
        EXPECT_EQ(run.output, UsageOutput());
    }
    EXPECT_EQ(FolderContents(dir.Path()), before);
}

TEST(ConsoleEndToEndTest, PasswordProtectedFileFailsWithoutLogEntry)
{
    struct Case {
        const char* what;
        EncryptionOptions options;
    };
    auto options = [](std::string user, int keyBits, bool useAes) {
        EncryptionOptions options;
        options.userPassword = std::move(user);
        options.ownerPassword = "owner";
        options.keyBits = keyBits;
        options.useAes = useAes;
        return options;
    };
    // The last case has an empty user password, with which PDF readers can normally open a file
    // without asking. The front end is expected to refuse it just like the others.
    const Case cases[] = {
        {"user and owner password, RC4 128", options("reader", 128, false)},
        {"user and owner password, RC4 40", options("reader", 40, false)},
        {"owner password only, AES 128", options("", 128, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        ScopedErrorLogFile log;
        const std::string plain = WriteTaggedBook(dir.File("plain.pdf"));
        const std::string input = dir.File("locked.pdf");
        // The plain book stays in the folder next to the locked copy and is therefore part of the
        // snapshot that must not change.
        ASSERT_TRUE(MakeEncryptedCopy(plain, input, c.options));
        const auto before = FolderContents(dir.Path());

        const ConsoleRun run = RunConsole(
            {L"-pdf", Wide(input), L"-out", Wide(dir.File("out.pdf")), L"-tag", L"Site", L"-new", L"x"});

        EXPECT_EQ(run.exitStatus, 255);
        // The end of the loading line is joined to the message, so the message has to be the very
        // next line with nothing printed between them.
        EXPECT_TRUE(Contains(run.output, L" please wait.\n" + LoadText(146) + L"\n"))
            << WideToUtf8(run.output);
        EXPECT_FALSE(Contains(run.output, L"Saving")) << WideToUtf8(run.output);
        EXPECT_EQ(FolderContents(dir.Path()), before);
        EXPECT_EQ(log.Text(), "");
    }
}

TEST(ConsoleEndToEndTest, DamagedFileFailsWithOneLogEntryAndStaysUntouched)
{
    // The good book is made in a folder of its own, because each case later expects its folder to
    // hold x.pdf and nothing else.
    ScopedTempDir makers;
    const std::string good = ReadFileBytes(WriteTaggedBook(makers.File("good.pdf")));
    std::string overwritten = good;
    const std::size_t stream = overwritten.find("stream\n");
    ASSERT_NE(stream, std::string::npos);
    // Swaps 60 bytes for 60 zero bytes, so the file keeps its length and everything behind stays
    // at its offset. The range starts 40 bytes before the first "stream\n" and covers those, the 7
    // bytes of the keyword line and the next 13. It needs at least 40 bytes ahead of the keyword,
    // or the unsigned subtraction wraps and replace throws.
    overwritten.replace(stream - 40, 60, std::string(60, '\0'));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a PDF at all", "this is not a PDF at all \x01\x02\x03 %%EOF garbage"},
        {"a header and nothing else", "%PDF-1.4\n%%EOF\n"},
        {"cut off half-way", good.substr(0, good.size() / 2)},
        {"an object overwritten with zero bytes", overwritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        ScopedErrorLogFile log;
        const std::string input = dir.File("x.pdf");
        WriteFileBytes(input, c.bytes);

        // Without -out the input is also the target, so a run that saved in spite of the damage
        // would overwrite it. The tag does not occur in the book, which is of no account because
        // loading already fails.
        const ConsoleRun run = RunConsole({L"-pdf", Wide(input), L"-tag", L"Reader Name", L"-new", L"Ada"});

        EXPECT_EQ(run.exitStatus, 255);
        EXPECT_TRUE(Contains(run.output, L" please wait.\n" + LoadText(133) + L"\n"))
            << WideToUtf8(run.output);
        EXPECT_FALSE(Contains(run.output, L"Saving")) << WideToUtf8(run.output);
        EXPECT_EQ(FolderContents(dir.Path()), (std::map<std::string, std::string>{{"x.pdf", c.bytes}}));
        ExpectOneLogEntry(log.Text(), input);
    }
}

TEST(ConsoleEndToEndTest, FilesThatCannotBeReadAreReportedWithTheSystemsReason)
{
    struct Case {
        const char* what;
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"a file that does not exist", "missing.pdf", "No such file or directory"},
        {"a folder named like a book", "folder.pdf", "Is a directory"},
        {"a file without read permission", "locked.pdf", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        ScopedErrorLogFile log;
        const std::string input = dir.File(c.name);
        // Turned into a std::string because comparing two char pointers with == would compare
        // addresses instead of text. The missing file needs no preparation and falls through both
        // conditions.
        if (std::string(c.name) == "folder.pdf")
            std::filesystem::create_directory(input);
        if (std::string(c.name) == "locked.pdf") {
            if (::geteuid() == 0)
                continue; // root reads it all the same
            WriteTaggedBook(input);
            // Must follow the writing of the book, which would otherwise be locked out itself.
            std::filesystem::permissions(input, std::filesystem::perms::none);
        }

        const ConsoleRun run = RunConsole({L"-pdf", Wide(input), L"-tag", L"Site", L"-new", L"x"});

        EXPECT_EQ(run.exitStatus, 255);
        const std::wstring reasonLine = Wide(input + ": " + c.reason);
        // The whole output is fixed here: the loading line, the system's reason with the path in
        // front, then the general text, and nothing else.
        EXPECT_EQ(run.output, L"Loading " + Wide(input) + L" please wait.\n" + reasonLine + L"\n" +
                                  LoadText(133) + L"\n");
        const std::string entry = log.Text();
        // ExpectOneLogEntry does not fit this entry, whose message runs over two lines. The
        // leading line break is the one that ends the time stamp, so the path must fill the line
        // directly below it.
        EXPECT_NE(entry.find("\n" + input + "\nCPdfFile::Open: Can't open file\n" + input + ": " + c.reason +
                             "\n\n"),
                  std::string::npos)
            << entry;
    }
}

TEST(ConsoleEndToEndTest, LogNamesWhereADamagedFileWentWrongAndWhatABrandLeftOut)
{
    // Both parts share the folder under different file names, but each block has its own error
    // log, which ends with the block. The entries of the first therefore cannot mix with those of
    // the second.
    ScopedTempDir dir;
    {
        // The catalog's body overwritten in place: the table still fits.
        ScopedErrorLogFile log;
        std::string bytes = ReadFileBytes(WriteTaggedBook(dir.File("good.pdf")));
        const std::string catalog = "<< /Type /Catalog";
        const std::size_t at = bytes.find(catalog);
        ASSERT_NE(at, std::string::npos);
        // The filler has the same length as the text it replaces, so each object stays where the
        // cross-reference table says. No PDF object can begin with ")", so object 1 is found but
        // cannot be parsed.
        bytes.replace(at, catalog.size(), std::string(catalog.size(), ')'));
        const std::string input = dir.File("damaged.pdf");
        WriteFileBytes(input, bytes);

        const ConsoleRun run = RunConsole({L"-pdf", Wide(input), L"-tag", L"Site", L"-new", L"x"});

        EXPECT_EQ(run.exitStatus, 255);
        EXPECT_TRUE(Contains(run.output, L" please wait.\n" + LoadText(133) + L"\n"))
            << WideToUtf8(run.output);
        ExpectOneLogEntry(log.Text(), input);
        // The expected offset is worked out from the bytes themselves. The search takes the first
        // match, and "1 0 obj" is also the tail of "11 0 obj", so this relies on object 1 coming
        // first in the file.
        const std::string where = "(object 1 0, offset " + std::to_string(bytes.find("1 0 obj")) + ")\n\n";
        EXPECT_TRUE(log.Text().ends_with(where)) << log.Text();
    }
    {
        // Helvetica with WinAnsiEncoding has no code for the CJK character,
        // nor has any fallback font here: the file is written without it,
        // counts as failed, and the log says so (the warning, then the field).
        ScopedErrorLogFile log;
        const std::string input = WriteTaggedBook(dir.File("book.pdf"));
        const std::string output = dir.File("out.pdf");

        // Site gets a value as well, so no required field is missing and the one character without
        // a glyph is the only cause of the failing exit status.
        const ConsoleRun run = RunConsole({L"-pdf", Wide(input), L"-out", Wide(output), L"-tag", L"Name",
                                           L"-new", L"Ada \u4e2d", L"-tag", L"Site", L"-new", L"x"});

        EXPECT_EQ(run.exitStatus, 255) << WideToUtf8(run.output);
        EXPECT_TRUE(Contains(run.output, L"Field \"Name\": no font has \"\u4e2d\"; left out.\n"))
            << WideToUtf8(run.output);
        // Unlike the other failures, this one still leaves an output file, with the rest of the
        // value in place.
        const std::string branded = PdfToText(output);
        EXPECT_NE(branded.find("By Ada"), std::string::npos) << branded;
        EXPECT_EQ(branded.find("\xe4\xb8\xad"), std::string::npos) << branded;
        const std::string text = log.Text();
        const std::size_t firstBreak = text.find('\n');
        ASSERT_NE(firstBreak, std::string::npos) << text;
        // Two entries are expected, so the log is checked from both ends: the warning right after
        // the first time stamp, the field's message at the very end.
        EXPECT_TRUE(text.substr(firstBreak + 1)
                        .starts_with(input +
                                     "\nWarning: Character left out of a replacement: the font cannot "
                                     "show it (page 1)\n\n"))
            << text;
        EXPECT_TRUE(
            text.ends_with("\n" + input + "\nField \"Name\": no font has \"\xe4\xb8\xad\"; left out.\n\n"))
            << text;
    }
}
