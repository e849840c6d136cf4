#pragma once

#include <cstdint>
#include <string>

class CPdfFont;

// A glyph of a fallback font: the composite font a page shows it in, under a
// resource name of that page, and the two-byte code that draws it.
struct FallbackGlyph {
    CPdfFont* font = nullptr; // null when no fallback font draws the character
    std::uint16_t code = 0;
    double width = 0.0; // advance in text space units (1/1000 of the size)
};

// Where a replacement finds a glyph for a character of a value that the
// font of the tag cannot draw (a subset font holds only the glyphs its book
// used). The fallback is drawn at the tag's size and baseline.
class IFallbackGlyphs {
public:
    // A replacement of the tag `tag` (its text, without delimiters) begins;
    // what follows is drawn for its value.
    virtual void BeginTag(const std::wstring& tag) = 0;
    // The glyph that draws `character` on page `page` (1-based) where the
    // tag's font `tagFont` (null when the text has none) cannot. A glyph
    // without a font means the character is left out.
    virtual FallbackGlyph GlyphFor(int page, const CPdfFont* tagFont, std::uint32_t character) = 0;

protected:
    ~IFallbackGlyphs() = default;
};
