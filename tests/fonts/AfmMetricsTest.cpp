// Reading AFM files: the lines that count, the base font name made of them,
// and files that are missing, endless or hostile.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "pdf/base/PdfExcpt.h"
#include "pdf/fonts/AfmMetrics.h"
#include "support/ObjectFixtures.h"
#include "support/QpdfFixtures.h"

namespace {

using namespace std::string_literals;

// The struct pairs the text of one AFM file with what reading it must give. A bbox left as {} is
// four zeros, and an empty widths list means that no code moved off the default.
struct AfmCase {
    const char* what;
    std::string text;
    std::string baseFontName;
    std::array<int, 4> bbox;
    std::vector<std::pair<int, int>> widths; // code, width; every other code keeps 600
};

// Lists only the codes whose width differs from the default, so {65, 722} gives "65:722 " and
// untouched widths give "". A failed comparison then prints a few pairs instead of 256 numbers. A
// width read as exactly the default leaves no trace.
std::string Describe(const std::array<int, 256>& widths)
{
    std::string text;
    for (size_t code = 0; code < widths.size(); ++code) {
        if (widths[code] != AfmMetrics::kDefaultWidth)
            text += std::to_string(code) + ":" + std::to_string(widths[code]) + " ";
    }
    return text;
}

TEST(AfmMetrics, LinesThatCountAndTheBaseFontName)
{
    // The base name drops blanks and appends the weight after a hyphen, unless the weight is
    // Regular or Medium. Family Helvetica or Times takes FontName instead, also without blanks,
    // and the weight is ignored; "Times Roman" does not match and is treated as an ordinary
    // family. A box counts only with all four numbers. The smallest int is written as -2147483647
    // - 1 because 2147483648 does not fit an int. The s suffix on the NUL case keeps the bytes
    // after the NUL, which a plain literal would lose.
    const AfmCase cases[] = {
        {"family and weight", "FamilyName Times New Roman\nWeight Bold\n", "TimesNewRoman-Bold", {}, {}},
        {"Regular is no weight", "FamilyName Times New Roman\nWeight Regular\n", "TimesNewRoman", {}, {}},
        {"Medium is no weight", "FamilyName Times New Roman\nWeight Medium\n", "TimesNewRoman", {}, {}},
        {"a standard family takes FontName",
         "FamilyName Helvetica\nFontName Helvetica-Oblique\nWeight Bold\n",
         "Helvetica-Oblique",
         {},
         {}},
        {"the standard families exactly",
         "FamilyName Times Roman\nFontName Times-Roman\n",
         "TimesRoman",
         {},
         {}},
        {"CR LF line ends",
         "FamilyName Times New Roman\r\nWeight Bold\r\nC 65 ; WX 722 ; N A ;\r\n",
         "TimesNewRoman-Bold",
         {},
         {{65, 722}}},
        {"a name line read as such, not as a box",
         "FontName FontBBox 1 2 3 4\nFamilyName Times\n",
         "FontBBox1234",
         {},
         {}},
        {"box", "FontBBox -166 -225 1000 931\n", "", {-166, -225, 1000, 931}, {}},
        {"box with three numbers", "FontBBox 1 2 3\n", "", {}, {}},
        {"widths in and out of range",
         "C -1 ; WX 500 ; N foo ;\nC 65 ; WX 722 ; N A ;\nC 0 ; WX 0 ;\nC 255 ; WX -3\nC 256 ; WX 9 ;\n",
         "",
         {},
         {{0, 0}, {65, 722}, {255, -3}}},
        {"not char lines",
         "Comment C 65 ; WX 1\nCH <41> ; WX 100 ;\nC 66 WX 100 ;\nCC Aacute 2 ;\nC 67 ; W0X 5 ;\n",
         "",
         {},
         {}},
        {"numbers past the int range stop at its limits",
         "C 66 ; WX 99999999999\nFontBBox 1 2 3 -99999999999",
         "",
         {1, 2, 3, -2147483647 - 1},
         {{66, 2147483647}}},
        {"the last line needs no line end",
         "FamilyName Times New Roman\nWeight Bold",
         "TimesNewRoman-Bold",
         {},
         {}},
        {"a name line cut at a NUL byte", "FamilyName Ti\0mes\nWeight Bold\n"s, "Ti-Bold", {}, {}},
    };
    ScopedTempDir dir;
    for (const AfmCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one path, so each must be read before the next one overwrites it.
        const std::string path = dir.File("case.afm");
        WriteFileBytes(path, c.text);
        const AfmMetrics metrics = ReadAfmMetrics(path);
        EXPECT_EQ(metrics.BaseFontName(), c.baseFontName);
        EXPECT_EQ(metrics.bbox, c.bbox);
        std::array<int, 256> widths;
        // The array starts uninitialized, so it must be filled before the listed codes are
        // overlaid.
        widths.fill(AfmMetrics::kDefaultWidth);
        for (const auto& [code, width] : c.widths)
            widths[static_cast<size_t>(code)] = width;
        EXPECT_EQ(Describe(metrics.widths), Describe(widths));
    }
}

TEST(AfmMetrics, FieldsAsRead)
{
    ScopedTempDir dir;
    WriteFileBytes(dir.File("a.afm"),
                   "StartFontMetrics 2.0\nFontName Foo-Bar\nFamilyName Foo\nWeight Semi Bold\n"
                   "FullName Foo Semi Bold\nFontName\nFamilyName\n");
    const AfmMetrics metrics = ReadAfmMetrics(dir.File("a.afm"));
    EXPECT_EQ(metrics.fontName, ""); // the later, empty line wins
    EXPECT_EQ(metrics.familyName, "");
    // The field keeps its inner blank; only BaseFontName() removes it.
    EXPECT_EQ(metrics.weight, "Semi Bold");
    // An empty family still gets the hyphen and weight, so the name starts with "-".
    EXPECT_EQ(metrics.BaseFontName(), "-SemiBold");
}

TEST(AfmMetrics, NoFileGivesTheInitialValues)
{
    ScopedTempDir dir;
    const std::string fifo = dir.File("fifo.afm");
    // If the FIFO could not be made, its path would merely repeat the missing-file case.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer would block a plain open; a folder is no file.
    for (const std::string& path : {dir.File("missing.afm"), fifo, dir.Path()}) {
        SCOPED_TRACE(path);
        const AfmMetrics metrics = ReadAfmMetrics(path);
        EXPECT_EQ(metrics.fontName + metrics.familyName + metrics.weight, "");
        // The parentheses keep the macro from splitting its argument at the comma in the template
        // list.
        EXPECT_EQ(metrics.bbox, (std::array<int, 4>{}));
        EXPECT_EQ(Describe(metrics.widths), "");
    }
}

TEST(AfmMetrics, HostileFilesAreBounded)
{
    ScopedTempDir dir;
    // A line far longer than any AFM line: its start is read, the lines
    // after it still count.
    const std::string longName(100000, 'N');
    WriteFileBytes(dir.File("long.afm"), "FontName " + longName + "\nC 65 ; WX 722\n");
    const AfmMetrics longLine = ReadAfmMetrics(dir.File("long.afm"));
    // The line is cut at 4096 bytes and "FontName " takes 9 of them, which leaves 4087 letters of
    // the name.
    EXPECT_EQ(longLine.fontName, std::string(4096 - 9, 'N'));
    // The rest of the cut line has to be skipped up to its line end; otherwise the width line
    // would not be recognized.
    EXPECT_EQ(longLine.widths[65], 722);

    // 65 MiB without a line end (sparse: nothing is written to the disk).
    const std::string huge = dir.File("huge.afm");
    // The file begins with a valid line, yet its size must raise an error rather than return what
    // was read so far.
    WriteFileBytes(huge, "FontName Huge\n");
    ASSERT_EQ(::truncate(huge.c_str(), 65LL << 20), 0);
    EXPECT_TRUE(ThrowsPdfExcpt([&] { ReadAfmMetrics(huge); }, "ReadAfmMetrics()", "AFM file is too large"));
}

} // namespace
