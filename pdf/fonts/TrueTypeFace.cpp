/*
 * Opens a font with FreeType, from a path or from memory, and reads the name, widths and boxes
 * that the PDF code needs. FromFile and FromBytes both go through Open, which refuses fonts the
 * later arithmetic could not handle. The free functions take an open face; ReadWinAnsiGlyphs
 * changes it by selecting its Unicode map and loading glyphs into its slot.
 */
#include "pdf/fonts/TrueTypeFace.h"

#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include "pdf/base/PdfExcpt.h"
#include "pdf/fonts/WinAnsiUnicode.h"

CTrueTypeFace CTrueTypeFace::FromFile(const std::string& path, const char* context)
{
    CTrueTypeFace face;
    face.Open(&path, {}, context);
    return face;
}

CTrueTypeFace CTrueTypeFace::FromBytes(std::string_view bytes, const char* context)
{
    CTrueTypeFace face;
    face.Open(nullptr, bytes, context);
    return face;
}

void CTrueTypeFace::Open(const std::string* path, std::string_view bytes, const char* context)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw PdfExcpt(context, "Font cannot be read");
    m_library.reset(library);
    FT_Face face = nullptr;
    const FT_Error error = path != nullptr
                               ? FT_New_Face(library, path->c_str(), 0, &face)
                               : FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                                    static_cast<FT_Long>(bytes.size()), 0, &face);
    if (error == FT_Err_Unknown_File_Format)
        throw PdfExcpt(context, "Not a TrueType or OpenType font");
    if (error != 0)
        throw PdfExcpt(context, "Font cannot be read");
    m_face.reset(face);
    // An em of 0 units is refused here because Thousandths divides by it.
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        throw PdfExcpt(context, "Not a TrueType or OpenType font");
}

// Works on the magnitude and puts the sign back at the end, so both signs round alike. Doubling
// keeps the half in whole numbers: 128 units of a 2048 em give 258048 / 4096 = 63 for the exact
// 62.5, and -128 gives -63. The divisor must be positive.
int RoundedRatio(long long value, long long scale, long long divisor)
{
    const long long magnitude = (value < 0 ? -value : value) * scale * 2 + divisor;
    const long long rounded = magnitude / (2 * divisor);
    return static_cast<int>(value < 0 ? -rounded : rounded);
}

int Thousandths(long long fontUnits, int unitsPerEm)
{
    return RoundedRatio(fontUnits, 1000, unitsPerEm);
}

std::string LineSafe(const char* text, bool keepSpaces)
{
    std::string safe;
    // A null text counts as empty, which PostScriptNameOf relies on when a font has no name.
    for (const char* p = text ? text : ""; *p; ++p) {
        // As a signed char, a UTF-8 byte from 0x80 up could be negative and be dropped as a
        // control character.
        const auto c = static_cast<unsigned char>(*p);
        const bool control = c < 0x20 || c == 0x7F;
        const bool droppedSpace = c == ' ' && !keepSpaces;
        if (!control && !droppedSpace)
            safe += *p;
    }
    return safe;
}

std::string PostScriptNameOf(FT_Face face)
{
    std::string name = LineSafe(FT_Get_Postscript_Name(face), false);
    if (name.empty())
        name = LineSafe(face->family_name, false);
    return name;
}

std::vector<WinAnsiGlyph> ReadWinAnsiGlyphs(FT_Face face, const char* context)
{
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        throw PdfExcpt(context, "Font has no Unicode character map");
    const int unitsPerEm = face->units_per_EM;
    std::vector<WinAnsiGlyph> glyphs;
    for (int code = 0; code < 256; ++code) {
        const char32_t unicode = UnicodeOfWinAnsiCode(code);
        if (unicode == 0)
            continue;
        const FT_UInt glyph = FT_Get_Char_Index(face, unicode);
        // Glyph 0 is .notdef, and a damaged character map can name ids past the last glyph.
        if (glyph == 0 || glyph >= static_cast<FT_UInt>(face->num_glyphs))
            continue;
        // A glyph whose outline does not load is one the font cannot draw.
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0 ||
            FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        WinAnsiGlyph drawn;
        drawn.code = code;
        drawn.unicode = unicode;
        drawn.glyph = glyph;
        drawn.width = Thousandths(advance, unitsPerEm);
        // A space has an advance but no points, so it is listed with a box of zeros.
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0) {
            FT_BBox box{};
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            drawn.box = {Thousandths(box.xMin, unitsPerEm), Thousandths(box.yMin, unitsPerEm),
                         Thousandths(box.xMax, unitsPerEm), Thousandths(box.yMax, unitsPerEm)};
        }
        glyphs.push_back(drawn);
    }
    return glyphs;
}
