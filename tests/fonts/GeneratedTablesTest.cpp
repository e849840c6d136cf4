#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "FontFixtures.h"
#include "pdf/fonts/BaseLetters.h"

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
    ASSERT_TRUE(RunCommand("python3 " + source + "/tools/gen_base_letters.py --out " + out));
    EXPECT_TRUE(ReadFileBytes(out + "/BaseLetterTable.cpp") ==
                ReadFileBytes(source + "/pdf/fonts/generated/BaseLetterTable.cpp"))
        << "BaseLetterTable.cpp is out of date: run tools/gen_base_letters.py";
    std::filesystem::remove_all(out);
}

TEST(GeneratedTables, BaseLetters)
{
    const std::pair<char32_t, char32_t> cases[] = {
        {U'\u00EB', U'e'}, {U'\u00C5', U'A'},      {U'\u01D6', U'u'}, // two marks
        {U'\u1EC7', U'e'}, {U'\u03AC', U'\u03B1'}, {U'\u0439', U'\u0438'},
        {U'e', 0},         {U'\u00F8', 0}, // o with a stroke is a letter of its own
        {U'\u00E6', 0},    {0x1F600, 0},
    };
    for (const auto& [letter, base] : cases)
        EXPECT_EQ(BaseLetter(letter), base) << static_cast<unsigned>(letter);
}

} // namespace
