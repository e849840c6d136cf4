#pragma once

// Embedding a replacement TrueType font in a document: the font program cut
// down to the glyphs a simple font with /WinAnsiEncoding can show, and the
// facts its font descriptor and font dictionary carry.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What a simple TrueType font dictionary with /WinAnsiEncoding needs of a
// font file to embed it. Numbers are 1/1000 em, rounded half away from zero
// as ConvertTrueType rounds them.
struct TrueTypeEmbedding {
    // The font program for /FontFile2: .notdef and the glyph of every code in
    // hasGlyph, with a (3,1) Unicode cmap for them, so that a viewer finds a
    // code's glyph through its WinAnsi glyph name and Unicode value.
    std::string fontProgram;
    // The Windows-1252 codes the font draws (0x20..0xFF, less 0x7F and the
    // five undefined bytes): the codes ConvertTrueType writes a line for.
    std::array<bool, 256> hasGlyph{};
    // Advance widths; 0 where there is no glyph.
    std::array<int, 256> widths{};
    // The font's PostScript name, as ConvertTrueType's FontName.
    std::string postScriptName;
    int ascent = 0;    // hhea ascender, as FreeType reads it
    int descent = 0;   // hhea descender (negative)
    int capHeight = 0; // OS/2 sCapHeight; without one, the top of "H"; else the ascent
    // No font table holds the stem width: it is estimated from the OS/2
    // weight class w (400 without OS/2, 700 for a bold one) as
    // 50 + (w / 65)², the usual guess: 88 for Regular, 166 for Bold.
    int stemV = 0;
    double italicAngle = 0; // degrees, from the post table
    // Font descriptor flags: Nonsymbolic (32) always; FixedPitch (1) for a
    // monospaced font; Serif (2) when the OS/2 PANOSE serif style names
    // serifs, else when the OS/2 family class is a serif one, else when the
    // family name says "Serif" and not "Sans"; Italic (64) for an italic
    // style or a slanted post table; ForceBold (1 << 18) for weight class
    // 700 and over or a bold style.
    int flags = 0;
    std::array<int, 4> bbox{}; // head table box
};

// Reads the font at `path` (UTF-8; TrueType, or OpenType with TrueType
// outlines; of a collection its first font) and subsets it with HarfBuzz to
// the glyphs of every Windows-1252 code it can draw. Layout and variation
// tables are left out (a PDF viewer uses neither: a variable font is
// embedded as its default instance); hinting and glyph names stay. A font
// whose license forbids subsetting (OS/2 fsType bit 8) is embedded with
// every glyph.
//
// PdfExcpt with the context "EmbedTrueType()" for a font that cannot be
// used: the messages of SfntFile.h for a missing, unreadable, oversized,
// truncated or non-font file, "Font has PostScript (CFF) outlines, which
// cannot be embedded as TrueType", "Font has no TrueType outlines", "Font
// has no Unicode character map", "Font has no name", "Font has no glyph for
// any Windows-1252 character", "Font license forbids embedding" (fsType:
// restricted license), "Font license allows embedding bitmaps only", "Font
// cannot be subset".
TrueTypeEmbedding EmbedTrueType(const std::string& path);

// The font at `path` subset to the glyphs of exactly these Unicode values
// (those of them the font has) and .notdef, with a Unicode cmap for them;
// for a fallback font. The same checks and messages as EmbedTrueType, with
// the context "SubsetTrueType()", except that a font without any of the
// values is no error.
std::string SubsetTrueType(const std::string& path, const std::vector<std::uint32_t>& unicodes);

// The text of a ToUnicode CMap for a simple font with WinAnsiEncoding: a
// one-byte codespace <00> to <FF> and one bfchar entry for each code set in
// `codes` that has a Windows-1252 Unicode value (0x80 maps to U+20AC).
std::string WinAnsiToUnicodeCMap(const std::array<bool, 256>& codes);

// A TrueType font whose glyphs a composite font draws by glyph id (a
// /CIDFontType2 with /CIDToGIDMap /Identity): the fallback for characters
// the fonts of a page cannot draw. A code is known as soon as a character
// is looked up, before the subset is made, because the subset keeps every
// glyph at its id.
class CGlyphIdFont {
public:
    // Reads the font at `path` as EmbedTrueType does, with the same checks
    // and messages (and "Font has no Unicode character map"), under the
    // context "CGlyphIdFont".
    explicit CGlyphIdFont(const std::string& path);
    ~CGlyphIdFont();
    CGlyphIdFont(const CGlyphIdFont&) = delete;
    CGlyphIdFont& operator=(const CGlyphIdFont&) = delete;

    // The glyph that draws `unicode`, 0 when the font has none.
    std::uint16_t GlyphFor(std::uint32_t unicode) const;
    // A glyph's advance width in 1/1000 em.
    int AdvanceOf(std::uint16_t glyph) const;
    // How many glyphs the font has (glyph ids run below it).
    int GlyphCount() const;
    // The font descriptor's facts, as EmbedTrueType gives them (no program,
    // no Windows-1252 widths).
    const TrueTypeEmbedding& Description() const;
    // The family name, as the font names itself (e.g. "DejaVu Sans").
    const std::string& FamilyName() const;

    // The font program cut down to .notdef and `glyphs` (with the glyphs
    // their outlines are built from), each glyph keeping its id; the glyphs
    // not kept are empty. Layout and variation tables are left out as by
    // EmbedTrueType. PdfExcpt "Font cannot be subset".
    std::string Subset(const std::vector<std::uint16_t>& glyphs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The text of a ToUnicode CMap for two-byte codes (a composite font's
// glyph ids): a codespace <0000> to <FFFF> and one bfchar entry per code,
// a value beyond U+FFFF written as its surrogate pair.
std::string GlyphIdToUnicodeCMap(const std::map<std::uint16_t, std::uint32_t>& unicodes);
