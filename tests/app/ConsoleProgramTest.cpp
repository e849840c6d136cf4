// The built program run as a user runs it, from a shell: exit status, UTF-8
// on standard output, and the bundled example e-book.

#include "ConsoleTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Launches the built program through a shell and compares its exit status, printed bytes and
// output files with exact expectations. The pointer is null when the build defines no
// TAGSMITH_PROGRAM, so each test checks it and skips before calling RunProgram, which quotes it
// into the command line.
const char* const kProgram = BuiltProgram();

// Runs the program with these shell-quoted arguments and settings of its
// own (so the interface language is English).
CommandResult RunProgram(const ScratchFolder& settings, const std::string& arguments)
{
    // The assignment in front of the command reaches this one process only, leaving the test's own
    // environment alone. The arguments are appended as they are, so callers must quote paths and
    // values with spaces.
    return RunCommand("XDG_CONFIG_HOME=" + ShellQuote(settings.Path().string()) + " " + ShellQuote(kProgram) +
                      " " + arguments);
}

} // namespace

TEST(ConsoleProgramTest, WithoutArgumentsPrintsTheUsageAndExits255)
{
    if (kProgram == nullptr)
        GTEST_SKIP() << "the tagsmith program is not part of this build";
    ScratchFolder settings;
    const CommandResult result = RunProgram(settings, "");
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.output, WideToUtf8(UsageOutput()));
}

TEST(ConsoleProgramTest, ListsAndBrandsTheBundledExample)
{
    if (kProgram == nullptr)
        GTEST_SKIP() << "the tagsmith program is not part of this build";
    ScratchFolder settings;
    ScopedTempDir dir;
    const std::string book = dir.File("ebook.pdf");
    // Work on a copy alone in a fresh folder, so the folder comparison below shows any file that
    // listing adds.
    std::filesystem::copy_file(std::string(TAGSMITH_SOURCE_DIR) + "/examples/ebook.pdf", book);
    const std::string output = dir.File("ebook-branded.pdf");

    const CommandResult list = RunProgram(settings, "--list " + ShellQuote(book));
    EXPECT_EQ(list.exitCode, 0);
    // Tab-separated columns: tag, default, places. Two tabs in a row mean an empty default, as for
    // "Your Name".
    EXPECT_EQ(list.output, "Your Name\t\ttext\n"
                           "Email\tsupport@example.com\ttext\n"
                           "Website\thttps://example.com\ttext,link\n"
                           "Affiliate\t\turl,link\n"); // in an address written in the text
    EXPECT_EQ(FolderContents(dir.Path()),
              (std::map<std::string, std::string>{{"ebook.pdf", ReadFileBytes(book)}}));
    EXPECT_TRUE(std::filesystem::is_empty(settings.Path())); // no settings written

    const CommandResult brand = RunProgram(
        settings, "-pdf " + ShellQuote(book) + " -out " + ShellQuote(output) +
                      " -tag 'Your Name' -new 'Zoë Lovelace' -tag Website -new https://zoe.example.org"
                      " -tag Affiliate -new zoe-42");
    EXPECT_EQ(brand.exitCode, 0) << brand.output;
    EXPECT_TRUE(std::filesystem::is_empty(settings.Path()));
    EXPECT_EQ(brand.output, "Loading " + book + " please wait.\n" + "Saving " + output + " please wait.\n");
    EXPECT_EQ(QpdfCheckProblems(output), "");
    const std::string text = PdfToText(output);
    for (const char* value :
         {"Written by Zoë Lovelace", "This copy comes to you from Zoë Lovelace,",
          "questions at support@example.com.", "https://zoe.example.org",
          "The starter kit that Zoë Lovelace recommends", "http://example.com/forum?ref=zoe-42"})
        EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
    EXPECT_TRUE(FreeOfDelimiters(text)) << text;
    // The vector comparison fixes number and order: Website replaces a whole target, Affiliate
    // only the end of one ("aff=" becomes "aff=zoe-42").
    EXPECT_EQ(QpdfLinkTargets(output),
              (std::vector<std::string>{"https://zoe.example.org", "http://example.com/shop?aff=zoe-42"}));
}
