#include "pdf/fonts/StandardFonts.h"

#include <algorithm>

bool StandardFontMetrics::FindWidth(std::string_view glyphName, int& width) const
{
    const StandardGlyphWidth* end = widths + widthCount;
    // lower_bound stops at the first name not less than the wanted one, which may be a different
    // glyph, hence the equality test below. On a miss `width` keeps its old value.
    const StandardGlyphWidth* it =
        std::lower_bound(widths, end, glyphName, [](const StandardGlyphWidth& entry, std::string_view name) {
            return entry.name < name;
        });
    if (it == end || it->name != glyphName) {
        return false;
    }
    width = it->width;
    return true;
}

const StandardFontMetrics* FindStandardFont(std::string_view name)
{
    for (const StandardFontMetrics& font : kStandardFonts) {
        if (font.name == name) {
            return &font;
        }
    }
    return nullptr;
}

const StandardFontMetrics& GetWidthSubstitute(int fontFlags)
{
    // Rows of kStandardFonts: Courier, Courier-Oblique, Courier-Bold,
    // Courier-BoldOblique, then the same four for Helvetica and for Times.
    static constexpr int kSubstituteRows[12] = {0, 3, 1, 2, 4, 7, 5, 6, 12, 11, 9, 10};
    // Each family takes four places, regular, italic, bold and bold italic, so bold adds 2 and
    // italic 1. Fixed pitch wins over serif, and no flags at all give 4, Helvetica. Serif with
    // italic gives 8 + 1 = 9, which holds row 11, Times-Italic. Rows 8 and 13, Symbol and
    // ZapfDingbats, are never chosen.
    int index = (fontFlags & kFontFlagFixedPitch) ? 0 : (fontFlags & kFontFlagSerif) ? 8 : 4;
    if (fontFlags & kFontFlagForceBold) {
        index += 2;
    }
    if (fontFlags & kFontFlagItalic) {
        index += 1;
    }
    return kStandardFonts[kSubstituteRows[index]];
}

// Byte order puts a comma before a hyphen and both before letters: "Arial,Italic", "Arial-Bold",
// "ArialMT". The search can miss an entry that is out of place. The count in the header must
// change with the list, because unfilled entries would hold null pointers that the search
// compares.
const BaseFontAlias kBaseFontAliases[kBaseFontAliasCount] = {
    {"Arial", "Helvetica"},
    {"Arial,Bold", "Helvetica-Bold"},
    {"Arial,BoldItalic", "Helvetica-BoldOblique"},
    {"Arial,Italic", "Helvetica-Oblique"},
    {"Arial-Bold", "Helvetica-Bold"},
    {"Arial-BoldItalic", "Helvetica-BoldOblique"},
    {"Arial-BoldItalicMT", "Helvetica-BoldOblique"},
    {"Arial-BoldMT", "Helvetica-Bold"},
    {"Arial-Italic", "Helvetica-Oblique"},
    {"Arial-ItalicMT", "Helvetica-Oblique"},
    {"ArialMT", "Helvetica"},
    {"Courier,Bold", "Courier-Bold"},
    {"Courier,BoldItalic", "Courier-BoldOblique"},
    {"Courier,Italic", "Courier-Oblique"},
    {"CourierNew", "Courier"},
    {"CourierNew,Bold", "Courier-Bold"},
    {"CourierNew,BoldItalic", "Courier-BoldOblique"},
    {"CourierNew,Italic", "Courier-Oblique"},
    {"CourierNew-Bold", "Courier-Bold"},
    {"CourierNew-BoldItalic", "Courier-BoldOblique"},
    {"CourierNew-Italic", "Courier-Oblique"},
    {"CourierNewPS-BoldItalicMT", "Courier-BoldOblique"},
    {"CourierNewPS-BoldMT", "Courier-Bold"},
    {"CourierNewPS-ItalicMT", "Courier-Oblique"},
    {"CourierNewPSMT", "Courier"},
    {"Helvetica,Bold", "Helvetica-Bold"},
    {"Helvetica,BoldItalic", "Helvetica-BoldOblique"},
    {"Helvetica,Italic", "Helvetica-Oblique"},
    {"Helvetica-BoldItalic", "Helvetica-BoldOblique"},
    {"Helvetica-Italic", "Helvetica-Oblique"},
    {"Symbol,Bold", "Symbol"},
    {"Symbol,BoldItalic", "Symbol"},
    {"Symbol,Italic", "Symbol"},
    {"TimesNewRoman", "Times-Roman"},
    {"TimesNewRoman,Bold", "Times-Bold"},
    {"TimesNewRoman,BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman,Italic", "Times-Italic"},
    {"TimesNewRoman-Bold", "Times-Bold"},
    {"TimesNewRoman-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman-Italic", "Times-Italic"},
    {"TimesNewRomanPS", "Times-Roman"},
    {"TimesNewRomanPS-Bold", "Times-Bold"},
    {"TimesNewRomanPS-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldItalicMT", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldMT", "Times-Bold"},
    {"TimesNewRomanPS-Italic", "Times-Italic"},
    {"TimesNewRomanPS-ItalicMT", "Times-Italic"},
    {"TimesNewRomanPSMT", "Times-Roman"},
    {"TimesNewRomanPSMT,Bold", "Times-Bold"},
    {"TimesNewRomanPSMT,BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPSMT,Italic", "Times-Italic"},
};

// Standard names are not aliases of themselves: "Helvetica" gives null here, so a caller also
// needs FindStandardFont.
const char* FindBaseFontAlias(std::string_view alias)
{
    const BaseFontAlias* end = kBaseFontAliases + kBaseFontAliasCount;
    const BaseFontAlias* it =
        std::lower_bound(kBaseFontAliases, end, alias, [](const BaseFontAlias& entry, std::string_view name) {
            return entry.alias < name;
        });
    if (it != end && it->alias == alias) {
        return it->standardName;
    }
    return nullptr;
}
