#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FontFixtures.h"

using namespace fontfixtures;

namespace {

// The committed tables must be what the generator makes of the reference
// data: nobody edits them by hand, and a script change is regenerated.
TEST(GeneratedTables, MatchTheGeneratorOutput)
{
    const std::string data = std::string(TAGSMITH_SHARED_DIR) + "/data";
    if (!HaveTool("python3") || !std::filesystem::is_directory(data)) {
        GTEST_SKIP() << "python3 or the reference data missing";
    }
    const std::string out = MakeTempDir();
    ASSERT_FALSE(out.empty());
    const std::string source = TAGSMITH_SOURCE_DIR;
    ASSERT_TRUE(RunCommand("python3 " + source + "/tools/gen_font_tables.py " + data + " --out " + out));
    for (const char* file :
         {"EncodingTables.cpp", "GlyphNameTable.cpp", "StandardFontTables.cpp", "CffTables.cpp"}) {
        EXPECT_TRUE(ReadFileBytes(out + "/" + file) == ReadFileBytes(source + "/pdf/fonts/generated/" + file))
            << file << " is out of date: run tools/gen_font_tables.py";
    }
    std::filesystem::remove_all(out);
}

} // namespace
