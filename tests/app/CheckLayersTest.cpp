// tools/check-layers run on small trees of its own: what it accepts, what it
// refuses, and where it says the fault is.

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

// The exit code stays -1 when the shell could not be started or did not exit normally, so it
// matches neither the 0 nor the 1 that the cases expect.
struct LayerRun {
    int exitCode = -1;
    std::string output;
};

LayerRun RunCheckLayers(const std::filesystem::path& root)
{
    // The quotes keep a path with spaces as one argument, and 2>&1 puts the script's error
    // messages into the same output as its report.
    const std::string command =
        "python3 '" + std::string(TAGSMITH_SOURCE_DIR) + "/tools/check-layers' '" + root.string() + "' 2>&1";
    LayerRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    // Reading to the end before pclose keeps the script from blocking on a full pipe while this
    // side waits for it to exit.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // The status is only an exit code when the process ended by itself; after a signal,
    // WEXITSTATUS would have no meaning.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The columns are padded; the checks read single spaces.
    run.output = std::regex_replace(run.output, std::regex(" +"), " ");
    return run;
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    // Callers can name files in folders that do not exist yet. The temporary stream below closes
    // at the end of its statement, so the text is written out before the script runs.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A tree whose includes all run downward, written both ways (from the root
// and relative to the including file), plus a system header.
void WriteCleanTree(const std::filesystem::path& root)
{
    // The tree gives five edges: pdf/objects to pdf/base, pdf/fonts to pdf/objects, app/settings
    // to app/platform, and app to both pdf/fonts and app/platform. The system header adds none,
    // and the generated folder counts as part of pdf/fonts. Another include between folders here
    // would change the "5 edges" expected below.
    WriteFile(root / "pdf/base/Error.h", "#pragma once\n#include <string>\n");
    WriteFile(root / "pdf/objects/PdfName.h", "#pragma once\n#include \"pdf/base/Error.h\"\n");
    WriteFile(root / "pdf/fonts/generated/Tables.h", "#pragma once\n#include \"../../objects/PdfName.h\"\n");
    WriteFile(root / "app/platform/TextConv.h", "#pragma once\n");
    WriteFile(root / "app/settings/Settings.cpp", "#include \"../platform/TextConv.h\"\n");
    WriteFile(root / "app/main.cpp", "#include \"pdf/fonts/generated/Tables.h\"\n#include \"app/platform/TextConv.h\"\n");
}

} // namespace

TEST(CheckLayers, AcceptsDownwardIncludesAndRefusesEachFault)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> extraFiles;
        int exitCode;
        std::vector<std::string> expectedOutput;
    };
    // The expected texts are searched for as substrings, with single spaces because RunCheckLayers
    // squeezes the padding. Line numbers follow from the file texts: in Console.cpp the upward
    // include comes after one include and an empty line, hence "Console.cpp:3".
    const std::vector<Case> cases = {
        {"clean tree", {}, 0, {"app/settings -> app/platform 1", "app -> pdf/fonts 1", "No edge runs upward (5 edges)"}},
        {"upward include from the root",
         {{"app/platform/Console.cpp", "#include \"app/platform/TextConv.h\"\n\n#include \"app/settings/Settings.h\"\n"},
          {"app/settings/Settings.h", "#pragma once\n"}},
         1,
         {"app/platform -> app/settings 1 UPWARD", "app/platform/Console.cpp:3"}},
        {"upward include relative to the file",
         {{"pdf/base/Warn.cpp", "#include \"../objects/PdfName.h\"\n"}},
         1,
         {"pdf/base -> pdf/objects 1 UPWARD", "pdf/base/Warn.cpp:1"}},
        {"source file in a folder of no layer",
         {{"app/extra/Helper.h", "#pragma once\n"}},
         1,
         {"Folder app/extra/ holds 1 source file(s) but is in no layer"}},
        {"include of a file outside the layers",
         {{"tests/support/Maker.h", "#pragma once\n"}, {"app/Job.cpp", "#include \"tests/support/Maker.h\"\n"}},
         1,
         {"app/Job.cpp:1: includes tests/support/Maker.h, which lies outside the layers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new tree, so that the extra files of one fault cannot show up in the
        // next.
        ScratchFolder tree;
        WriteCleanTree(tree.Path());
        for (const auto& [path, text] : c.extraFiles)
            WriteFile(tree.Path() / path, text);
        const LayerRun run = RunCheckLayers(tree.Path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& expected : c.expectedOutput)
            EXPECT_NE(run.output.find(expected), std::string::npos) << "missing: " << expected << "\n" << run.output;
    }
}
