#include "app/platform/SystemFonts.h"
#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// The face's file where the system has it, else the family's regular one.
std::string FaceOr(const char* face, const char* regular)
{
    return fs::exists(kDejaVu / face) ? face : regular;
}

} // namespace

TEST(SystemFonts, EachStyleGetsTheDejaVuFaceOfItsLook)
{
    struct Case {
        FallbackFontStyle style;
        std::string file;
    };
    const Case cases[] = {
        {{}, "DejaVuSans.ttf"},
        {{.serif = true}, "DejaVuSerif.ttf"},
        {{.bold = true}, "DejaVuSans-Bold.ttf"},
        {{.serif = true, .bold = true}, "DejaVuSerif-Bold.ttf"},
        {{.fixedPitch = true}, "DejaVuSansMono.ttf"},
        // Fixed pitch wins over serif: a serif typewriter face falls back to mono.
        {{.serif = true, .fixedPitch = true}, "DejaVuSansMono.ttf"},
        {{.bold = true, .fixedPitch = true}, "DejaVuSansMono-Bold.ttf"},
        {{.italic = true}, FaceOr("DejaVuSans-Oblique.ttf", "DejaVuSans.ttf")},
        {{.serif = true, .bold = true, .italic = true},
         FaceOr("DejaVuSerif-BoldItalic.ttf", "DejaVuSerif-Bold.ttf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string found = SystemFonts::FindFallbackFont(c.style);
        EXPECT_EQ(fs::path(found).filename().string(), c.file) << found;
        EXPECT_TRUE(SystemFonts::IsTrueTypeFile(found));
        // Kept for the run: the same answer again.
        EXPECT_EQ(SystemFonts::FindFallbackFont(c.style), found);
    }
}

TEST(SystemFonts, AMissingFamilyFallsBackToTheNextThenToAnyTrueTypeFont)
{
    const std::string missing = "Tagsmith No Such Family";
    EXPECT_EQ(SystemFonts::FindFace(missing, false, false), "");
    EXPECT_EQ(SystemFonts::FindTrueType({missing, "DejaVu Sans"}, true, false),
              (kDejaVu / "DejaVuSans-Bold.ttf").string());
    // With no family to go by, whatever TrueType font ranks first.
    const std::string any = SystemFonts::FindTrueType({missing}, false, false);
    EXPECT_TRUE(SystemFonts::IsTrueTypeFile(any)) << any;
    // A family with only CFF faces is none to take.
    EXPECT_EQ(SystemFonts::FindFace("Nimbus Sans", false, false), "");
}

TEST(SystemFonts, OnlySingleTrueTypeFontsWithOutlinesAreTaken)
{
    ScratchFolder scratch;
    const fs::path sans = kDejaVu / "DejaVuSans.ttf";
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(scratch.Path() / name, std::ios::binary) << bytes;
        return (scratch.Path() / name).string();
    };
    std::ifstream in(sans, std::ios::binary);
    const std::string sansBytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    EXPECT_TRUE(SystemFonts::IsTrueTypeFile(sans.string()));
    EXPECT_FALSE(SystemFonts::IsTrueTypeFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"));
    EXPECT_FALSE(SystemFonts::IsTrueTypeFile((scratch.Path() / "missing.ttf").string()));
    EXPECT_FALSE(SystemFonts::IsTrueTypeFile(write("text.ttf", "This is a text file, not a font.\n")));
    EXPECT_FALSE(SystemFonts::IsTrueTypeFile(write("collection.ttc", "ttcf" + sansBytes.substr(4))));
    // Cut off inside the table directory, before the glyf entry.
    EXPECT_FALSE(SystemFonts::IsTrueTypeFile(write("short.ttf", sansBytes.substr(0, 40))));
}
