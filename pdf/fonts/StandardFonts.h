#pragma once

#include <string_view>

// Font descriptor flag bits the font model reads.
constexpr int kFontFlagFixedPitch = 1 << 0;
constexpr int kFontFlagSerif = 1 << 1;
constexpr int kFontFlagItalic = 1 << 6;
constexpr int kFontFlagForceBold = 1 << 18;

struct StandardGlyphWidth {
    const char* name;
    int width; // 1/1000 of the em
};

// Published metrics of one of the 14 standard fonts, in 1/1000 units.
struct StandardFontMetrics {
    const char* name;
    const char* const* defaultEncoding; // 256 names
    int ascent;
    int descent;
    int bbox[4];
    const StandardGlyphWidth* widths; // sorted by name in byte order
    int widthCount;

    // Exact, case-sensitive lookup; false when the font has no such glyph.
    bool FindWidth(std::string_view glyphName, int& width) const;
};

constexpr int kStandardFontCount = 14;

// Courier, Courier-Bold, Courier-BoldOblique, Courier-Oblique, the four
// Helvetica faces in the same order, Symbol, Times-Bold, Times-BoldItalic,
// Times-Italic, Times-Roman, ZapfDingbats.
extern const StandardFontMetrics kStandardFonts[kStandardFontCount];

// The row named exactly `name`, or null.
const StandardFontMetrics* FindStandardFont(std::string_view name);

// The standard font whose widths stand in for a non-embedded font without
// Widths, chosen from its descriptor flags (fixed pitch, serif, bold, italic).
const StandardFontMetrics& GetWidthSubstitute(int fontFlags);

struct BaseFontAlias {
    const char* alias;
    const char* standardName;
};

constexpr int kBaseFontAliasCount = 51;

// Common names of the standard fonts (Arial, TimesNewRoman,Bold, ...) sorted
// in byte order, each with the standard font it stands for.
extern const BaseFontAlias kBaseFontAliases[kBaseFontAliasCount];

// The standard font name for an alias (exact match), or null.
const char* FindBaseFontAlias(std::string_view alias);
