#pragma once

// Hand-made pages set in embedded subset fonts that hold only the glyphs of
// chosen characters, as a book's fonts hold only those the book used: a
// value with other characters (an "ë", Greek) cannot be drawn in them.

#include <string>
#include <vector>

struct SubsetPageFont {
    std::string trueType;   // the font file cut down
    std::string characters; // the ASCII characters it keeps
    // A Type 0 font with Identity-H over the file's glyph ids (as cairo and
    // Chromium write them); else a TrueType font with WinAnsiEncoding.
    bool composite = false;
};

// One page showing `content`, with the fonts as /F1, /F2... in order; a
// simple font's /Widths give 0 for the codes it has no glyph for, a
// composite font's ToUnicode names only the glyphs it keeps. Returns path.
std::string WriteSubsetFontPage(const std::string& path, const std::vector<SubsetPageFont>& fonts,
                                const std::string& content);

// ASCII `text` as the hex string of glyph ids that shows it in a composite
// SubsetPageFont of `trueType`, e.g. "<00100048>".
std::string GlyphIdString(const std::string& trueType, const std::string& text);
