// The console front end driven from its entry function against real files:
// a tag in page text and in a link target is branded, and a damaged file
// fails without being touched.

#include "app/ConsoleMain.h"

#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The entry's return value as the process exit status the shell sees.
int ExitStatus(int code)
{
    return static_cast<unsigned char>(code);
}

std::FILE* Console()
{
    return stdout;
}

} // namespace

TEST(ConsoleEndToEndTest, BrandsTagInPageTextAndLinkTarget)
{
    ScopedTempDir dir;
    const std::string input = WriteLinkedPage(
        dir.File("book.pdf"), "BT /F1 12 Tf 72 700 Td (Written for -8-Reader Name-8- today) Tj ET", "[6 0 R]",
        {LinkAnnotation("[72 600 300 620]", "(https://example.com/welcome?who=-8-Reader Name-8-)")});
    const std::string output = dir.File("branded.pdf");
    const std::string inputBefore = ReadFileBytes(input);
    ASSERT_NE(PdfToText(input).find("-8-Reader Name-8-"), std::string::npos);

    const int code = RunConsoleFrontEnd({L"tagsmith", L"-pdf", WideFromUtf8(input), L"-out", WideFromUtf8(output),
                                         L"-tag", L"Reader Name", L"-new", L"Ada Lovelace"},
                                        Console());

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(std::filesystem::exists(output));
    const CommandResult check = RunCommand("qpdf --check " + ShellQuote(output) + " 2>&1");
    EXPECT_EQ(check.exitCode, 0) << check.output;

    const std::string text = PdfToText(output);
    EXPECT_NE(text.find("Written for Ada Lovelace today"), std::string::npos) << text;
    EXPECT_EQ(text.find("-8-"), std::string::npos) << text;
    EXPECT_EQ(text.find("Reader Name"), std::string::npos) << text;

    const std::vector<std::string> targets = QpdfLinkTargets(output);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_NE(targets[0].find("who=Ada"), std::string::npos) << targets[0];
    EXPECT_EQ(targets[0].find("-8-"), std::string::npos) << targets[0];

    EXPECT_EQ(ReadFileBytes(input), inputBefore);
}

TEST(ConsoleEndToEndTest, DamagedFileFailsAndStaysUntouched)
{
    ScopedTempDir dir;
    const std::string input = dir.File("x.pdf");
    const std::string garbage = "this is not a PDF at all \x01\x02\x03 %%EOF garbage";
    WriteFileBytes(input, garbage);

    const int code =
        RunConsoleFrontEnd({L"tagsmith", L"-pdf", WideFromUtf8(input), L"-tag", L"Reader Name", L"-new", L"Ada"},
                           Console());

    EXPECT_EQ(ExitStatus(code), 255);
    EXPECT_EQ(ReadFileBytes(input), garbage);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"x.pdf"});
}
