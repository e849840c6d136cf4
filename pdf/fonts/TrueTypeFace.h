#pragma once

// A replacement font as FreeType reads it, shared by the metrics converter
// and the font embedding so that both see the same name, the same drawable
// Windows-1252 codes and the same widths.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The first face of a font file (of a collection, its first font), opened
// with FreeType. Failures are PdfExcpt with the caller's context: "Not a
// TrueType or OpenType font" for what FreeType does not take for a scalable
// sfnt font, "Font cannot be read" otherwise.
class CTrueTypeFace {
public:
    static CTrueTypeFace FromFile(const std::string& path, const char* context);
    // Reads `bytes` in place: they must outlive the face.
    static CTrueTypeFace FromBytes(std::string_view bytes, const char* context);

    CTrueTypeFace(CTrueTypeFace&&) = default;
    // Assigning would release the old library before the old face.
    CTrueTypeFace& operator=(CTrueTypeFace&&) = delete;

    FT_Face Get() const { return m_face.get(); }

private:
    CTrueTypeFace() = default;
    void Open(const std::string* path, std::string_view bytes, const char* context);

    // Members, so that an Open that throws still releases them; the face
    // goes before its library.
    struct LibraryRelease {
        void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    };
    struct FaceRelease {
        void operator()(FT_Face face) const { FT_Done_Face(face); }
    };
    std::unique_ptr<FT_LibraryRec_, LibraryRelease> m_library;
    std::unique_ptr<FT_FaceRec_, FaceRelease> m_face;
};

// value * scale / divisor, rounded half away from zero.
int RoundedRatio(long long value, long long scale, long long divisor);
// Font units to 1/1000 em, rounded half away from zero.
int Thousandths(long long fontUnits, int unitsPerEm);

// `text` fit for one line of a text file and for a name: no control
// characters, and no spaces unless `keepSpaces`.
std::string LineSafe(const char* text, bool keepSpaces);

// The font's PostScript name, else its family name without spaces; empty
// when it has neither.
std::string PostScriptNameOf(FT_Face face);

// A Windows-1252 code the font can draw.
struct WinAnsiGlyph {
    int code = 0;
    char32_t unicode = 0;
    FT_UInt glyph = 0;
    int width = 0;            // 1/1000 em
    std::array<int, 4> box{}; // of the outline's control points, 1/1000 em; zeros for an empty glyph
};

// The codes 0..255, read as Windows-1252 and looked up in the font's Unicode
// character map, whose glyph exists and loads, in code order. Throws
// PdfExcpt(context, "Font has no Unicode character map").
std::vector<WinAnsiGlyph> ReadWinAnsiGlyphs(FT_Face face, const char* context);
