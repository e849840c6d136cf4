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

ContentFontAccess::DecodedCode ContentFontAccess::Decode(CPdfFont& font, std::uint32_t code)
{
    const unsigned char byte = static_cast<unsigned char>(code & 0xFF);
    std::uint32_t unicode[8] = {};
    int unicodeCount = 0;
    double dx = 0, dy = 0, originX = 0, originY = 0;
    std::uint32_t decodedCode = code;
    font.GetNextChar(&byte, 1, decodedCode, unicode, 8, unicodeCount, dx, dy, originX, originY);
    DecodedCode decoded;
    decoded.unicode = unicodeCount > 0 ? unicode[0] : 0;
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
