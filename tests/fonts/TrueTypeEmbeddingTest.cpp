// Embedding a replacement TrueType font: the subset program checked with
// fontTools (which shares no code with FreeType or HarfBuzz), its widths
// against the AFM of the metrics converter, a PDF that uses it checked with
// poppler and qpdf, and the fonts that must be refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "pdf/base/PdfExcpt.h"
#include "pdf/fonts/CharCodeToUnicode.h"
#include "pdf/fonts/ReplacementFontObjects.h"
#include "pdf/fonts/TrueTypeConverter.h"
#include "pdf/fonts/TrueTypeEmbedding.h"
#include "support/EbookMakers.h"
#include "support/QpdfFixtures.h"

namespace {

namespace fs = std::filesystem;

const char* const kPython = "/usr/bin/python3"; // Debian's, which has python3-fonttools
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation/";

// What fontTools reads in a subset, beside its original font: the glyph
// count, whether a (3,1) cmap is there, and for every Windows-1252 code the
// subset's cmap maps "code subsetWidth originalWidth" (font units).
const char* const kSubsetOracle = R"PY(
import sys
from fontTools.ttLib import TTFont
subset, original = TTFont(sys.argv[1]), TTFont(sys.argv[2], fontNumber=0)
print('glyphs %d' % subset['maxp'].numGlyphs)
print('cmap31 %s' % ('yes' if subset['cmap'].getcmap(3, 1) else 'no'))
cmap, originalCmap = subset.getBestCmap(), original.getBestCmap()
for code in range(256):
    try:
        char = bytes([code]).decode('cp1252')
    except UnicodeDecodeError:
        continue
    name = cmap.get(ord(char))
    if name is not None and subset.getGlyphID(name) != 0:
        print('%d %d %d' % (code, subset['hmtx'][name][0], original['hmtx'][originalCmap[ord(char)]][0]))
)PY";

// The font descriptor facts as fontTools reads them, in 1/1000 em.
const char* const kDescriptorOracle = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import ControlBoundsPen
font = TTFont(sys.argv[1], fontNumber=0)
upem = font['head'].unitsPerEm
def k(v):
    m = (abs(v) * 2000 + upem) // (2 * upem)
    return int(-m if v < 0 else m)
head, hhea, os2 = font['head'], font['hhea'], font['OS/2']
if os2.version >= 2 and os2.sCapHeight > 0:
    cap = os2.sCapHeight
else:
    pen = ControlBoundsPen(font.getGlyphSet())
    font.getGlyphSet()[font.getBestCmap()[ord('H')]].draw(pen)
    cap = pen.bounds[3]
print('%d %d %d %d %d %d %d %s' % (k(hhea.ascent), k(hhea.descent), k(cap), k(head.xMin), k(head.yMin),
                                   k(head.xMax), k(head.yMax), font['post'].italicAngle))
)PY";

// Makes test fonts from a real one: `fstype IN OUT VALUE` sets the OS/2
// embedding bits; `symbol IN OUT` leaves only a Microsoft symbol cmap;
// `collection OUT IN...` joins fonts into a TrueType collection.
const char* const kFontMaker = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
mode = sys.argv[1]
if mode == 'fstype':
    font = TTFont(sys.argv[2])
    font['OS/2'].fsType = int(sys.argv[4], 0)
    font.save(sys.argv[3])
elif mode == 'symbol':
    font = TTFont(sys.argv[2])
    symbols = CmapSubtable.newSubtable(4)
    symbols.platformID, symbols.platEncID, symbols.language = 3, 0, 0
    symbols.cmap = {0xF041: font.getBestCmap()[0x41]}
    font['cmap'].tables = [symbols]
    font.save(sys.argv[3])
elif mode == 'collection':
    collection = TTCollection()
    collection.fonts = [TTFont(path) for path in sys.argv[3:]]
    collection.save(sys.argv[2])
)PY";

bool HaveFontTools()
{
    return RunCommand(std::string(kPython) + " -c 'import fontTools' 2>/dev/null").exitCode == 0;
}

std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const PdfExcpt& error) {
        return error.GetContext() + ": " + error.GetMessage();
    }
    return "";
}

// code -> WX of the AFM's "C code ; WX width ; ..." lines.
std::map<int, int> AfmWidths(const std::string& afm)
{
    std::map<int, int> widths;
    for (const std::string& line : Lines(afm)) {
        int code = 0, width = 0;
        if (std::sscanf(line.c_str(), "C %d ; WX %d", &code, &width) == 2)
            widths[code] = width;
    }
    return widths;
}

class TrueTypeEmbeddingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveFontTools())
            GTEST_SKIP() << "Debian's python3-fonttools is missing";
        WriteFileBytes(m_maker, kFontMaker);
    }

    // A font made by kFontMaker; fails the test when the maker does.
    void MakeFont(const std::string& arguments)
    {
        EXPECT_EQ(RunCommand(std::string(kPython) + " " + m_maker + " " + arguments).exitCode, 0)
            << arguments;
    }

    std::string Python(const char* script, const std::string& arguments)
    {
        const std::string path = m_dir.File("script.py");
        WriteFileBytes(path, script);
        const CommandResult result = RunCommand(std::string(kPython) + " " + path + " " + arguments);
        EXPECT_EQ(result.exitCode, 0) << arguments;
        return result.output;
    }

    // The glyph count of a font (a program written to a file first).
    int GlyphCount(const std::string& path)
    {
        return std::atoi(Python("import sys\nfrom fontTools.ttLib import TTFont\n"
                                "print(TTFont(sys.argv[1])['maxp'].numGlyphs)\n",
                                path)
                             .c_str());
    }

    ScopedTempDir m_dir;
    const std::string m_maker = m_dir.File("maker.py");
};

struct RealFont {
    std::string path;
    std::string postScriptName;
    int flags;
};

TEST_F(TrueTypeEmbeddingTest, SubsetsOfRealFontsKeepEveryDrawableCode)
{
    const std::string collection = m_dir.File("Pair.ttc");
    MakeFont("collection " + collection + " " + kDejaVu + "DejaVuSans-Bold.ttf " + kDejaVu +
             "DejaVuSans.ttf");
    const RealFont fonts[] = {
        {kDejaVu + "DejaVuSans.ttf", "DejaVuSans", 32},
        {kDejaVu + "DejaVuSerif-Bold.ttf", "DejaVuSerif-Bold", 32 | 2 | 1 << 18},
        {kLiberation + "LiberationSans-Regular.ttf", "LiberationSans", 32},
        {kLiberation + "LiberationSerif-Italic.ttf", "LiberationSerif-Italic", 32 | 2 | 64},
        {kLiberation + "LiberationMono-Regular.ttf", "LiberationMono", 32 | 1 | 2},
        // Of a collection, its first font.
        {collection, "DejaVuSans-Bold", 32 | 1 << 18},
    };
    for (const RealFont& font : fonts) {
        SCOPED_TRACE(font.path);
        ASSERT_TRUE(fs::exists(font.path)) << "install the font packages of scripts/install-deps";
        const TrueTypeEmbedding embedding = EmbedTrueType(font.path);
        EXPECT_EQ(embedding.postScriptName, font.postScriptName);
        EXPECT_EQ(embedding.flags, font.flags);

        // fontTools opens the subset; its (3,1) cmap maps exactly the codes of
        // hasGlyph, to glyphs as wide as the original's.
        const std::string program = m_dir.File("subset.ttf");
        WriteFileBytes(program, embedding.fontProgram);
        std::istringstream seen(Python(kSubsetOracle, program + " " + ShellQuote(font.path)));
        std::string key, value;
        seen >> key >> value;
        const int glyphCount = std::atoi(value.c_str());
        seen >> key >> value;
        EXPECT_EQ(value, "yes") << "no (3,1) cmap";
        std::array<bool, 256> mapped{};
        int code = 0, subsetWidth = 0, originalWidth = 0;
        while (seen >> code >> subsetWidth >> originalWidth) {
            mapped[static_cast<size_t>(code)] = true;
            EXPECT_EQ(subsetWidth, originalWidth) << code;
        }
        EXPECT_EQ(mapped, embedding.hasGlyph);
        EXPECT_TRUE(embedding.hasGlyph[0x80] && embedding.hasGlyph['A'] && embedding.hasGlyph[0xFF]);
        for (const int undrawable : {0x00, 0x1F, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
            EXPECT_FALSE(embedding.hasGlyph[static_cast<size_t>(undrawable)]) << undrawable;
        // .notdef, the codes' glyphs and the components of composite ones.
        EXPECT_GT(glyphCount, 200);
        EXPECT_LT(glyphCount, 400);
        // Liberation has few glyphs beyond Latin-1, DejaVu thousands.
        const std::string original = font.path == collection ? kDejaVu + "DejaVuSans-Bold.ttf" : font.path;
        EXPECT_LT(embedding.fontProgram.size() * 2, fs::file_size(original));

        // The widths are the metrics converter's, code for code.
        const std::string copy = m_dir.File("copy" + fs::path(font.path).extension().string());
        fs::copy_file(font.path, copy, fs::copy_options::overwrite_existing);
        const std::map<int, int> afmWidths = AfmWidths(ReadFileBytes(ConvertTrueType(copy)));
        for (size_t c = 0; c < 256; ++c) {
            const auto found = afmWidths.find(static_cast<int>(c));
            EXPECT_EQ(embedding.hasGlyph[c], found != afmWidths.end()) << c;
            EXPECT_EQ(embedding.widths[c], found != afmWidths.end() ? found->second : 0) << c;
        }

        std::istringstream facts(Python(kDescriptorOracle, ShellQuote(font.path)));
        int ascent = 0, descent = 0, capHeight = 0;
        std::array<int, 4> bbox{};
        double italicAngle = 0;
        facts >> ascent >> descent >> capHeight >> bbox[0] >> bbox[1] >> bbox[2] >> bbox[3] >> italicAngle;
        EXPECT_EQ(embedding.ascent, ascent);
        EXPECT_EQ(embedding.descent, descent);
        EXPECT_EQ(embedding.capHeight, capHeight);
        EXPECT_EQ(embedding.bbox, bbox);
        EXPECT_DOUBLE_EQ(embedding.italicAngle, italicAngle);
        EXPECT_EQ(embedding.stemV, (font.flags & 1 << 18) ? 166 : 88);
    }
}

TEST_F(TrueTypeEmbeddingTest, SubsetOfChosenCharacters)
{
    // U+4E00 is not in DejaVu Sans: asked for, it is simply not there.
    const std::string program = SubsetTrueType(kDejaVu + "DejaVuSans.ttf", {'A', 0x20AC, 0x4E00});
    const std::string path = m_dir.File("subset.ttf");
    WriteFileBytes(path, program);
    EXPECT_EQ(Python(R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
print(font['maxp'].numGlyphs, sorted('%X' % u for u in font.getBestCmap()))
)PY",
                     path),
              "3 ['20AC', '41']\n");
}

// A fallback font's subset keeps each glyph at its id, so codes written
// before the subset was made draw the same glyphs; the glyphs not asked
// for are empty, and an accented letter keeps the glyphs it is built of.
TEST_F(TrueTypeEmbeddingTest, GlyphIdSubsetKeepsTheIds)
{
    const CGlyphIdFont font(kDejaVu + "DejaVuSans.ttf");
    EXPECT_EQ(font.FamilyName(), "DejaVu Sans");
    EXPECT_EQ(font.Description().postScriptName, "DejaVuSans");
    const std::uint16_t alpha = font.GlyphFor(0x3B1);
    const std::uint16_t eDiaeresis = font.GlyphFor(0xEB);
    ASSERT_NE(alpha, 0);
    ASSERT_NE(eDiaeresis, 0);
    EXPECT_EQ(font.GlyphFor(0xE000), 0); // private use: DejaVu has none
    const std::string path = m_dir.File("ids.ttf");
    WriteFileBytes(path, font.Subset({alpha, eDiaeresis}));
    // id: outline points and advance, of each glyph with an outline.
    const std::string expected = "glyphs " + std::to_string(std::max(alpha, eDiaeresis) + 1) + "\n";
    const std::string read = Python(R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
glyf, order = font['glyf'], font.getGlyphOrder()
print('glyphs %d' % len(order))
for gid, name in enumerate(order):
    points = len(glyf[name].getCoordinates(glyf)[0])
    if gid and points:
        print(gid, font['hmtx'][name][0])
)PY",
                                    path);
    EXPECT_EQ(read.substr(0, expected.size()), expected) << read;
    // DejaVu's em is 2048 units.
    EXPECT_NE(read.find("\n" + std::to_string(alpha) + " " + std::to_string(1350)), std::string::npos)
        << read;
    EXPECT_EQ(font.AdvanceOf(alpha), 659); // 1350 / 2048 em
    EXPECT_NE(read.find("\n" + std::to_string(eDiaeresis) + " "), std::string::npos) << read;
    // "ë" is built of "e" and the diaeresis: "e" has an outline too, nothing else.
    EXPECT_NE(read.find("\n" + std::to_string(font.GlyphFor('e')) + " "), std::string::npos) << read;
    EXPECT_EQ(read.find("\n" + std::to_string(font.GlyphFor('a')) + " "), std::string::npos) << read;
}

TEST(TrueTypeEmbeddingCMap, GlyphIdsReadBackWithSurrogatePairs)
{
    const std::string text = GlyphIdToUnicodeCMap({{0x0123, 0x3B1}, {0x1F00, 0x1D400}, {7, 0xEB}});
    EXPECT_NE(text.find("<0000> <FFFF>\nendcodespacerange\n"), std::string::npos);
    EXPECT_NE(text.find("<1F00> <D835DC00>"), std::string::npos) << text;
    CCharCodeToUnicode* map = CCharCodeToUnicode::FromCMapText(text.data(), text.size(), 16);
    uint32_t values[CCharCodeToUnicode::kMaxUnicodeValues] = {};
    ASSERT_EQ(map->GetUnicode(0x0123, values, CCharCodeToUnicode::kMaxUnicodeValues), 1);
    EXPECT_EQ(values[0], 0x3B1u);
    ASSERT_EQ(map->GetUnicode(7, values, CCharCodeToUnicode::kMaxUnicodeValues), 1);
    EXPECT_EQ(values[0], 0xEBu);
    // Our reader keeps the pair as its two units, which the page text joins.
    ASSERT_EQ(map->GetUnicode(0x1F00, values, CCharCodeToUnicode::kMaxUnicodeValues), 2);
    EXPECT_EQ(values[0], 0xD835u);
    EXPECT_EQ(values[1], 0xDC00u);
    map->Release();
}

TEST(TrueTypeEmbeddingCMap, ReadsBackThroughOurToUnicodeParser)
{
    std::array<bool, 256> codes{};
    for (int code = 0; code < 256; ++code)
        codes[static_cast<size_t>(code)] = code != 'B'; // controls and undefined bytes included
    const std::string text = WinAnsiToUnicodeCMap(codes);
    EXPECT_NE(text.find("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"), std::string::npos);
    EXPECT_NE(text.find("100 beginbfchar\n"), std::string::npos) << "blocks of at most 100";

    CCharCodeToUnicode* map = CCharCodeToUnicode::FromCMapText(text.data(), text.size(), 8);
    const auto unicodeOf = [map](uint32_t code) {
        uint32_t values[CCharCodeToUnicode::kMaxUnicodeValues] = {};
        return map->GetUnicode(code, values, CCharCodeToUnicode::kMaxUnicodeValues) == 1 ? values[0] : 0u;
    };
    const std::pair<uint32_t, uint32_t> expected[] = {
        {0x80, 0x20AC}, {0x41, 0x41}, {0x20, 0x20}, {0x99, 0x2122}, {0x9F, 0x0178}, {0xE9, 0xE9},
        {0xFF, 0xFF},   {'B', 0},     {0x81, 0},    {0x9D, 0},      {0x0A, 0},      {0x7F, 0},
    };
    for (const auto& [code, unicode] : expected)
        EXPECT_EQ(unicodeOf(code), unicode) << std::hex << code;
    int mappedCodes = 0;
    for (uint32_t code = 0; code < 256; ++code)
        mappedCodes += unicodeOf(code) != 0;
    EXPECT_EQ(mappedCodes, 256 - 32 - 1 - 5 - 1); // less controls, DEL, the undefined bytes and 'B'
    map->Release();
}

// One page in the embedded subset, as the font job will write it: a
// TrueType font with WinAnsiEncoding, the widths, the descriptor's facts,
// /FontFile2 and a ToUnicode CMap.
std::string WriteEmbeddedFontPdf(const std::string& path, const TrueTypeEmbedding& font,
                                 const std::string& text)
{
    std::string bbox;
    for (const int value : font.bbox)
        bbox += std::to_string(value) + " ";
    const std::string name = "/TGSMAA+" + font.postScriptName;
    return WriteObjectsPdf(
        path,
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R >> >> "
            "/Contents 4 0 R >>",
            StreamBody("BT /F1 20 Tf 20 40 Td (" + text + ") Tj ET"),
            "<< /Type /Font /Subtype /TrueType /BaseFont " + name +
                " /Encoding /WinAnsiEncoding /FirstChar 0 /LastChar 255 " + FontWidthsText(font.widths) +
                " /FontDescriptor 6 0 R /ToUnicode 8 0 R >>",
            "<< /Type /FontDescriptor /FontName " + name + " /Flags " + std::to_string(font.flags) +
                " /FontBBox [" + bbox + "] /ItalicAngle " + std::to_string(font.italicAngle) + " /Ascent " +
                std::to_string(font.ascent) + " /Descent " + std::to_string(font.descent) + " /CapHeight " +
                std::to_string(font.capHeight) + " /StemV " + std::to_string(font.stemV) +
                " /FontFile2 7 0 R >>",
            StreamBody(font.fontProgram, " /Length1 " + std::to_string(font.fontProgram.size())),
            StreamBody(WinAnsiToUnicodeCMap(font.hasGlyph)),
        });
}

// How many pixels of a PGM picture (P5, 8 bits) are darker than mid grey.
int DarkPixels(const std::string& pgm)
{
    std::istringstream header(pgm);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (magic != "P5" || maximum != 255 || pgm.size() < pixels)
        return -1;
    int dark = 0;
    for (size_t i = pgm.size() - pixels; i < pgm.size(); ++i)
        dark += static_cast<unsigned char>(pgm[i]) < 128;
    return dark;
}

TEST_F(TrueTypeEmbeddingTest, PopplerDrawsAndReadsTheEmbeddedSubset)
{
    for (const std::string& source :
         {kDejaVu + "DejaVuSans.ttf", kLiberation + "LiberationSerif-Italic.ttf"}) {
        SCOPED_TRACE(source);
        const TrueTypeEmbedding font = EmbedTrueType(source);
        const std::string text = "Caf\xE9 \x80 5 \x93quoted\x94 \xC6gir";
        const std::string pdf = WriteEmbeddedFontPdf(m_dir.File("embedded.pdf"), font, text);
        EXPECT_EQ(RunCommand("qpdf --check " + pdf + " >/dev/null 2>&1").exitCode, 0);

        const CommandResult fonts = RunCommand("pdffonts " + pdf + " 2>&1");
        const std::vector<std::string> lines = Lines(fonts.output);
        ASSERT_EQ(lines.size(), 3u) << fonts.output;
        std::istringstream row(lines[2]);
        std::string name, type, encoding, embedded, subset, unicode;
        row >> name >> type >> encoding >> embedded >> subset >> unicode;
        EXPECT_EQ(name, "TGSMAA+" + font.postScriptName);
        EXPECT_EQ(type + " " + encoding + " " + embedded + " " + subset + " " + unicode,
                  "TrueType WinAnsi yes yes yes");

        const std::vector<std::string> read = Lines(RunCommand("pdftotext -q " + pdf + " -").output);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read[0], "Caf\xC3\xA9 \xE2\x82\xAC 5 \xE2\x80\x9Cquoted\xE2\x80\x9D \xC3\x86gir");

        // A font program poppler cannot read draws nothing, without a word on
        // stderr; one whose codes reach the wrong glyphs draws other letters.
        // So the page must look exactly as with the whole font embedded.
        const auto draw = [this](const std::string& file) {
            const CommandResult picture =
                RunCommand("pdftoppm -r 72 -gray " + file + " 2>" + m_dir.File("err"));
            EXPECT_EQ(picture.exitCode, 0);
            EXPECT_EQ(ReadFileBytes(m_dir.File("err")), "");
            return picture.output;
        };
        TrueTypeEmbedding whole = font;
        whole.fontProgram = ReadFileBytes(source);
        const std::string picture = draw(pdf);
        EXPECT_GT(DarkPixels(picture), 200) << "the text was not drawn";
        EXPECT_TRUE(picture == draw(WriteEmbeddedFontPdf(m_dir.File("whole.pdf"), whole, text)))
            << "the subset draws otherwise than the whole font";
    }
}

TEST_F(TrueTypeEmbeddingTest, UnusableFontsAreRefused)
{
    const std::string dejaVu = kDejaVu + "DejaVuSans.ttf";
    const std::string bytes = ReadFileBytes(dejaVu);
    const std::string symbol = m_dir.File("symbol.ttf");
    MakeFont("symbol " + dejaVu + " " + symbol);
    const std::string huge = m_dir.File("huge.ttf");
    WriteFileBytes(huge, bytes);
    fs::resize_file(huge, (64u << 20) + 1); // sparse: costs no disk
    struct Case {
        std::string name;
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"empty", m_dir.File("empty.ttf"), "Not a TrueType or OpenType font"},
        {"text", m_dir.File("text.ttf"), "Not a TrueType or OpenType font"},
        {"half", m_dir.File("half.ttf"), "Font file is truncated"},
        {"short by a byte", m_dir.File("short.ttf"), "Font file is truncated"},
        {"Type 1", "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb", "Not a TrueType or OpenType font"},
        {"CFF outlines", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
         "Font has PostScript (CFF) outlines, which cannot be embedded as TrueType"},
        {"symbol cmap only", symbol, "Font has no Unicode character map"},
        {"over 64 MiB", huge, "Font file is too large"},
        {"missing", m_dir.File("missing.ttf"), "Cannot open the font file"},
        {"folder", m_dir.Path(), "Font path is not a file"},
    };
    WriteFileBytes(m_dir.File("empty.ttf"), "");
    WriteFileBytes(m_dir.File("text.ttf"), "This is a text file, not a font.\n");
    WriteFileBytes(m_dir.File("half.ttf"), bytes.substr(0, bytes.size() / 2));
    WriteFileBytes(m_dir.File("short.ttf"), bytes.substr(0, bytes.size() - 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { EmbedTrueType(c.path); }), "EmbedTrueType(): " + c.error);
        EXPECT_EQ(ErrorOf([&] { SubsetTrueType(c.path, {'A'}); }), "SubsetTrueType(): " + c.error);
    }
}

TEST_F(TrueTypeEmbeddingTest, LicenseBitsDecideEmbedding)
{
    const std::string dejaVu = kDejaVu + "DejaVuSans.ttf";
    struct Case {
        const char* fsType;
        std::string error; // "" when the font is embedded
        bool everyGlyph;   // embedded whole: subsetting is forbidden
    };
    const Case cases[] = {
        {"0x0000", "", false},
        {"0x0002", "Font license forbids embedding", false},
        {"0x0004", "", false},
        {"0x0008", "", false},
        {"0x0006", "", false}, // the least restrictive of the usage bits counts
        {"0x0200", "Font license allows embedding bitmaps only", false},
        {"0x0104", "", true},
    };
    const int originalGlyphs = GlyphCount(dejaVu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fsType);
        const std::string font = m_dir.File("licensed.ttf");
        MakeFont("fstype " + dejaVu + " " + font + " " + c.fsType);
        std::string program;
        EXPECT_EQ(ErrorOf([&] { program = EmbedTrueType(font).fontProgram; }),
                  c.error.empty() ? "" : "EmbedTrueType(): " + c.error);
        if (!c.error.empty())
            continue;
        const std::string path = m_dir.File("program.ttf");
        WriteFileBytes(path, program);
        const int glyphs = GlyphCount(path);
        if (c.everyGlyph)
            EXPECT_EQ(glyphs, originalGlyphs);
        else
            EXPECT_LT(glyphs, 400);
    }
}

} // namespace
