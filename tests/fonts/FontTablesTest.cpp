/*
 * Checks the constant font tables and their lookup functions: encodings, glyph names, standard
 * font metrics, base-font aliases and CFF strings and charsets. Most tests run a list of expected
 * cases through a lookup, and several also walk a whole table to check its order or that its
 * entries lead to something valid in another table. The tests change no shared state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include <cstring>
#include <set>
#include <string>

#include "pdf/fonts/CffTables.h"
#include "pdf/fonts/Encodings.h"
#include "pdf/fonts/PdfFontGlobals.h"
#include "pdf/fonts/StandardFonts.h"

namespace {

// Expects a table of 256 pointers, where null means that the code has no glyph; each comparison
// adds 0 or 1.
int CountNames(const char* const* encoding)
{
    int count = 0;
    for (int code = 0; code < 256; ++code) {
        count += encoding[code] != nullptr;
    }
    return count;
}

// Gives an empty code a printable name, so that it can be compared and reported as text like any
// other.
const char* NameAt(const char* const* encoding, int code)
{
    return encoding[code] ? encoding[code] : "(none)";
}

// A changed count shows that an entry was lost or added even where no other test looks at that
// entry. EXPECT rather than ASSERT lets one run report every count that differs.
TEST(FontTables, CountsMatchTheFontModel)
{
    struct Case {
        const char* what;
        int actual;
        int expected;
    };
    // Only for names that FindStandardFont knows, since it returns null for others.
    auto widths = [](const char* font) { return FindStandardFont(font)->widthCount; };
    const Case cases[] = {
        {"StandardEncoding", CountNames(kStandardEncoding), 149},
        {"MacRomanEncoding", CountNames(kMacRomanEncoding), 223},
        {"WinAnsiEncoding", CountNames(kWinAnsiEncoding), 224},
        {"MacExpertEncoding", CountNames(kMacExpertEncoding), 165},
        {"Symbol encoding", CountNames(kSymbolEncoding), 188},
        {"ZapfDingbats encoding", CountNames(kZapfDingbatsEncoding), 188},
        {"CFF Expert encoding", CountNames(kCffExpertEncoding), 165},
        // The reference metrics give every Courier, Helvetica and Times face
        // the same 315 glyphs.
        {"Courier widths", widths("Courier"), 315},
        {"Courier-BoldOblique widths", widths("Courier-BoldOblique"), 315},
        {"Helvetica widths", widths("Helvetica"), 315},
        {"Helvetica-Bold widths", widths("Helvetica-Bold"), 315},
        {"Times-Roman widths", widths("Times-Roman"), 315},
        {"Times-BoldItalic widths", widths("Times-BoldItalic"), 315},
        {"Symbol widths", widths("Symbol"), 190},
        {"ZapfDingbats widths", widths("ZapfDingbats"), 202},
        {"CFF standard strings", kCffStandardStringCount, 391},
        {"ISOAdobe charset", kCffIsoAdobeCharsetSize, 229},
        {"Expert charset", kCffExpertCharsetSize, 166},
        {"ExpertSubset charset", kCffExpertSubsetCharsetSize, 87},
        {"base-font aliases", kBaseFontAliasCount, 51},
        {"standard fonts", kStandardFontCount, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.what;
    }
}

TEST(FontTables, EncodingParticulars)
{
    struct Case {
        const char* const* encoding;
        int code;
        const char* name; // null: no glyph
    };
    // The cases favour codes where the tables part ways or fill a gap. Code 0xAD is hyphen in
    // WinAnsi but notequal in MacRoman, 0x27 is quoteright in the standard encoding, and WinAnsi
    // gives bullet for 0x7F, 0x81 and 0x9D.
    const Case cases[] = {
        {kWinAnsiEncoding, 0x80, "Euro"},       {kWinAnsiEncoding, 0x7F, "bullet"},
        {kWinAnsiEncoding, 0x81, "bullet"},     {kWinAnsiEncoding, 0x9D, "bullet"},
        {kWinAnsiEncoding, 0x8E, "Zcaron"},     {kWinAnsiEncoding, 0x9E, "zcaron"},
        {kWinAnsiEncoding, 0xA0, "space"},      {kWinAnsiEncoding, 0xAD, "hyphen"},
        {kWinAnsiEncoding, 0x41, "A"},          {kWinAnsiEncoding, 0x1F, nullptr},
        {kMacRomanEncoding, 0xDB, "currency"},  {kMacRomanEncoding, 0xCA, "space"},
        {kMacRomanEncoding, 0xBD, "Omega"},     {kMacRomanEncoding, 0xF0, "apple"},
        {kMacRomanEncoding, 0xAD, "notequal"},  {kMacRomanEncoding, 0xC6, "Delta"},
        {kMacRomanEncoding, 0x7F, nullptr},     {kStandardEncoding, 0x27, "quoteright"},
        {kStandardEncoding, 0x60, "quoteleft"}, {kStandardEncoding, 0xAE, "fi"},
        {kStandardEncoding, 0x80, nullptr},     {kSymbolEncoding, 0x61, "alpha"},
        {kSymbolEncoding, 0xA0, nullptr},       {kZapfDingbatsEncoding, 0x21, "a1"},
        {kZapfDingbatsEncoding, 0x80, nullptr}, {kCffExpertEncoding, 0x20, "space"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(NameAt(c.encoding, c.code), c.name ? c.name : "(none)")
            << "code 0x" << std::hex << c.code;
    }
    // Only 0x7F is empty above 0x1F in MacRoman; nothing is in WinAnsi.
    for (int code = 0x20; code < 256; ++code) {
        // Codes 0x20 to 0xFF are 224 in number. As CountsMatchTheFontModel finds 224 names in
        // WinAnsi and 223 in MacRoman, neither table can have a name below 0x20.
        EXPECT_NE(kWinAnsiEncoding[code], nullptr) << code;
        EXPECT_EQ(kMacRomanEncoding[code] == nullptr, code == 0x7F) << code;
    }
    // These compare pointers: the lookup must return the table itself, not an equal one. Symbol
    // has a table, but "SymbolEncoding" is not a name the lookup accepts.
    EXPECT_EQ(FindBaseEncoding("WinAnsiEncoding"), kWinAnsiEncoding);
    EXPECT_EQ(FindBaseEncoding("MacExpertEncoding"), kMacExpertEncoding);
    EXPECT_EQ(FindBaseEncoding("SymbolEncoding"), nullptr);
}

TEST(FontTables, GlyphNames)
{
    struct Case {
        const char* name;
        uint32_t unicode;
    };
    // A value of 0 means that the name is unknown. Omega, Delta and mu give the ohm, increment and
    // micro signs, not the Greek letters. The match is exact, so a trailing space or other case
    // fails, and "uni0041" fails here although GlyphNameToUnicodes reads such forms.
    const Case cases[] = {
        {"A", 0x41},
        {"!", 0x21},
        {"~", 0x7E},
        {"]", 0x5D},
        {"0", 0x30},
        {"Omega", 0x2126},
        {"Delta", 0x2206},
        {"mu", 0xB5},
        {"Tcommaaccent", 0x162},
        {"scedilla", 0x15F},
        {"fraction", 0x2044},
        {"hyphen", 0x2D},
        {"macron", 0xAF},
        {"periodcentered", 0xB7},
        {"space", 0x20},
        {"nbspace", 0xA0},
        {"Euro", 0x20AC},
        {"afii10017", 0x410},
        {"SF010000", 0x250C},
        {"Asmall", 0xF761},
        {"zerooldstyle", 0xF730},
        {"ff", 0xFB00},
        {"fi", 0xFB01},
        {"[", 0},
        {"uni0041", 0},
        {"omega ", 0},
        {"OMEGA", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPdfFontGlobals::GlyphNameToUnicode(c.name), c.unicode) << '"' << c.name << '"';
    }
    std::set<std::string> seen;
    for (int i = 0; i < kGlyphNameTableSize; ++i) {
        // insert reports false for a name already seen, so a duplicate is named in the failure
        // wherever it stands in the table.
        EXPECT_TRUE(seen.insert(kGlyphNameTable[i].name).second) << kGlyphNameTable[i].name;
        if (i > 0) {
            // The order is by byte value, which puts capitals before small letters: "Z" comes
            // before "a".
            EXPECT_LT(std::strcmp(kGlyphNameTable[i - 1].name, kGlyphNameTable[i].name), 0);
        }
    }
    // Every name of the built-in encodings but the symbol fonts' own has a value.
    for (const char* const* encoding : {kStandardEncoding, kMacRomanEncoding, kWinAnsiEncoding}) {
        for (int code = 0; code < 256; ++code) {
            if (encoding[code]) {
                // Ties the tables together: a name added to one of these encodings also needs an
                // entry that GlyphNameToUnicode can find.
                EXPECT_NE(CPdfFontGlobals::GlyphNameToUnicode(encoding[code]), 0u) << encoding[code];
            }
        }
    }
}

// Covers names made of parts. Underscores separate the parts, a suffix after a dot is dropped,
// "uni" takes groups of four hex digits and "u" a single longer value. So "uniFB01_uni0069" gives
// 0xFB01 and then 0x69, the letter i. One bad part empties the whole result, as in "f_nosuchname";
// so do an empty part, a surrogate such as D800 and a value above 10FFFF.
TEST(FontTables, GlyphNamesOfSeveralCharacters)
{
    const struct Case {
        const char* name;
        std::vector<uint32_t> unicode;
    } cases[] = {
        {"fi", {0xFB01}},
        {"f_f_i", {'f', 'f', 'i'}},
        {"T_h", {'T', 'h'}},
        {"uniFB01", {0xFB01}},
        {"uni00660069", {'f', 'i'}},
        {"uni00e9", {0xE9}},
        {"u1F600", {0x1F600}},
        {"u00E9", {0xE9}},
        {"fi.alt", {0xFB01}},
        {"f_i.liga", {'f', 'i'}},
        {"uniFB01_uni0069", {0xFB01, 'i'}},
        {".notdef", {}},
        {"uni", {}},
        {"uni004", {}},
        {"uniD800", {}},
        {"u110000", {}},
        {"uXYZW", {}},
        {"f__i", {}},
        {"_f", {}},
        {"f_nosuchname", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        uint32_t out[CPdfFontGlobals::kMaxGlyphNameValues] = {};
        const int count =
            CPdfFontGlobals::GlyphNameToUnicodes(c.name, out, CPdfFontGlobals::kMaxGlyphNameValues);
        // Building a vector from the returned count checks the number of values and the values in
        // one comparison.
        EXPECT_EQ(std::vector<uint32_t>(out, out + count), c.unicode) << '"' << c.name << '"';
    }
    // Only as many values as asked for.
    uint32_t two[2] = {};
    // The name spells A, B, C and D, but there is room for two: the result is the number written,
    // not the number available, and the second value is B, 0x42.
    EXPECT_EQ(CPdfFontGlobals::GlyphNameToUnicodes("uni0041004200430044", two, 2), 2);
    EXPECT_EQ(two[1], 0x42u);
}

TEST(FontTables, StandardFontMetrics)
{
    const StandardFontMetrics* courier = FindStandardFont("Courier");
    // ASSERT ends the test here on null, before the pointer is used below.
    ASSERT_NE(courier, nullptr);
    EXPECT_EQ(courier->ascent, 629);
    EXPECT_EQ(courier->descent, -157);
    EXPECT_EQ(courier->bbox[0], -23);
    EXPECT_EQ(courier->bbox[3], 805);
    EXPECT_EQ(courier->defaultEncoding, kStandardEncoding);

    const StandardFontMetrics* symbol = FindStandardFont("Symbol");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->ascent, 1010);
    EXPECT_EQ(symbol->descent, -293);
    EXPECT_EQ(symbol->defaultEncoding, kSymbolEncoding);
    const StandardFontMetrics* dingbats = FindStandardFont("ZapfDingbats");
    ASSERT_NE(dingbats, nullptr);
    EXPECT_EQ(dingbats->ascent, 820);
    EXPECT_EQ(dingbats->descent, -143);
    EXPECT_EQ(dingbats->defaultEncoding, kZapfDingbatsEncoding);
    EXPECT_EQ(FindStandardFont("Helvetica-BoldOblique")->bbox[2], 1114);
    EXPECT_EQ(FindStandardFont("Times-Roman")->ascent, 683);
    // Font names are matched with case, so the small h finds nothing.
    EXPECT_EQ(FindStandardFont("helvetica"), nullptr);

    int width = 0;
    // The width comes back through the second argument and the result only tells whether the glyph
    // exists, so a missing glyph cannot be mistaken for one of width 0.
    EXPECT_TRUE(FindStandardFont("Helvetica")->FindWidth("A", width));
    EXPECT_EQ(width, 667);
    EXPECT_TRUE(FindStandardFont("Times-Roman")->FindWidth("space", width));
    EXPECT_EQ(width, 250);
    // Courier is a fixed-pitch font, so Euro and a share the width 600.
    EXPECT_TRUE(courier->FindWidth("Euro", width));
    EXPECT_EQ(width, 600);
    EXPECT_TRUE(courier->FindWidth("a", width));
    EXPECT_EQ(width, 600);
    EXPECT_FALSE(courier->FindWidth("notaglyph", width));
    EXPECT_FALSE(courier->FindWidth("", width));
    // Lookups rely on each width table being sorted.
    for (const StandardFontMetrics& font : kStandardFonts) {
        for (int i = 1; i < font.widthCount; ++i) {
            // Strictly less, so a glyph listed twice fails as well as one out of place.
            ASSERT_LT(std::strcmp(font.widths[i - 1].name, font.widths[i].name), 0) << font.name;
        }
    }
}

TEST(FontTables, WidthSubstitutesFollowTheFlags)
{
    struct Case {
        int flags;
        const char* font;
    };
    // Fixed pitch is decided first: with the serif flag also set the result is still a Courier.
    // Otherwise serif picks Times and its absence Helvetica. The bold and italic flags then choose
    // one of four faces, and no flags at all give plain Helvetica.
    const Case cases[] = {
        {kFontFlagFixedPitch, "Courier"},
        {kFontFlagFixedPitch | kFontFlagSerif | kFontFlagItalic, "Courier-Oblique"},
        {kFontFlagFixedPitch | kFontFlagForceBold, "Courier-Bold"},
        {kFontFlagFixedPitch | kFontFlagForceBold | kFontFlagItalic, "Courier-BoldOblique"},
        {0, "Helvetica"},
        {kFontFlagItalic, "Helvetica-Oblique"},
        {kFontFlagForceBold, "Helvetica-Bold"},
        {kFontFlagForceBold | kFontFlagItalic, "Helvetica-BoldOblique"},
        {kFontFlagSerif, "Times-Roman"},
        {kFontFlagSerif | kFontFlagItalic, "Times-Italic"},
        {kFontFlagSerif | kFontFlagForceBold, "Times-Bold"},
        {kFontFlagSerif | kFontFlagForceBold | kFontFlagItalic, "Times-BoldItalic"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetWidthSubstitute(c.flags).name, c.font) << "flags " << c.flags;
    }
}

// Each alias maps by one rule: family by prefix, face by its Bold/Italic part.
std::string ExpectedStandardName(const std::string& alias)
{
    // The words may stand anywhere in the alias, so "TimesNewRomanPS-BoldItalicMT" sets both
    // flags.
    bool bold = alias.find("Bold") != std::string::npos;
    bool italic = alias.find("Italic") != std::string::npos;
    // Symbol has a single face, so this returns before the flags matter. rfind with position 0 can
    // match only at the start, which makes it a prefix test.
    if (alias.rfind("Symbol", 0) == 0) {
        return "Symbol";
    }
    if (alias.rfind("Times", 0) == 0) {
        return bold && italic ? "Times-BoldItalic"
               : bold         ? "Times-Bold"
               : italic       ? "Times-Italic"
                              : "Times-Roman";
    }
    // Whatever is left counts as Helvetica, which covers the Arial names: "Arial,Bold" becomes
    // "Helvetica-Bold". Italic turns into Oblique for these two families, so "Helvetica-Italic"
    // becomes "Helvetica-Oblique".
    std::string family = alias.rfind("Courier", 0) == 0 ? "Courier" : "Helvetica";
    return family + (bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "");
}

TEST(FontTables, BaseFontAliases)
{
    for (int i = 0; i < kBaseFontAliasCount; ++i) {
        const BaseFontAlias& row = kBaseFontAliases[i];
        if (i > 0) {
            // Strict order also rules out the same alias appearing twice.
            EXPECT_LT(std::strcmp(kBaseFontAliases[i - 1].alias, row.alias), 0) << row.alias;
        }
        EXPECT_EQ(row.standardName, ExpectedStandardName(row.alias)) << row.alias;
        // An alias must end at a font that has metrics, or resolving it would lead nowhere.
        EXPECT_NE(FindStandardFont(row.standardName), nullptr) << row.standardName;
        EXPECT_EQ(FindBaseFontAlias(row.alias), row.standardName);
    }
    EXPECT_STREQ(FindBaseFontAlias("Arial,Bold"), "Helvetica-Bold");
    EXPECT_STREQ(FindBaseFontAlias("Helvetica-Italic"), "Helvetica-Oblique");
    EXPECT_STREQ(FindBaseFontAlias("TimesNewRomanPS-BoldItalicMT"), "Times-BoldItalic");
    // "Helvetica" is already a standard name and has no alias row. The next two show that case
    // counts and that a shortened alias does not match.
    EXPECT_EQ(FindBaseFontAlias("Helvetica"), nullptr);
    EXPECT_EQ(FindBaseFontAlias("arial"), nullptr);
    EXPECT_EQ(FindBaseFontAlias("Arial,Bol"), nullptr);
}

TEST(FontTables, CffStandardStringsAndCharsets)
{
    EXPECT_STREQ(kCffStandardStrings[0], ".notdef");
    EXPECT_STREQ(kCffStandardStrings[1], "space");
    // With 391 strings, 390 is the last valid index.
    EXPECT_STREQ(kCffStandardStrings[390], "Semibold");
    // ISOAdobe: the SID is the glyph index.
    for (int gid = 0; gid < kCffIsoAdobeCharsetSize; ++gid) {
        ASSERT_EQ(kCffIsoAdobeCharset[gid], gid);
    }
    // Entry 1 is the first glyph after glyph 0; its SID is turned into a name through the string
    // table.
    EXPECT_STREQ(kCffStandardStrings[kCffExpertCharset[1]], "space");
    EXPECT_STREQ(kCffStandardStrings[kCffExpertSubsetCharset[1]], "space");
    for (int gid = 0; gid < kCffExpertCharsetSize; ++gid) {
        // A SID of 391 or more would lie past the end of the standard strings.
        ASSERT_LT(kCffExpertCharset[gid], kCffStandardStringCount);
    }
}

} // namespace
