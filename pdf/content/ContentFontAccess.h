#pragma once

#include "pdf/content/TextItem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CPdfDictionary;
class CPdfDocument;
class CPdfFont;
class CPdfFontSet;

// The font operations that text extraction uses, gathered in one place.
class ContentFontAccess {
public:
    // The most UTF-16 units a code's text takes: 8 Unicode values, each a
    // surrogate pair or a spelled-out ligature of up to three letters.
    static constexpr int kMaxUnits = 24;

    // What the page text asks of a shown code, worked out once (small: a
    // page shows thousands of codes, looked up in a table per font).
    struct DecodedCode {
        double width = 0.0; // advance in text space units
        // The code's text as UTF-16 units, compatibility ligatures (U+FB00
        // to U+FB06) spelled out as their letters; the single value 0 when
        // the font gives none. Held here when it fits; `length` counts all
        // its units.
        TextItemText inPlace = TextItemText::Single(0);
        std::uint8_t length = 1;
        bool firstWhite = false; // the text begins with white space
        bool lastWhite = false;  // ... ends with it
        bool lastHyphen = false; // ... ends with a hyphen
    };
    // The 256 codes of a simple font, and the texts too long to be held in
    // place (empty for the others).
    struct SimpleFontCodes {
        std::array<DecodedCode, 256> codes;
        std::array<std::u16string, 256> longTexts;
        bool anyLongText = false; // a code's text is held in longTexts
    };

    // The fonts of a Font resource dictionary.
    static std::unique_ptr<CPdfFontSet> MakeFontSet(CPdfDocument& document, CPdfDictionary& fonts);
    static CPdfFont* FindByTag(CPdfFontSet& set, const std::string& tag);

    static bool IsComposite(CPdfFont& font);
    // Unicode and width of one code (one byte of a simple font, a two-byte
    // code of a composite font). A text too long to be held in place goes
    // whole to `longText` (left alone otherwise).
    static DecodedCode Decode(CPdfFont& font, std::uint32_t code, std::u16string& longText);
    // The font's own strings: text items refer to them for as long as the font lives.
    static const std::string& GetTag(CPdfFont& font);
    static const std::string& GetName(CPdfFont& font);
    // The code the font shows a Unicode character with, 0 when it has none.
    static std::uint32_t CodeForUnicode(CPdfFont& font, std::uint32_t unicode);
};
