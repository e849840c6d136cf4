#include "pdf/content/ContentFontAccess.h"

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

// Appends the UTF-16 units of one Unicode value to `decoded`, as far as they fit.
void AppendUnits(ContentFontAccess::DecodedCode& decoded, std::uint32_t unicode)
{
    char16_t units[3];
    int count = 0;
    if (unicode >= 0xFB00 && unicode <= 0xFB06) {
        for (const char* letter = kLigatureLetters[unicode - 0xFB00]; *letter; ++letter)
            units[count++] = static_cast<char16_t>(*letter);
    } else if (unicode > 0xFFFF && unicode <= 0x10FFFF) {
        units[count++] = static_cast<char16_t>(0xD800 + ((unicode - 0x10000) >> 10));
        units[count++] = static_cast<char16_t>(0xDC00 + ((unicode - 0x10000) & 0x3FF));
    } else {
        units[count++] = static_cast<char16_t>(unicode & 0xFFFF);
    }
    if (decoded.length + count > ContentFontAccess::kMaxUnits)
        return;
    for (int i = 0; i < count; ++i)
        decoded.units[decoded.length++] = units[i];
}

} // namespace

ContentFontAccess::DecodedCode ContentFontAccess::Decode(CPdfFont& font, std::uint32_t code)
{
    const unsigned char byte = static_cast<unsigned char>(code & 0xFF);
    std::uint32_t unicode[8] = {};
    int unicodeCount = 0;
    double dx = 0, dy = 0, originX = 0, originY = 0;
    std::uint32_t decodedCode = code;
    font.GetNextChar(&byte, 1, decodedCode, unicode, 8, unicodeCount, dx, dy, originX, originY);
    DecodedCode decoded;
    decoded.length = 0;
    for (int i = 0; i < unicodeCount && i < 8; ++i)
        AppendUnits(decoded, unicode[i]);
    if (decoded.length == 0) {
        decoded.units[0] = 0; // no text: the single value 0
        decoded.length = 1;
    }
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
