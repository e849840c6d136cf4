#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FontFixtures.h"
#include "pdf/fonts/Encodings.h"
#include "pdf/fonts/FoFiType1C.h"

using namespace fontfixtures;

namespace {

// The reader borrows the bytes: callers keep them alive while it is used.
std::unique_ptr<CFoFiType1C> Read(const std::vector<uint8_t>& bytes)
{
    return CFoFiType1C::FromBytes(bytes.data(), static_cast<int>(bytes.size()));
}

const char* NameOf(const CFoFiType1C& font, int code)
{
    const char* name = font.GetEncoding()[code];
    return name ? name : "(none)";
}

TEST(FoFiType1C, PredefinedCharsetAndEncodings)
{
    CffLayout layout;
    std::vector<uint8_t> bytes = BuildCff(layout);
    auto font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetFontName(), "TestFont");
    EXPECT_EQ(font->GetNumGlyphs(), 4);
    EXPECT_FALSE(font->IsCIDKeyed());
    EXPECT_EQ(font->GetEncoding(), kStandardEncoding);

    layout.predefinedEncoding = 1;
    bytes = BuildCff(layout);
    font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetEncoding(), kCffExpertEncoding);
}

TEST(FoFiType1C, StrayByteAndEmptyStringIndex)
{
    // An empty String INDEX is two bytes; the Global Subr INDEX follows at once.
    CffLayout layout;
    layout.strayByte = true;
    layout.encoding = {0, 1, 'A'}; // format 0, one code: glyph 1 at 'A'
    std::vector<uint8_t> bytes = BuildCff(layout);
    auto font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetFontName(), "TestFont");
    EXPECT_STREQ(NameOf(*font, 'A'), "space"); // ISOAdobe glyph 1
}

TEST(FoFiType1C, Format0EncodingCountsGlyphZero)
{
    CffLayout layout;
    layout.numGlyphs = 5;
    // Custom charset: glyphs 1..4 are B, C, D and the first custom string.
    layout.strings = {"Custom.glyph"};
    layout.charset = {0, 0, 35, 0, 36, 0, 37, 0x01, 0x87}; // SIDs 35, 36, 37, 391
    layout.encoding = {0, 2, 0x42, 0x43, 0x44};            // n = 2: glyphs 1 and 2 only
    std::vector<uint8_t> bytes = BuildCff(layout);
    auto font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(NameOf(*font, 0x42), "B");
    EXPECT_STREQ(NameOf(*font, 0x43), "C");
    EXPECT_STREQ(NameOf(*font, 0x44), "(none)");

    layout.encoding = {0x80, 4, 10, 11, 12, 13, 2, 32, 0, 1, 14, 0x01, 0x87};
    bytes = BuildCff(layout);
    font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(NameOf(*font, 10), "B");
    EXPECT_STREQ(NameOf(*font, 13), "Custom.glyph");
    // Supplements: code 32 with SID 1, code 14 with a String INDEX SID.
    EXPECT_STREQ(NameOf(*font, 32), "space");
    EXPECT_STREQ(NameOf(*font, 14), "Custom.glyph");
}

TEST(FoFiType1C, Format1EncodingAndRangeCharsets)
{
    CffLayout layout;
    layout.numGlyphs = 6;
    layout.charset = {1, 0, 34, 2, 0, 66, 1};    // format 1: A B C (SIDs 34..36), then a b (66..67)
    layout.encoding = {1, 2, 0x41, 2, 0x61, 10}; // format 1: A..C, then a..(capped by the glyphs)
    std::vector<uint8_t> bytes = BuildCff(layout);
    auto font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(NameOf(*font, 0x41), "A");
    EXPECT_STREQ(NameOf(*font, 0x43), "C");
    EXPECT_STREQ(NameOf(*font, 0x61), "a");
    EXPECT_STREQ(NameOf(*font, 0x62), "b");
    EXPECT_STREQ(NameOf(*font, 0x63), "(none)");

    // The program's glyphs are its charset, whatever its encoding maps.
    EXPECT_EQ(font->GetGlyphNames(), (std::vector<std::string>{".notdef", "A", "B", "C", "a", "b"}));

    layout.charset = {2, 0, 34, 0, 4}; // format 2: A B C D E
    layout.encoding = {1, 1, 0x41, 4};
    bytes = BuildCff(layout);
    font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(NameOf(*font, 0x45), "E");
}

TEST(FoFiType1C, GlyphsBeyondAPredefinedCharsetHaveNoName)
{
    CffLayout layout;
    layout.numGlyphs = 100;
    layout.predefinedCharset = 2; // ExpertSubset: 87 glyphs
    std::vector<uint8_t> encoding = {0, 99};
    for (int code = 1; code <= 99; ++code) {
        encoding.push_back(static_cast<uint8_t>(code));
    }
    layout.encoding = encoding;
    std::vector<uint8_t> bytes = BuildCff(layout);
    auto font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(NameOf(*font, 1), "space");
    EXPECT_STRNE(NameOf(*font, 86), "(none)");
    EXPECT_STREQ(NameOf(*font, 87), "(none)");
    EXPECT_STREQ(NameOf(*font, 99), "(none)");
}

TEST(FoFiType1C, CidKeyedFontHasNoEncoding)
{
    CffLayout layout;
    layout.cidKeyed = true;
    layout.encoding = {0, 1, 0x41}; // present but not read
    std::vector<uint8_t> bytes = BuildCff(layout);
    auto font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsCIDKeyed());
    EXPECT_STREQ(font->GetFontName(), "TestFont");
    for (int code = 0; code < 256; ++code) {
        ASSERT_EQ(font->GetEncoding()[code], nullptr) << code;
    }
    EXPECT_TRUE(font->GetGlyphNames().empty()); // its glyphs have CIDs, not names
}

TEST(FoFiType1C, UnreadableStringsGiveEmptyNames)
{
    CffLayout layout;
    layout.numGlyphs = 2;
    layout.charset = {0, 0x02, 0x00}; // SID 512: no such custom string
    layout.encoding = {0, 1, 0x41};
    std::vector<uint8_t> bytes = BuildCff(layout);
    auto font = Read(bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(NameOf(*font, 0x41), "");
}

TEST(FoFiType1C, DamagedStructureGivesNoReader)
{
    CffLayout layout;
    layout.numGlyphs = 3;
    layout.charset = {0, 0, 34, 0, 35};
    layout.encoding = {0, 2, 0x41, 0x42};
    const std::vector<uint8_t> good = BuildCff(layout);
    ASSERT_NE(Read(good), nullptr);

    // Every truncation of a good font is read safely; most are refused.
    for (size_t length = 0; length < good.size(); ++length) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        auto font = Read(cut);
        if (font) {
            EXPECT_NE(font->GetFontName(), nullptr);
        }
    }
    EXPECT_EQ(CFoFiType1C::FromBytes(nullptr, 0), nullptr);

    struct Case {
        const char* what;
        size_t pos;
        uint8_t value;
    };
    const Case cases[] = {
        {"header size past the end", 2, 0xF0},
        {"offset size 0 in the Name INDEX", 6, 0},
        {"offset size 5 in the Name INDEX", 6, 5},
        {"Name INDEX count past the end", 4, 0xFF},
        {"Name INDEX end offset past the end", 10, 0xFF},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.pos] = c.value;
        EXPECT_EQ(Read(bad), nullptr) << c.what;
    }

    std::vector<uint8_t> truncated = good;
    truncated.pop_back();
    EXPECT_EQ(Read(truncated), nullptr) << "encoding cut short";
    layout.charset = {3, 0, 0};
    EXPECT_EQ(Read(BuildCff(layout)), nullptr) << "unknown charset format";
}

// Fonts Ghostscript embeds as CFF: the name inside is the font the
// PostScript asked for, and the shown codes carry the expected glyphs.
TEST(FoFiType1C, FontsEmbeddedByGhostscript)
{
    if (!HaveTool("gs") || !HaveTool("qpdf")) {
        GTEST_SKIP() << "Ghostscript or qpdf missing";
    }
    const std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string ps =
        "%!PS\n"
        "/Times-Roman findfont 24 scalefont setfont 72 700 moveto (Hello fi) show\n"
        "/Helvetica-Bold findfont 18 scalefont setfont 72 650 moveto (Tag 42) show\n"
        "/Courier findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\n"
        "/Encoding ISOLatin1Encoding def currentdict end /Courier-Latin1 exch definefont\n"
        "14 scalefont setfont 72 600 moveto (caf\\351 na\\357ve) show\nshowpage\n";
    std::vector<std::string> programs = EmbeddedCffPrograms(dir, ps);
    ASSERT_EQ(programs.size(), 3u) << "in " << dir;

    // Expected glyphs per font by code, from the text each one shows.
    std::map<std::string, std::map<int, std::string>> expected = {
        {"Times-Roman", {{'H', "H"}, {'o', "o"}, {' ', "space"}}},
        {"Helvetica-Bold", {{'T', "T"}, {'4', "four"}, {'2', "two"}}},
        {"Courier", {{'c', "c"}, {0xE9, "eacute"}, {0xEF, "idieresis"}}},
    };
    for (const std::string& program : programs) {
        auto font = CFoFiType1C::FromBytes(reinterpret_cast<const unsigned char*>(program.data()),
                                           static_cast<int>(program.size()));
        ASSERT_NE(font, nullptr);
        auto it = expected.find(font->GetFontName());
        ASSERT_NE(it, expected.end()) << "unexpected font " << font->GetFontName();
        EXPECT_GT(font->GetNumGlyphs(), 1);
        for (const auto& [code, glyph] : it->second) {
            EXPECT_STREQ(NameOf(*font, code), glyph.c_str()) << it->first << " code " << code;
        }
        expected.erase(it);
    }
    EXPECT_TRUE(expected.empty());
    std::filesystem::remove_all(dir);
}

} // namespace
