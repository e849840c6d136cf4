// Replays every input stored under tests/fuzz-regressions/<target>/ through
// the body of that fuzz target (fuzz/targets/). Each file is a finding of a
// fuzzing run that has been fixed; replaying it must not crash, abort or
// (in a sanitizer build) raise a report.
#include "fuzz/targets/FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FuzzTarget {
    const char* name;
    int (*body)(const uint8_t*, size_t);
};

const FuzzTarget kTargets[] = {
    {"fuzz_objects", FuzzObjects},
    {"fuzz_xref", FuzzXref},
    {"fuzz_flate_predictor", FuzzFlatePredictor},
    {"fuzz_decrypt", FuzzDecrypt},
    {"fuzz_content", FuzzContent},
    {"fuzz_tounicode", FuzzToUnicode},
    {"fuzz_cff", FuzzCff},
    {"fuzz_type1", FuzzType1},
    {"fuzz_document", FuzzDocument},
};

fs::path RegressionsDir()
{
    return fs::path(TAGSMITH_SOURCE_DIR) / "tests" / "fuzz-regressions";
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegression : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzRegression, StoredInputsReplayCleanly)
{
    const fs::path dir = RegressionsDir() / GetParam().name;
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "no stored inputs for " << GetParam().name;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<uint8_t> bytes = ReadBytes(file);
        // Through an exact-size heap copy, as libFuzzer hands inputs over.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        EXPECT_EQ(GetParam().body(copy.get(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<FuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

// A folder whose name is no target would be silently skipped.
TEST(FuzzRegressionFolders, EveryFolderNamesATarget)
{
    if (!fs::is_directory(RegressionsDir()))
        return;
    for (const fs::directory_entry& entry : fs::directory_iterator(RegressionsDir())) {
        if (!entry.is_directory())
            continue;
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(std::any_of(std::begin(kTargets), std::end(kTargets), [&](const FuzzTarget& target) {
            return name == target.name;
        })) << name;
    }
}

} // namespace
