// Where the error log goes and what one entry looks like. This file also
// keeps the whole test program's log out of the build tree and the home
// folder: every controller that a test creates logs into a scratch folder.

#include "app/ErrorLog.h"
#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ErrorLogInScratchFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder = std::make_unique<ScratchFolder>();
        CErrorLog::OverrideDefaultPath(m_folder->Path() / "app_tests.log");
    }
    void TearDown() override
    {
        CErrorLog::OverrideDefaultPath({});
        m_folder.reset();
    }

private:
    std::unique_ptr<ScratchFolder> m_folder;
};

[[maybe_unused]] ::testing::Environment* const g_errorLogInScratch =
    ::testing::AddGlobalTestEnvironment(new ErrorLogInScratchFolder);

} // namespace

TEST(ErrorLog, GoesNextToTheProgramWhenItsFolderIsWritableElseUnderTheStateFolder)
{
    EXPECT_EQ(CErrorLog::ChoosePath("/opt/tagsmith/bin/tagsmith", true, "/home/ada/.local/state"),
              "/opt/tagsmith/bin/tagsmith.log");
    EXPECT_EQ(CErrorLog::ChoosePath("/usr/bin/tagsmith", false, "/home/ada/.local/state"),
              "/home/ada/.local/state/tagsmith/tagsmith.log");
    EXPECT_EQ(CErrorLog::ChoosePath("/usr/bin/tagsmith", false, ""), "");

    // The override wins while it is set, and the normal choice comes back
    // when it is cleared.
    const std::filesystem::path saved = CErrorLog::OverrideDefaultPath({});
    const std::filesystem::path normal = CErrorLog::DefaultPath();
    EXPECT_EQ(normal.filename(), "app_tests.log");
    CErrorLog::OverrideDefaultPath("/tmp/elsewhere.log");
    EXPECT_EQ(CErrorLog::DefaultPath(), "/tmp/elsewhere.log");
    CErrorLog::OverrideDefaultPath({});
    EXPECT_EQ(CErrorLog::DefaultPath(), normal);
    CErrorLog::OverrideDefaultPath(saved);
}

TEST(ErrorLog, EntriesAreAppendedInTheFixedForm)
{
    ScopedErrorLogFile log;
    // The day of the month takes two characters, a one-digit day padded
    // with a space.
    EXPECT_EQ(CErrorLog::FormatEntry(1797318309, "/books/a.pdf", "CPdfXRef::Init: bad"),
              "Tue Dec 15 07:05:09 2026\n/books/a.pdf\nCPdfXRef::Init: bad\n\n");
    EXPECT_EQ(CErrorLog::FormatEntry(1767225600, "", ""),
              "Thu Jan  1 00:00:00 2026\n<unknown>\nUnknown error.\n\n");

    const CErrorLog file(log.Path());
    file.Append("/books/a.pdf", "first");
    file.Append("", "second");
    const std::string text = log.Text();
    EXPECT_NE(text.find("\n/books/a.pdf\nfirst\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 19), "\n<unknown>\nsecond\n\n") << text;
}
