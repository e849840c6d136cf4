#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CMap;

struct GlyphNameUnicode {
    const char* name;
    uint32_t unicode;
};

// The glyph list: every glyph name we know with its Unicode value, sorted by
// name in byte order. Holds the Adobe Glyph List names with one value each
// and every printable ASCII character but '[' as a name of itself.
extern const GlyphNameUnicode kGlyphNameTable[];
extern const int kGlyphNameTableSize;

// Process-wide font state: the glyph-name table (constant) and the small
// cache of CMaps, which the one document-processing thread changes while
// fonts are built.
class CPdfFontGlobals {
public:
    // The most values one glyph name gives ("uni" with many groups).
    static constexpr int kMaxGlyphNameValues = 8;

    // Unicode value of a glyph name (exact, case-sensitive), 0 when unknown.
    static uint32_t GlyphNameToUnicode(std::string_view glyphName);
    // The Unicode values a glyph name stands for, the way font tools name
    // glyphs beyond the glyph list: "uniXXXX" (one or more groups of four
    // hex digits), "uXXXX" to "uXXXXXX", ligatures joined by "_"
    // ("f_f_i") and a suffix after "." dropped ("fi.alt"). Up to `capacity`
    // values go to `out`; returns how many, 0 when a part of the name is
    // unknown.
    static int GlyphNameToUnicodes(std::string_view glyphName, uint32_t* out, int capacity);

    // The CMap for (collection, CMap name) with one reference for the caller.
    // Keeps the four most recently used CMaps; raises the CMap error for
    // names it cannot provide.
    static CMap* FindCMap(const std::string& collection, const std::string& cmapName);
};
