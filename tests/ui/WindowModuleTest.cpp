// The program with the window loads Qt only to show the window: it links no
// Qt library itself, loads the window module beside it, and without the
// module says why and runs the console.

#include "app/ConsoleTestSupport.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string BesideProgram(const std::string& name)
{
    return (std::filesystem::path(BuiltProgram()).parent_path() / name).string();
}

// Without arguments under the offscreen platform: the window when the module
// loads, the console's usage (and exit 255) when it does not.
// Its settings go to a folder of the test's own.
CommandResult StartWithoutArguments(const std::string& program)
{
    const ScopedTempDir home;
    const std::string folders = "XDG_CONFIG_HOME=" + ShellQuote(home.File("config")) +
                                " XDG_STATE_HOME=" + ShellQuote(home.File("state"));
    return RunCommand("QT_QPA_PLATFORM=offscreen " + folders + " timeout -s KILL 2 " + ShellQuote(program) +
                      " 2>&1");
}

TEST(WindowModuleTest, TheProgramLinksNoQtAndTheModuleItLoadsDoes)
{
    ASSERT_NE(BuiltProgram(), nullptr);
    const std::string module = BesideProgram("tagsmith-window.so");
    ASSERT_TRUE(std::filesystem::exists(module));
    EXPECT_EQ(RunCommand("ldd " + ShellQuote(BuiltProgram()) + " | grep -c libQt").output, "0\n");
    EXPECT_NE(RunCommand("ldd " + ShellQuote(module) + " | grep -c libQt6Widgets").output, "0\n");

    // Still running when killed: the window is up, no usage was printed.
    const CommandResult window = StartWithoutArguments(BuiltProgram());
    EXPECT_EQ(window.exitCode, 128 + 9) << window.output;
    EXPECT_EQ(window.output.find("Usage: tagsmith"), std::string::npos) << window.output;
}

TEST(WindowModuleTest, WithoutItsModuleTheProgramSaysWhyAndRunsTheConsole)
{
    ASSERT_NE(BuiltProgram(), nullptr);
    const ScopedTempDir alone;
    const std::string program = alone.File("tagsmith");
    std::filesystem::copy_file(BuiltProgram(), program);

    const CommandResult run = StartWithoutArguments(program);
    EXPECT_EQ(run.exitCode, 255) << run.output;
    EXPECT_NE(run.output.find("the window cannot be shown"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Usage: tagsmith"), std::string::npos) << run.output;
}

} // namespace
