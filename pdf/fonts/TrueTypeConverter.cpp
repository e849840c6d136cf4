#include "pdf/fonts/TrueTypeConverter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pdf/base/FileDescriptor.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/fonts/Encodings.h"

namespace {

const char* const kContext = "ConvertTrueType()";

[[noreturn]] void Fail(const char* message)
{
    throw PdfExcpt(kContext, message);
}

// --- The font file -------------------------------------------------------

uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

constexpr uint32_t Tag(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<unsigned char>(text[3]);
}

bool ReadAt(int fd, long long offset, size_t count, std::vector<unsigned char>& bytes)
{
    bytes.resize(count);
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Checks the sfnt container before FreeType sees the file: FreeType also
// reads Type 1, bitmap and other fonts we cannot name in a TrueType font
// object, and it quietly drops tables that run past the end of a truncated
// file, which would give a font with glyphs missing.
void CheckSfntFile(const std::string& path)
{
    CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0)
        Fail("Cannot open the font file");
    if (!S_ISREG(status.st_mode))
        Fail("Font path is not a file");
    const long long size = status.st_size;

    std::vector<unsigned char> header;
    if (!ReadAt(file.Get(), 0, 12, header))
        Fail("Not a TrueType or OpenType font");
    long long directory = 0;
    if (ReadU32(header.data()) == Tag("ttcf")) {
        // A collection: its first font is the one FreeType opens.
        if (ReadU32(header.data() + 8) == 0)
            Fail("Not a TrueType or OpenType font");
        std::vector<unsigned char> first;
        if (!ReadAt(file.Get(), 12, 4, first))
            Fail("Font file is truncated");
        directory = ReadU32(first.data());
        if (!ReadAt(file.Get(), directory, 12, header))
            Fail("Font file is truncated");
    }
    const uint32_t version = ReadU32(header.data());
    if (version != 0x00010000 && version != Tag("true") && version != Tag("OTTO"))
        Fail("Not a TrueType or OpenType font");
    const int tableCount = header[4] << 8 | header[5];
    if (tableCount == 0)
        Fail("Not a TrueType or OpenType font");
    std::vector<unsigned char> records;
    if (!ReadAt(file.Get(), directory + 12, static_cast<size_t>(tableCount) * 16, records))
        Fail("Font file is truncated");
    for (int i = 0; i < tableCount; ++i) {
        const unsigned char* record = records.data() + static_cast<size_t>(i) * 16;
        const long long offset = ReadU32(record + 8);
        const long long length = ReadU32(record + 12);
        if (offset + length > size)
            Fail("Font file is truncated");
    }
}

class CFreeTypeFace {
public:
    explicit CFreeTypeFace(const std::string& path)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            Fail("Font cannot be read");
        m_library.reset(library);
        FT_Face face = nullptr;
        const FT_Error error = FT_New_Face(library, path.c_str(), 0, &face);
        if (error == FT_Err_Unknown_File_Format)
            Fail("Not a TrueType or OpenType font");
        if (error != 0)
            Fail("Font cannot be read");
        m_face.reset(face);
        if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0)
            Fail("Not a TrueType or OpenType font");
    }

    FT_Face Get() const { return m_face.get(); }

private:
    // Members, so that a constructor that throws still releases them; the
    // face goes before its library.
    struct LibraryRelease {
        void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    };
    struct FaceRelease {
        void operator()(FT_Face face) const { FT_Done_Face(face); }
    };
    std::unique_ptr<FT_LibraryRec_, LibraryRelease> m_library;
    std::unique_ptr<FT_FaceRec_, FaceRelease> m_face;
};

// --- What the AFM says ---------------------------------------------------

struct CharMetrics {
    int code = 0;
    int width = 0;
    std::string glyphName;
    std::array<int, 4> box{};
};

struct FontMetrics {
    std::string fontName;
    std::string familyName;
    std::string weight;
    int italicAngleTenths = 0;
    bool fixedPitch = false;
    std::array<int, 4> bbox{};
    int underlinePosition = 0;
    int underlineThickness = 0;
    int ascender = 0;
    int descender = 0;
    int capHeight = 0; // 0 when the font does not say
    int xHeight = 0;
    std::vector<CharMetrics> chars;
};

// value * scale / divisor, rounded half away from zero.
int RoundedRatio(long long value, long long scale, long long divisor)
{
    const long long magnitude = (value < 0 ? -value : value) * scale * 2 + divisor;
    const long long rounded = magnitude / (2 * divisor);
    return static_cast<int>(value < 0 ? -rounded : rounded);
}

// Font units to 1/1000 em.
int Thousandths(long long fontUnits, int unitsPerEm)
{
    return RoundedRatio(fontUnits, 1000, unitsPerEm);
}

// Unicode of each Windows-1252 byte, 0 where the font has nothing to draw:
// the control characters and the five bytes the code page leaves undefined.
char32_t UnicodeOfCp1252(int code)
{
    static constexpr char16_t kHighBytes[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    if (code < 0x20 || code == 0x7F)
        return 0;
    if (code >= 0x80 && code < 0xA0)
        return kHighBytes[code - 0x80];
    return static_cast<char32_t>(code);
}

// The weight class names of OpenType, by hundreds.
const char* WeightName(FT_Face face)
{
    static const char* const kNames[9] = {"Thin",     "ExtraLight", "Light",     "Regular", "Medium",
                                          "SemiBold", "Bold",       "ExtraBold", "Black"};
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) {
        const int hundreds = std::clamp((os2->usWeightClass + 50) / 100, 1, 9);
        return kNames[hundreds - 1];
    }
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? "Bold" : "Regular";
}

// A name fit for one AFM line: no control characters (a line end would
// start a line of its own), and no spaces where the name is one word.
std::string LineSafe(const char* text, bool keepSpaces)
{
    std::string safe;
    for (const char* p = text ? text : ""; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const bool control = c < 0x20 || c == 0x7F;
        const bool droppedSpace = c == ' ' && !keepSpaces;
        if (!control && !droppedSpace)
            safe += *p;
    }
    return safe;
}

bool IsPlainGlyphName(const char* name)
{
    const size_t length = std::char_traits<char>::length(name);
    if (length == 0 || length > 63)
        return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    }
    return true;
}

// The font's own name for the glyph; the WinAnsi name of the code when the
// font has none that fits an AFM line.
std::string GlyphName(FT_Face face, FT_UInt glyph, int code, char32_t unicode)
{
    char name[64] = {};
    if (FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, glyph, name, sizeof name) == 0 &&
        IsPlainGlyphName(name))
        return name;
    if (kWinAnsiEncoding[code] != nullptr)
        return kWinAnsiEncoding[code];
    std::snprintf(name, sizeof name, "uni%04X", static_cast<unsigned>(unicode));
    return name;
}

std::vector<CharMetrics> ReadCharMetrics(FT_Face face)
{
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        Fail("Font has no Unicode character map");
    const int unitsPerEm = face->units_per_EM;
    std::vector<CharMetrics> chars;
    for (int code = 0; code < 256; ++code) {
        const char32_t unicode = UnicodeOfCp1252(code);
        if (unicode == 0)
            continue;
        const FT_UInt glyph = FT_Get_Char_Index(face, unicode);
        if (glyph == 0 || glyph >= static_cast<FT_UInt>(face->num_glyphs))
            continue;
        // A glyph whose outline does not load is one the font cannot draw.
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0 ||
            FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        CharMetrics metrics;
        metrics.code = code;
        metrics.width = Thousandths(advance, unitsPerEm);
        metrics.glyphName = GlyphName(face, glyph, code, unicode);
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0) {
            FT_BBox box{};
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            metrics.box = {Thousandths(box.xMin, unitsPerEm), Thousandths(box.yMin, unitsPerEm),
                           Thousandths(box.xMax, unitsPerEm), Thousandths(box.yMax, unitsPerEm)};
        }
        chars.push_back(std::move(metrics));
    }
    return chars;
}

FontMetrics ReadFontMetrics(const std::string& path)
{
    CheckSfntFile(path);
    CFreeTypeFace font(path);
    FT_Face face = font.Get();
    const int unitsPerEm = face->units_per_EM;

    FontMetrics metrics;
    metrics.familyName = LineSafe(face->family_name, true);
    metrics.fontName = LineSafe(FT_Get_Postscript_Name(face), false);
    if (metrics.fontName.empty())
        metrics.fontName = LineSafe(face->family_name, false);
    if (metrics.familyName.empty())
        metrics.familyName = metrics.fontName;
    if (metrics.fontName.empty())
        Fail("Font has no name");
    metrics.weight = WeightName(face);
    metrics.fixedPitch = FT_IS_FIXED_WIDTH(face);
    metrics.bbox = {Thousandths(face->bbox.xMin, unitsPerEm), Thousandths(face->bbox.yMin, unitsPerEm),
                    Thousandths(face->bbox.xMax, unitsPerEm), Thousandths(face->bbox.yMax, unitsPerEm)};
    metrics.underlinePosition = Thousandths(face->underline_position, unitsPerEm);
    metrics.underlineThickness = Thousandths(face->underline_thickness, unitsPerEm);
    metrics.ascender = Thousandths(face->ascender, unitsPerEm);
    metrics.descender = Thousandths(face->descender, unitsPerEm);
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
        metrics.italicAngleTenths = RoundedRatio(post->italicAngle, 10, 65536); // 16.16 degrees
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->version != 0xFFFF && os2->version >= 2) {
        metrics.capHeight = Thousandths(os2->sCapHeight, unitsPerEm);
        metrics.xHeight = Thousandths(os2->sxHeight, unitsPerEm);
    }
    metrics.chars = ReadCharMetrics(face);
    return metrics;
}

// --- The AFM text --------------------------------------------------------

std::string Numbers(const std::array<int, 4>& values)
{
    return std::to_string(values[0]) + " " + std::to_string(values[1]) + " " + std::to_string(values[2]) +
           " " + std::to_string(values[3]);
}

// Tenths of a degree as AFM writes an angle ("-11", "-12.5"), whatever the
// process's locale says about decimal points.
std::string Angle(int tenths)
{
    std::string text = tenths < 0 ? "-" : "";
    const int magnitude = tenths < 0 ? -tenths : tenths;
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0)
        text += "." + std::to_string(magnitude % 10);
    return text;
}

std::string AfmText(const FontMetrics& font)
{
    std::string text = "StartFontMetrics 2.0\n"
                       "Comment Metrics of a TrueType font; codes are Windows-1252 (WinAnsiEncoding)\n";
    text += "FontName " + font.fontName + "\n";
    text += "FamilyName " + font.familyName + "\n";
    text += "Weight " + font.weight + "\n";
    text += "ItalicAngle " + Angle(font.italicAngleTenths) + "\n";
    text += std::string("IsFixedPitch ") + (font.fixedPitch ? "true" : "false") + "\n";
    text += "FontBBox " + Numbers(font.bbox) + "\n";
    text += "UnderlinePosition " + std::to_string(font.underlinePosition) + "\n";
    text += "UnderlineThickness " + std::to_string(font.underlineThickness) + "\n";
    if (font.capHeight > 0)
        text += "CapHeight " + std::to_string(font.capHeight) + "\n";
    if (font.xHeight > 0)
        text += "XHeight " + std::to_string(font.xHeight) + "\n";
    text += "Ascender " + std::to_string(font.ascender) + "\n";
    text += "Descender " + std::to_string(font.descender) + "\n";
    text += "StartCharMetrics " + std::to_string(font.chars.size()) + "\n";
    for (const CharMetrics& c : font.chars) {
        text += "C " + std::to_string(c.code) + " ; WX " + std::to_string(c.width) + " ; N " + c.glyphName +
                " ; B " + Numbers(c.box) + " ;\n";
    }
    text += "EndCharMetrics\nEndFontMetrics\n";
    return text;
}

// --- Where the AFM goes --------------------------------------------------

std::filesystem::path AfmPathBeside(const std::filesystem::path& font)
{
    std::filesystem::path afm = font;
    afm.replace_extension(".afm");
    if (afm == font)
        afm += ".afm"; // a font named *.afm keeps its file
    return afm;
}

// $XDG_CACHE_HOME/tagsmith, or ~/.cache/tagsmith; empty when neither is known
// (a relative value is invalid under the XDG rules and is ignored).
std::filesystem::path MetricsCacheFolder()
{
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
        return std::filesystem::path(cache) / "tagsmith";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".cache" / "tagsmith";
    return {};
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// Writes `text` to a new hidden file beside `target` and renames it over
// the target, so a reader never meets half a file. False, with nothing
// left behind, when the folder takes no new file or a write fails.
bool WriteReplacing(const std::filesystem::path& target, const std::string& text)
{
    std::mt19937 random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        static_cast<unsigned>(::getpid()));
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(random()));
        const std::filesystem::path temporary =
            target.parent_path() / ("." + target.filename().string() + suffix);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = WriteAll(fd, text);
        const bool closed = ::close(fd) == 0;
        if (written && closed && ::rename(temporary.c_str(), target.c_str()) == 0)
            return true;
        ::unlink(temporary.c_str());
        return false;
    }
    return false;
}

} // namespace

std::string ConvertTrueType(const std::string& trueTypePath)
{
    // Everything is read before anything is written: a font that fails
    // leaves no file.
    const std::string text = AfmText(ReadFontMetrics(trueTypePath));

    const std::filesystem::path beside = AfmPathBeside(trueTypePath);
    if (WriteReplacing(beside, text))
        return beside.string();
    const std::filesystem::path folder = MetricsCacheFolder();
    if (folder.empty())
        Fail("Cannot write the metrics file");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path cached = folder / beside.filename();
    if (!WriteReplacing(cached, text))
        Fail("Cannot write the metrics file");
    return cached.string();
}
