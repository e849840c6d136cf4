/*
 * Decodes the text that a page's content stream shows through the document's own font model, and
 * collects what came out into a PageFontReport. CheckPageFonts builds the font set, follows Tf to
 * know the selected font, and hands each shown string to DecodeShown, which turns codes into
 * characters and tries the way back from Unicode to a code. TextCharacters builds the same kind of
 * set from plain UTF-8. Both routes end in AddCharacter, so spaces and ligatures are treated alike
 * and the two sets can be compared directly.
 */
#include "PageFontCheck.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "pdf/content/PdfContentStream.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFontSet.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfString.h"

namespace {

// The spelled-out forms of the Latin ligatures, as text extractors write them.
void AddCharacter(std::set<char32_t>& characters, char32_t c)
{
    static const std::map<char32_t, std::u32string> ligatures = {
        {0xFB00, U"ff"}, {0xFB01, U"fi"}, {0xFB02, U"fl"}, {0xFB03, U"ffi"}, {0xFB04, U"ffl"}};
    if (auto it = ligatures.find(c); it != ligatures.end()) {
        characters.insert(it->second.begin(), it->second.end());
        return;
    }
    // Control codes, the soft hyphen, zero-width space and byte order mark count as spaces here,
    // so differences in spacing never enter the set.
    const bool space = c <= 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 || c == 0xFEFF ||
                       c == 0x7F || c == 0xAD;
    if (!space)
        characters.insert(c);
}

// Splits the bytes into codes and counts each under the font's tag, even one that has no Unicode
// value. Only codes with values go through the round trip. Fonts are compared by the characters
// shown, not by code, because two codes may show the same character.
void DecodeShown(const CPdfFont& font, const std::string& bytes, PageFontReport& report)
{
    const bool composite = font.IsCIDFont();
    const size_t step = composite ? 2 : 1;
    // An incomplete last code is dropped: five bytes in a composite font give codes at 0 and 2,
    // and 4 + 2 > 5 ends the loop.
    for (size_t i = 0; i + step <= bytes.size(); i += step) {
        const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
        // Two-byte codes have the high byte first, so bytes 12 34 (hex) become 0x1234.
        uint32_t code = composite ? (static_cast<uint32_t>(at[0]) << 8 | at[1]) : at[0];
        uint32_t values[8];
        int count = 0;
        double dx, dy, ox, oy;
        font.GetNextChar(at, static_cast<int>(bytes.size() - i), code, values, 8, count, dx, dy, ox, oy);
        ++report.codeCounts[font.GetTag()];
        for (int k = 0; k < count; ++k)
            AddCharacter(report.characters, values[k]);
        if (count == 0)
            continue;
        // The reverse lookup must lead to a code that shows the same
        // characters: the character itself, or all of a ligature's.
        uint32_t back = 0xFFFFFFFF;
        if (count == 1)
            font.GetCodeForUnicode(back, values[0]);
        else
            back = font.GetCodeForUnicodes(values, count);
        uint32_t again[8];
        int againCount = 0;
        unsigned char backBytes[2] = {static_cast<unsigned char>(back), 0};
        font.GetNextChar(backBytes, 1, back, again, 8, againCount, dx, dy, ox, oy);
        // The counts are compared first, so std::equal only looks at entries that the second
        // decoding filled.
        if (againCount != count || !std::equal(values, values + count, again)) {
            char line[96];
            snprintf(line, sizeof line, ": code %u shows U+%04X, whose code is %u", code, values[0], back);
            report.problems.push_back(font.GetTag() + line);
        }
    }
}

} // namespace

PageFontReport CheckPageFonts(CPdfDocument& document, int page)
{
    PageFontReport report;
    CPdfDictionary* pageDictionary = document.GetPage(page);
    if (!pageDictionary)
        return report;
    // The font set is owned here and released on return, so the report keeps only strings and
    // characters, never a font pointer.
    std::unique_ptr<CPdfFontSet> fonts;
    if (CPdfDictionary* resources = document.GetResources(*pageDictionary)) {
        if (CPdfDictionary* fontResources = document.LookupDictionary(*resources, "Font"))
            fonts = std::make_unique<CPdfFontSet>(document, *fontResources);
    }
    int length = 0;
    // The first call, without a buffer, only asks for the length; the second fills a string of
    // exactly that size.
    document.GetPageContent(*pageDictionary, nullptr, length);
    if (length == 0 || !fonts)
        return report;
    std::string bytes(static_cast<size_t>(length), '\0');
    document.GetPageContent(*pageDictionary, bytes.data(), length);
    auto content = CPdfContentStream::ParseFromBuf(bytes.data(), length, page);

    const CPdfFont* current = nullptr;
    for (int i = 0; i < content->GetOperatorCount(); ++i) {
        const CPdfOperator& op = *content->GetOperator(i);
        if (op.GetName() == "Tf") {
            const IPdfObject* name = op.GetOperand(0);
            // An unknown tag or an operand that is no name clears the selection, so the text after
            // it is skipped rather than decoded with the previous font.
            current = name && name->GetType() == PdfObjectType::Name
                          ? fonts->FindByTag(static_cast<const CPdfName&>(*name).GetName())
                          : nullptr;
            if (current && std::find(report.fontsUsed.begin(), report.fontsUsed.end(),
                                     DescribeFont(*current)) == report.fontsUsed.end())
                report.fontsUsed.push_back(DescribeFont(*current));
        } else if (current && CPdfContentStream::IsShowOperator(op.GetName()) && op.GetOperandCount() > 0) {
            // What a viewer shows: the last operand, even when a broken
            // stream put more before it.
            IPdfObject* shown = op.GetOperand(op.GetOperandCount() - 1);
            auto decode = [&](IPdfObject* value) {
                if (!value || value->GetType() != PdfObjectType::String)
                    return;
                // ToBytes is applied to a local copy instead of the operand itself, and data and
                // length are read only after it has run.
                CPdfString copy(static_cast<const CPdfString&>(*value));
                copy.ToBytes();
                DecodeShown(*current, std::string(copy.GetData(), static_cast<size_t>(copy.GetLength())),
                            report);
            };
            // An array mixes strings with position numbers; decode ignores whatever is not a
            // string.
            if (shown->GetType() == PdfObjectType::Array) {
                const CPdfArray& elements = static_cast<const CPdfArray&>(*shown);
                for (int k = 0; k < elements.GetCount(); ++k)
                    decode(elements.GetAt(k));
            } else {
                decode(shown);
            }
        }
    }
    return report;
}

std::set<char32_t> TextCharacters(const std::string& utf8)
{
    std::set<char32_t> characters;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        // The shift leaves the payload bits of the lead byte. For E2 82 AC, extra is 2 and the
        // mask 0x0F, giving 2, then 0x82, then 0x20AC, the Euro sign.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        size_t k = 1;
        for (; k <= static_cast<size_t>(extra) && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // k is at least 1, so the loop moves on even after a stray byte or a sequence cut off by
        // the end of the text.
        i += k;
        AddCharacter(characters, c);
    }
    return characters;
}

std::string FontTypeName(const CPdfFont& font)
{
    // The order must follow the numeric values of CPdfFontType, since the type is used as the
    // index. A new type needs an entry here and a higher bound below.
    static const char* const names[] = {"Unknown",  "Type1",    "Type1C",    "Type3",
                                        "TrueType", "CIDType0", "CIDType0C", "CIDType2"};
    const int type = static_cast<int>(font.GetType());
    return type >= 0 && type < 8 ? names[type] : "?";
}

std::string DescribeFont(const CPdfFont& font)
{
    return FontTypeName(font) + " " + font.GetWrittenName();
}
