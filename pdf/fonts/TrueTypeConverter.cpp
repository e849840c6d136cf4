/*
 * Makes an AFM metrics file from a TrueType font and returns the path it was written to. The font
 * is checked and measured through FreeType into a plain struct, the struct is turned into text,
 * and the text is written beside the font or, if that fails, in a per-user cache folder. A failed
 * first write just leads to the second; a font that cannot be used, or a failure of both places,
 * ends in PdfExcpt.
 */
#include "pdf/fonts/TrueTypeConverter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/ReplacingFile.h"
#include "pdf/fonts/Encodings.h"
#include "pdf/fonts/SfntFile.h"
#include "pdf/fonts/TrueTypeFace.h"

namespace {

// Handed to the font helpers and the output file too, so their errors carry the name of this
// operation.
const char* const kContext = "ConvertTrueType()";

[[noreturn]] void Fail(const char* message)
{
    throw PdfExcpt(kContext, message);
}

// --- What the AFM says ---------------------------------------------------

struct CharMetrics {
    int code = 0;
    int width = 0;
    std::string glyphName;
    std::array<int, 4> box{};
};

// Values in the form the AFM text needs: lengths in thousandths of the em, the angle in tenths of
// a degree. Nothing in it points into the FreeType face, so it can outlive the face.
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

// The weight class names of OpenType, by hundreds.
const char* WeightName(FT_Face face)
{
    static const char* const kNames[9] = {"Thin",     "ExtraLight", "Light",     "Regular", "Medium",
                                          "SemiBold", "Bold",       "ExtraBold", "Black"};
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a font without an OS/2 table with version 0xFFFF. A class outside 1 to 1000
    // counts as unknown too, and then the style flag decides.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) {
        // Rounds to the nearest hundred: 349 gives 3, Light, and 350 gives 4, Regular. The clamp
        // takes 40, which rounds to 0, up to Thin and 1000 down to Black.
        const int hundreds = std::clamp((os2->usWeightClass + 50) / 100, 1, 9);
        return kNames[hundreds - 1];
    }
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? "Bold" : "Regular";
}

// AFM fields are separated by spaces and semicolons, so a name with either would break its line.
// The limit of 63 is what GlyphName's buffer holds beside its terminator.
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
    // Reached only by codes that the encoding table leaves null; U+00A0 would give uni00A0. It
    // overwrites whatever the failed attempt left in the buffer.
    std::snprintf(name, sizeof name, "uni%04X", static_cast<unsigned>(unicode));
    return name;
}

std::vector<CharMetrics> ReadCharMetrics(FT_Face face)
{
    std::vector<CharMetrics> chars;
    // The braces fill CharMetrics in field order; code and width are both int, so a swap would
    // still compile.
    for (const WinAnsiGlyph& drawn : ReadWinAnsiGlyphs(face, kContext))
        chars.push_back(
            {drawn.code, drawn.width, GlyphName(face, drawn.glyph, drawn.code, drawn.unicode), drawn.box});
    return chars;
}

FontMetrics ReadFontMetrics(const std::string& path)
{
    CheckSfntFile(path, kContext);
    const CTrueTypeFace font = CTrueTypeFace::FromFile(path, kContext);
    FT_Face face = font.Get();
    const int unitsPerEm = face->units_per_EM;

    FontMetrics metrics;
    metrics.familyName = LineSafe(face->family_name, true);
    metrics.fontName = PostScriptNameOf(face);
    // The font name can stand in for a missing family name, but not the reverse: without a font
    // name the conversion stops.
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
    // The table stores the angle as a fixed-point number: -12.5 degrees is -819200, and times 10
    // over 65536 that is -125 tenths. Without the table the angle stays 0.
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
        metrics.italicAngleTenths = RoundedRatio(post->italicAngle, 10, 65536); // 16.16 degrees
    // Cap height and x-height exist from OS/2 version 2 on. The 0xFFFF test is still needed,
    // because that marker for a missing table is also greater than 2.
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
    // The sign is written on its own because -5 / 10 is 0 and would lose it: -5 tenths becomes
    // "-0.5".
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
    // Zero means unknown, so the line is left out rather than claim a height of 0.
    if (font.capHeight > 0)
        text += "CapHeight " + std::to_string(font.capHeight) + "\n";
    if (font.xHeight > 0)
        text += "XHeight " + std::to_string(font.xHeight) + "\n";
    text += "Ascender " + std::to_string(font.ascender) + "\n";
    text += "Descender " + std::to_string(font.descender) + "\n";
    text += "StartCharMetrics " + std::to_string(font.chars.size()) + "\n";
    for (const CharMetrics& c : font.chars) {
        // One line per character, such as "C 65 ; WX 722 ; N A ; B 15 0 706 674 ;", the box being
        // left, bottom, right, top.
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
    // Sans.ttf gives Sans.afm, and a name without an extension gains one. Sans.afm would map to
    // itself and the font would be overwritten, so it becomes Sans.afm.afm.
    afm.replace_extension(".afm");
    if (afm == font)
        afm += ".afm"; // a font named *.afm keeps its file
    return afm;
}

// $XDG_CACHE_HOME/tagsmith, or ~/.cache/tagsmith; empty when neither is known
// (a relative value is invalid under the XDG rules and is ignored).
std::filesystem::path MetricsCacheFolder()
{
    // An unset, empty or relative value moves on to HOME.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
        return std::filesystem::path(cache) / "tagsmith";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".cache" / "tagsmith";
    return {};
}

// Writes `text` as the file `target`, replacing it whole, so a reader never
// meets half a file. False, with nothing left behind, when the folder takes
// no new file or a write fails.
bool WriteReplacing(const std::filesystem::path& target, const std::string& text)
{
    // A PdfExcpt raised in here becomes false, which lets the caller try another folder instead of
    // giving up.
    try {
        CReplacingFile output(target.string(), kContext);
        if (std::fwrite(text.data(), 1, text.size(), output.GetFile()) != text.size())
            return false;
        output.Commit();
        return true;
    } catch (const PdfExcpt&) {
        return false;
    }
}

} // namespace

std::string ConvertTrueType(const std::string& trueTypePath)
{
    // Everything is read before anything is written: a font that fails
    // leaves no file.
    const std::string text = AfmText(ReadFontMetrics(trueTypePath));

    const std::filesystem::path beside = AfmPathBeside(trueTypePath);
    // Installed fonts often sit in folders the user cannot write to, so a failed write here is no
    // error yet.
    if (WriteReplacing(beside, text))
        return beside.string();
    const std::filesystem::path folder = MetricsCacheFolder();
    if (folder.empty())
        Fail("Cannot write the metrics file");
    // The error is dropped because a folder that could not be made shows up as a failed write just
    // below, with one message for both.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Keeps the file name chosen above, so Sans.ttf is cached as Sans.afm.
    const std::filesystem::path cached = folder / beside.filename();
    if (!WriteReplacing(cached, text))
        Fail("Cannot write the metrics file");
    return cached.string();
}
