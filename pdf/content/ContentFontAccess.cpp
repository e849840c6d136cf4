#include "pdf/content/ContentFontAccess.h"

#include "pdf/content/TagCharacters.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFontSet.h"

std::unique_ptr<CPdfFontSet> ContentFontAccess::MakeFontSet(CPdfDocument& document, CPdfDictionary& fonts)
{
    return std::make_unique<CPdfFontSet>(document, fonts);
}

CPdfFont* ContentFontAccess::FindByTag(CPdfFontSet& set, const std::string& tag)
{
    return set.FindByTag(tag);
}

bool ContentFontAccess::IsComposite(CPdfFont& font)
{
    return font.IsCIDFont();
}

namespace {

// The letters of the compatibility ligatures U+FB00 to U+FB06 (ff, fi, fl,
// ffi, ffl, long s t, st): text search reads a ligature glyph as the letters
// it draws, whichever way the font names it.
constexpr const char* kLigatureLetters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};

// Appends the UTF-16 units of one Unicode value to `units`, as far as they fit.
void AppendUnits(char16_t* units, int& length, std::uint32_t unicode)
{
    char16_t value[3];
    int count = 0;
    if (unicode >= 0xFB00 && unicode <= 0xFB06) {
        for (const char* letter = kLigatureLetters[unicode - 0xFB00]; *letter; ++letter)
            value[count++] = static_cast<char16_t>(*letter);
    } else if (unicode > 0xFFFF && unicode <= 0x10FFFF) {
        value[count++] = static_cast<char16_t>(0xD800 + ((unicode - 0x10000) >> 10));
        value[count++] = static_cast<char16_t>(0xDC00 + ((unicode - 0x10000) & 0x3FF));
    } else {
        value[count++] = static_cast<char16_t>(unicode & 0xFFFF);
    }
    if (length + count > ContentFontAccess::kMaxUnits)
        return;
    for (int i = 0; i < count; ++i)
        units[length++] = value[i];
}

} // namespace

ContentFontAccess::DecodedCode ContentFontAccess::Decode(CPdfFont& font, std::uint32_t code,
                                                         std::u16string& longText)
{
    const unsigned char byte = static_cast<unsigned char>(code & 0xFF);
    std::uint32_t unicode[8] = {};
    int unicodeCount = 0;
    double dx = 0, dy = 0, originX = 0, originY = 0;
    std::uint32_t decodedCode = code;
    font.GetNextChar(&byte, 1, decodedCode, unicode, 8, unicodeCount, dx, dy, originX, originY);
    char16_t units[kMaxUnits] = {};
    int length = 0;
    for (int i = 0; i < unicodeCount && i < 8; ++i)
        AppendUnits(units, length, unicode[i]);
    if (length == 0)
        length = 1; // no text: the single value 0
    DecodedCode decoded;
    decoded.length = static_cast<std::uint8_t>(length);
    decoded.inPlace = TextItemText::InPlace(units, static_cast<size_t>(length));
    if (length > static_cast<int>(TextItemText::kInPlace))
        longText.assign(units, static_cast<size_t>(length));
    const char16_t last = units[length - 1];
    decoded.firstWhite = IsWhiteSpaceUnit(units[0]);
    decoded.lastWhite = IsWhiteSpaceUnit(last);
    decoded.lastHyphen = last == u'-' || last == 0x00AD || last == 0x2010 || last == 0x2011;
    // A simple font's advance is its width table entry; a composite font
    // gives the width of the CID while decoding.
    decoded.width = font.IsCIDFont() ? dx : font.GetCharWidth(code);
    return decoded;
}

const std::string& ContentFontAccess::GetTag(CPdfFont& font)
{
    return font.GetTag();
}

const std::string& ContentFontAccess::GetName(CPdfFont& font)
{
    return font.GetName();
}

std::uint32_t ContentFontAccess::CodeForUnicode(CPdfFont& font, std::uint32_t unicode)
{
    std::uint32_t code = 0;
    font.GetCodeForUnicode(code, unicode);
    return code;
}
