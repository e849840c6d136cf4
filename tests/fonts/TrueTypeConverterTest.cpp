// The TrueType converter on real Debian fonts, checked against fontTools, a
// font reader that shares no code with FreeType; and on files that are no
// fonts, which must fail without leaving a file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "pdf/base/PdfExcpt.h"
#include "pdf/fonts/AfmMetrics.h"
#include "pdf/fonts/TrueTypeConverter.h"
#include "support/EbookMakers.h"
#include "support/QpdfFixtures.h"

namespace {

namespace fs = std::filesystem;

const char* const kPython = "/usr/bin/python3"; // Debian's, which has python3-fonttools
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation/";
const std::string kUrw = "/usr/share/fonts/opentype/urw-base35/";

// Prints, from fontTools, the AFM lines our converter must write, in its
// order: the font's italic angle, pitch, box, ascender and descender, and a C line for every Windows-1252
// code the Unicode cmap maps to a glyph (control characters aside), with
// the advance width and the control box of the outline.
const char* const kOracle = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import ControlBoundsPen

font = TTFont(sys.argv[1], fontNumber=0)
upem = font['head'].unitsPerEm

def k(v):
    m = (abs(v) * 2000 + upem) // (2 * upem)
    return int(-m if v < 0 else m)

head, hhea, post = font['head'], font['hhea'], font['post']
tenths = int(abs(post.italicAngle) * 10 + 0.5)
print('ItalicAngle %s%d%s' % ('-' if post.italicAngle < 0 and tenths else '', tenths // 10,
                              '.%d' % (tenths % 10) if tenths % 10 else ''))
print('IsFixedPitch ' + ('true' if post.isFixedPitch else 'false'))
print('FontBBox %d %d %d %d' % (k(head.xMin), k(head.yMin), k(head.xMax), k(head.yMax)))
print('Ascender %d' % k(hhea.ascent))
print('Descender %d' % k(hhea.descent))
cmap = font.getBestCmap()
glyphs = font.getGlyphSet()
for code in range(256):
    if code < 0x20 or code == 0x7F:
        continue
    try:
        char = bytes([code]).decode('cp1252')
    except UnicodeDecodeError:
        continue
    name = cmap.get(ord(char))
    if name is None or font.getGlyphID(name) == 0:
        continue
    pen = ControlBoundsPen(glyphs)
    glyphs[name].draw(pen)
    box = pen.bounds or (0, 0, 0, 0)
    print('C %d ; WX %d ; N %s ; B %d %d %d %d ;' % ((code, k(font['hmtx'][name][0]), name) +
                                                    tuple(k(v) for v in box)))
)PY";

bool HaveFontTools()
{
    return RunCommand(std::string(kPython) + " -c 'import fontTools' 2>/dev/null").exitCode == 0;
}

// The AFM's lines that begin with one of `keys` followed by a space, in order.
std::vector<std::string> LinesWith(const std::string& afm, const std::vector<std::string>& keys)
{
    std::vector<std::string> picked;
    for (const std::string& line : Lines(afm)) {
        for (const std::string& key : keys) {
            if (line.rfind(key + " ", 0) == 0)
                picked.push_back(line);
        }
    }
    return picked;
}

// Reports the first line that differs, not two whole files.
void ExpectSameLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected)
{
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string got = i < actual.size() ? actual[i] : "(no line)";
        const std::string want = i < expected.size() ? expected[i] : "(no line)";
        if (got != want) {
            ADD_FAILURE() << "line " << i << " of the compared lines\n  ours:     " << got
                          << "\n  fontTools: " << want;
            return;
        }
    }
}

// The value of "Key value" in the AFM, or nullopt.
std::optional<std::string> Value(const std::string& afm, const std::string& key)
{
    const std::vector<std::string> lines = LinesWith(afm, {key});
    if (lines.size() != 1)
        return std::nullopt;
    return lines[0].substr(key.size() + 1);
}

// code -> "C ..." line of the AFM.
std::map<int, std::string> CharLines(const std::string& afm)
{
    std::map<int, std::string> lines;
    for (const std::string& line : LinesWith(afm, {"C"}))
        lines[std::atoi(line.c_str() + 2)] = line;
    return lines;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    if (!fs::exists(folder, error))
        return names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ErrorOf(const std::string& path)
{
    try {
        ConvertTrueType(path);
    } catch (const PdfExcpt& error) {
        return error.GetContext() + ": " + error.GetMessage();
    }
    return "";
}

class TrueTypeConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_fonts);
        if (const char* old = std::getenv("XDG_CACHE_HOME"))
            m_oldCache = old;
        setenv("XDG_CACHE_HOME", m_cache.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldCache)
            setenv("XDG_CACHE_HOME", m_oldCache->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

    // A copy of a system font in the test's own folder: converting the system
    // file itself would write beside it when running as root.
    std::string CopyFont(const std::string& source, const std::string& name = "")
    {
        const std::string target =
            m_fonts + "/" + (name.empty() ? fs::path(source).filename().string() : name);
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        return target;
    }

    ScopedTempDir m_dir;
    const std::string m_fonts = m_dir.File("fonts");
    const std::string m_cache = m_dir.File("cache");
    std::optional<std::string> m_oldCache;
};

struct RealFont {
    std::string source;
    std::string fontName;
    std::string familyName;
    std::string weight;
    std::string baseFontName; // what a font object will be called
};

TEST_F(TrueTypeConverterTest, RealFontsMatchFontTools)
{
    if (!HaveFontTools())
        GTEST_SKIP() << "Debian's python3-fonttools is missing";
    const RealFont fonts[] = {
        {kDejaVu + "DejaVuSans.ttf", "DejaVuSans", "DejaVu Sans", "Regular", "DejaVuSans"},
        {kDejaVu + "DejaVuSerif-Bold.ttf", "DejaVuSerif-Bold", "DejaVu Serif", "Bold", "DejaVuSerif-Bold"},
        {kDejaVu + "DejaVuSans-ExtraLight.ttf", "DejaVuSans-ExtraLight", "DejaVu Sans", "ExtraLight",
         "DejaVuSans-ExtraLight"},
        {kLiberation + "LiberationSerif-Regular.ttf", "LiberationSerif", "Liberation Serif", "Regular",
         "LiberationSerif"},
        // The base font name is family and weight: the italic is not named.
        {kLiberation + "LiberationSerif-Italic.ttf", "LiberationSerif-Italic", "Liberation Serif", "Regular",
         "LiberationSerif"},
        {kLiberation + "LiberationMono-Regular.ttf", "LiberationMono", "Liberation Mono", "Regular",
         "LiberationMono"},
        {kUrw + "NimbusSans-Regular.otf", "NimbusSans-Regular", "Nimbus Sans", "Regular", "NimbusSans"},
    };
    const std::string oracle = m_dir.File("oracle.py");
    WriteFileBytes(oracle, kOracle);
    for (const RealFont& font : fonts) {
        SCOPED_TRACE(font.source);
        if (!fs::exists(font.source)) {
            ADD_FAILURE() << "missing: install the font packages of scripts/install-deps";
            continue;
        }
        const std::string copy = CopyFont(font.source);
        const std::string expectedPath = fs::path(copy).replace_extension(".afm").string();
        WriteFileBytes(expectedPath, "an older file of that name is replaced\n");

        const std::string afmPath = ConvertTrueType(copy);
        EXPECT_EQ(afmPath, expectedPath);
        const std::string afm = ReadFileBytes(afmPath);
        const std::vector<std::string> lines = Lines(afm);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines.front(), "StartFontMetrics 2.0");
        EXPECT_EQ(lines[lines.size() - 2], "EndCharMetrics");
        EXPECT_EQ(lines.back(), "EndFontMetrics");
        EXPECT_EQ(Value(afm, "FontName"), font.fontName);
        EXPECT_EQ(Value(afm, "FamilyName"), font.familyName);
        EXPECT_EQ(Value(afm, "Weight"), font.weight);

        const CommandResult expected =
            RunCommand(std::string(kPython) + " " + oracle + " " + ShellQuote(copy));
        ASSERT_EQ(expected.exitCode, 0);
        ExpectSameLines(
            LinesWith(afm, {"ItalicAngle", "IsFixedPitch", "FontBBox", "Ascender", "Descender", "C"}),
            Lines(expected.output));
        const std::map<int, std::string> chars = CharLines(afm);
        EXPECT_EQ(Value(afm, "StartCharMetrics"), std::to_string(chars.size()));
        ASSERT_TRUE(chars.count(0x80)) << "every font here has a Euro";
        EXPECT_NE(chars.at(0x80).find(" ; N Euro ; "), std::string::npos) << chars.at(0x80);
        for (const int undrawable : {0x00, 0x09, 0x1F, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
            EXPECT_EQ(chars.count(undrawable), 0u) << undrawable;

        // What the font job reads back: the widths the converter wrote, 600
        // where it wrote none, and the name the font object will carry.
        const AfmMetrics metrics = ReadAfmMetrics(afmPath);
        EXPECT_EQ(metrics.BaseFontName(), font.baseFontName);
        for (int code = 0; code < 256; ++code) {
            const auto found = chars.find(code);
            const int written = found == chars.end()
                                    ? AfmMetrics::kDefaultWidth
                                    : std::atoi(found->second.c_str() + found->second.find("WX") + 3);
            EXPECT_EQ(metrics.widths[static_cast<size_t>(code)], written) << code;
        }
        const std::vector<std::string> box = LinesWith(afm, {"FontBBox"});
        EXPECT_EQ("FontBBox " + std::to_string(metrics.bbox[0]) + " " + std::to_string(metrics.bbox[1]) +
                      " " + std::to_string(metrics.bbox[2]) + " " + std::to_string(metrics.bbox[3]),
                  box.at(0));
        fs::remove(copy);
        fs::remove(afmPath);
    }
    // Nothing but the AFM was written: no Type 1 program, no temporary file.
    EXPECT_EQ(FilesIn(m_fonts), std::vector<std::string>{});
    EXPECT_EQ(FilesIn(m_cache), std::vector<std::string>{});
}

TEST_F(TrueTypeConverterTest, CodesTheFontCannotDrawHaveNoLine)
{
    if (!HaveFontTools())
        GTEST_SKIP() << "Debian's python3-fonttools is missing";
    // DejaVu Sans cut down to A, B, C and the Euro sign.
    const std::string subset = m_fonts + "/Subset.ttf";
    ASSERT_EQ(
        RunCommand(std::string(kPython) + " -m fontTools.subset " + kDejaVu +
                   "DejaVuSans.ttf --unicodes=U+41-43,U+20AC --drop-tables+=FFTM --output-file=" + subset)
            .exitCode,
        0);
    const std::string afm = ReadFileBytes(ConvertTrueType(subset));
    std::vector<int> codes;
    for (const auto& [code, line] : CharLines(afm))
        codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<int>{'A', 'B', 'C', 0x80})) << afm;
    EXPECT_EQ(Value(afm, "StartCharMetrics"), "4");
}

TEST_F(TrueTypeConverterTest, FontWithoutUnicodeMapIsRefused)
{
    if (!HaveFontTools())
        GTEST_SKIP() << "Debian's python3-fonttools is missing";
    // A symbol font: its only character map is Microsoft's symbol one.
    const std::string symbol = m_fonts + "/Symbolic.ttf";
    const std::string script = m_dir.File("symbolic.py");
    WriteFileBytes(script, R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
font = TTFont(sys.argv[1])
symbols = CmapSubtable.newSubtable(4)
symbols.platformID, symbols.platEncID, symbols.language = 3, 0, 0
symbols.cmap = {0xF041: font.getBestCmap()[0x41]}
font['cmap'].tables = [symbols]
font.save(sys.argv[2])
)PY");
    ASSERT_EQ(
        RunCommand(std::string(kPython) + " " + script + " " + kDejaVu + "DejaVuSans.ttf " + symbol).exitCode,
        0);
    EXPECT_EQ(ErrorOf(symbol), "ConvertTrueType(): Font has no Unicode character map");
    EXPECT_EQ(FilesIn(m_fonts), std::vector<std::string>{"Symbolic.ttf"});
    EXPECT_EQ(FilesIn(m_cache), std::vector<std::string>{});
}

// Runs `body` in a child process that has given up root, for whom the
// permission bits of a folder count. Returns the text the child wrote to
// `out`, or nullopt when the child could not drop root.
template <class Body> std::optional<std::string> RunAsNobody(Body&& body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            _exit(2);
        const std::string text = body();
        const bool written =
            ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return text;
}

TEST_F(TrueTypeConverterTest, ReadOnlyFolderSendsTheAfmToTheCache)
{
    const std::string font = CopyFont(kDejaVu + "DejaVuSans.ttf");
    ASSERT_EQ(::chmod(m_fonts.c_str(), 0555), 0);
    const auto convert = [&] {
        try {
            return ConvertTrueType(font);
        } catch (const PdfExcpt& error) {
            return std::string("error ") + error.what();
        }
    };
    std::string afmPath;
    if (::geteuid() != 0) {
        afmPath = convert();
    } else {
        // Root writes whatever the permission bits say: convert as nobody,
        // who must reach the font and may write the cache.
        ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
        fs::create_directories(m_cache);
        ASSERT_EQ(::chmod(m_cache.c_str(), 0777), 0);
        const std::optional<std::string> result = RunAsNobody(convert);
        if (!result)
            GTEST_SKIP() << "running as root, and root cannot become nobody here";
        afmPath = *result;
    }
    ::chmod(m_fonts.c_str(), 0755);
    EXPECT_EQ(afmPath, m_cache + "/tagsmith/DejaVuSans.afm");
    EXPECT_EQ(FilesIn(m_fonts), std::vector<std::string>{"DejaVuSans.ttf"});
    EXPECT_EQ(FilesIn(m_cache), (std::vector<std::string>{"tagsmith", "tagsmith/DejaVuSans.afm"}));
    EXPECT_EQ(Value(ReadFileBytes(m_cache + "/tagsmith/DejaVuSans.afm"), "FontName"), "DejaVuSans");
}

TEST_F(TrueTypeConverterTest, FilesThatAreNoFontsFailAndLeaveNothing)
{
    const std::string font = ReadFileBytes(kDejaVu + "DejaVuSans.ttf");
    struct Case {
        std::string name;
        std::optional<std::string> bytes; // nullopt: no such file
        std::string error;
    };
    const Case cases[] = {
        {"text.ttf", "This is a text file, not a font.\n", "Not a TrueType or OpenType font"},
        {"empty.ttf", "", "Not a TrueType or OpenType font"},
        {"header-only.ttf", font.substr(0, 100), "Font file is truncated"},
        {"half.ttf", font.substr(0, font.size() / 2), "Font file is truncated"},
        {"one-byte-short.ttf", font.substr(0, font.size() - 1), "Font file is truncated"},
        {"type1.t1", ReadFileBytes("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"),
         "Not a TrueType or OpenType font"},
        {"missing.ttf", std::nullopt, "Cannot open the font file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_fonts + "/" + c.name;
        if (c.bytes)
            WriteFileBytes(path, *c.bytes);
        EXPECT_EQ(ErrorOf(path), "ConvertTrueType(): " + c.error);
        EXPECT_EQ(FilesIn(m_fonts), c.bytes ? std::vector<std::string>{c.name} : std::vector<std::string>{});
        fs::remove(path);
    }
    EXPECT_EQ(ErrorOf(m_fonts), "ConvertTrueType(): Font path is not a file");
    EXPECT_EQ(FilesIn(m_cache), std::vector<std::string>{});
}

} // namespace
