// Hostile files through the built program, measured from outside: files of
// a few megabytes that decode into hundreds, expand into millions of
// operators, characters, values or tags, or loop. Each run must end with
// the expected exit status, keep its peak memory under the ceiling, leave
// the input as it was and write nothing but the named output; a file over
// a budget is logged with the budget and where it was reached. Real books at
// the top of what books hold still brand.

#include "ConsoleTestSupport.h"
#include "support/MeasuredRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const char* const kProgram = BuiltProgram();

// What any file up to 10 MB may take; the sanitizers' shadow memory and
// quarantine raise what the same work keeps resident.
constexpr long kCeilingKilobytes = BuiltWithAddressSanitizer() ? 4L << 20 : 1L << 20;

// Writes one shape of tests/support/hostile_pdfs.py into `folder`; its path.
std::string MakeShape(const ScopedTempDir& folder, const std::string& name)
{
    const CommandResult made =
        RunCommand("python3 " + ShellQuote(std::string(TAGSMITH_SOURCE_DIR) + "/tests/support/hostile_pdfs.py") +
                   " " + ShellQuote(folder.Path()) + " " + name);
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return folder.File(name + ".pdf");
}

struct HostileShape {
    const char* name;   // as tests/support/hostile_pdfs.py knows it
    int exitCode;       // 0: branded; 255: refused
    const char* logged; // what the log entry must say, "" for nothing in particular
};

void PrintTo(const HostileShape& shape, std::ostream* out)
{
    *out << shape.name;
}

const HostileShape kShapes[] = {
    {"content-repeated", 255, "Over budget: content bytes of one page (limit 67108864) (page 1)"},
    {"operators", 255, "Over budget: operators and operands of one page (limit 2000000) (page 1)"},
    {"shown-characters", 255, "Over budget: characters shown on one page (limit 2000000) (page 1)"},
    {"long-array", 255, "Over budget: operators and operands of one page (limit 2000000) (page 1)"},
    {"dense-pages", 255, "Over budget: operators read over the document (limit 24000000) (page "},
    {"dense-tagged-pages", 255, "Over budget: characters read over the document (limit 40000000) (page "},
    {"many-tags", 255, "Over budget: tags found in the document (limit 250000) (page "},
    {"million-annotations", 255, "Over budget: tags found in the document (limit 250000) (page 1)"},
    {"object-values", 255, "Over budget: values in arrays and dictionaries (limit 8000000) (object 5 0"},
    {"long-widths", 0, ""},
    {"prev-loop", 0, ""},
    {"page-tree-loop", 255, "Page tree loop encountered"},
    {"reference-loop", 255, ""},
    {"form-loop", 0, ""},
    {"many-strings", 0, ""},
    {"tagged-book", 0, ""},
};

class HostileFilesTest : public ::testing::TestWithParam<HostileShape> {
protected:
    void SetUp() override
    {
        if (kProgram == nullptr)
            GTEST_SKIP() << "the tagsmith program is not part of this build";
        // The program linked into a folder of its own, so that its error
        // log lands there.
        std::error_code ec;
        std::filesystem::create_hard_link(kProgram, m_programDir.File("tagsmith"), ec);
        if (ec)
            std::filesystem::copy_file(kProgram, m_programDir.File("tagsmith"));
        m_input = MakeShape(m_books, GetParam().name);
        ASSERT_TRUE(std::filesystem::exists(m_input));
    }

    MeasuredRun Brand(const std::string& output) const
    {
        return RunMeasured({m_programDir.File("tagsmith"), "-pdf", m_input, "-out", output, "-tag", "Name", "-new",
                            "Ada Lovelace", "-tag", "Site", "-new", "ada.example.org"},
                           {"XDG_CONFIG_HOME=" + m_programDir.File("config"),
                            "XDG_STATE_HOME=" + m_programDir.File("state")});
    }

    std::string Log() const
    {
        try {
            return ReadFileBytes(m_programDir.File("tagsmith.log"));
        } catch (...) {
            return "";
        }
    }

    ScopedTempDir m_programDir;
    ScopedTempDir m_books;
    std::string m_input;
};

TEST_P(HostileFilesTest, EndsAsExpectedWithinTheMemoryCeilingAndWritesOnlyTheOutput)
{
    const HostileShape& shape = GetParam();
    const std::string original = ReadFileBytes(m_input);
    ASSERT_LE(original.size(), 10u << 20) << "the shapes stand for files of at most 10 MB";
    const std::string output = m_books.File("branded.pdf");

    const MeasuredRun run = Brand(output);

    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.exitCode, shape.exitCode) << run.output << Log();
    EXPECT_LE(run.peakKilobytes, kCeilingKilobytes);
    EXPECT_EQ(ReadFileBytes(m_input), original);
    std::vector<std::string> expected = {std::filesystem::path(m_input).filename().string()};
    if (shape.exitCode == 0)
        expected.push_back("branded.pdf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(FolderContents(m_books.Path())), expected);

    const std::string log = Log();
    if (shape.exitCode == 0) {
        EXPECT_EQ(QpdfCheckProblems(output), "");
        const std::string text = PdfToText(output, 1);
        EXPECT_NE(text.find("Ada Lovelace"), std::string::npos) << text.substr(0, 400);
        EXPECT_EQ(text.find("-8-Name"), std::string::npos);
    } else {
        // One line for the user, the details in the log.
        EXPECT_TRUE(Contains(Wide(run.output), LoadText(133)) || Contains(Wide(run.output), LoadText(134)))
            << run.output;
        EXPECT_NE(log.find(m_input), std::string::npos) << log;
        EXPECT_NE(log.find(shape.logged), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostileFilesTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<HostileShape>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(HostileFilesBook, ABookOfTwoThousandTaggedPagesBrandsEveryPage)
{
    if (kProgram == nullptr)
        GTEST_SKIP() << "the tagsmith program is not part of this build";
    ScopedTempDir dir;
    const std::string book = MakeShape(dir, "tagged-book");
    ASSERT_TRUE(std::filesystem::exists(book));
    const std::string output = dir.File("branded.pdf");
    const MeasuredRun run = RunMeasured({kProgram, "-pdf", book, "-out", output, "-tag", "Name", "-new",
                                         "Ada Lovelace", "-tag", "Site", "-new", "ada.example.org"},
                                        {"XDG_CONFIG_HOME=" + dir.File("config")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string text = PdfToText(output);
    EXPECT_EQ(text.find("-8-"), std::string::npos);
    size_t values = 0;
    for (size_t at = text.find("Ada Lovelace"); at != std::string::npos; at = text.find("Ada Lovelace", at + 1))
        ++values;
    EXPECT_EQ(values, 2000u * 40u);
    const CommandResult links = RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(output) +
                                           " - | grep -ac 'ada.example.org'");
    EXPECT_EQ(links.output, "2000\n");
}

} // namespace
