/*
 * Builds a one-byte font from its dictionary and then answers questions about each code from
 * tables of 256 entries. Construction does the work in a fixed order: default metrics, the
 * descriptor that overrides them, the matrix, glyph names, Unicode values derived from those
 * names, and widths. Each later step relies on the type, flags, names or matrix left by earlier
 * ones. Decoding and lookups then read the tables and the Unicode map, while a width can still be
 * replaced afterwards.
 */
#include "pdf/fonts/PdfFont8Bit.h"

#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/CharCodeToUnicode.h"
#include "pdf/fonts/PdfFontValues.h"
#include "pdf/fonts/StandardFonts.h"

CPdf8BitFont::CPdf8BitFont(CPdfDocument& document, const std::string& tag, const CPdfIndirectRef& reference,
                           CPdfDictionary& dictionary, CPdfFontType type, const std::string& baseFont)
    : CPdfFont(document, tag, reference, baseFont, type)
{
    Build(dictionary);
}

CPdf8BitFont::~CPdf8BitFont() = default;

void CPdf8BitFont::Build(CPdfDictionary& dictionary)
{
    // The alias is replaced in m_name itself so that the metrics lookup below can match the
    // standard font.
    if (!m_name.empty()) {
        if (const char* standardName = FindBaseFontAlias(m_name))
            m_name = standardName;
    }

    const StandardFontMetrics* standardFont = FindStandardFont(m_name);
    if (standardFont) {
        m_ascent = standardFont->ascent * 0.001;
        m_descent = standardFont->descent * 0.001;
        for (size_t i = 0; i < 4; ++i)
            m_fontBBox[i] = standardFont->bbox[i] * 0.001;
    } else {
        m_ascent = 0.95;
        m_descent = -0.35;
        m_fontBBox = {0, 0, 0, 0};
    }

    // Must follow the defaults above, which it overrides only where the descriptor has values, and
    // precede the encoding step, since it can turn Type1 into Type1C and records which embedded
    // program to read.
    ReadFontDescriptor(dictionary);

    // Entries are replaced one by one, so a short array or a non-numeric element leaves the
    // identity value in that position.
    m_fontMatrix = {1, 0, 0, 1, 0, 0};
    if (const CPdfArray* matrix = m_document.LookupArray(dictionary, "FontMatrix")) {
        for (int i = 0; i < 6 && i < matrix->GetCount(); ++i) {
            if (const IPdfObject* element = matrix->GetAt(i); fontvalues::IsNumber(element))
                m_fontMatrix[static_cast<size_t>(i)] = fontvalues::Number(*element);
        }
    }

    if (m_type == CPdfFontType::Type3) {
        // Type 3 glyph space is the font's own: the box is not scaled.
        if (const CPdfArray* box = m_document.LookupArray(dictionary, "FontBBox")) {
            for (int i = 0; i < 4 && i < box->GetCount(); ++i) {
                if (const IPdfObject* element = box->GetAt(i); fontvalues::IsNumber(element))
                    m_fontBBox[static_cast<size_t>(i)] = fontvalues::Number(*element);
            }
        }
        m_charProcs = m_document.LookupDictionary(dictionary, "CharProcs");
        m_resources = m_document.LookupDictionary(dictionary, "Resources");
    }

    // Names come first: the Unicode map is derived from them, and the width fallback looks glyphs
    // up by name.
    ReadEncoding(dictionary, standardFont);
    BuildToUnicode(dictionary);
    ReadWidths(dictionary, standardFont);
    m_ok = true;
}

void CPdf8BitFont::ReadWidths(CPdfDictionary& dictionary, const StandardFontMetrics* standardFont)
{
    // Codes that get no width below keep this one; a MissingWidth of 500 gives 0.5.
    m_widths.fill(m_missingWidth * 0.001);

    int firstChar = 0;
    if (const IPdfObject* value = Resolve(dictionary.Lookup("FirstChar")); fontvalues::IsNumber(value))
        firstChar = fontvalues::Integer(*value);
    if (firstChar < 0 || firstChar > 255)
        firstChar = 0;
    int lastChar = 255;
    if (const IPdfObject* value = Resolve(dictionary.Lookup("LastChar")); fontvalues::IsNumber(value))
        lastChar = fontvalues::Integer(*value);
    if (lastChar < 0 || lastChar > 255)
        lastChar = 255;
    // Type 3 widths are in the font's own glyph space, so the matrix scales them: 50 with a first
    // entry of 0.01 gives 0.5.
    const double scale = m_type == CPdfFontType::Type3 ? m_fontMatrix[0] : 0.001;

    if (const CPdfArray* widths = m_document.LookupArray(dictionary, "Widths")) {
        // Fixed pitch is assumed, whatever the descriptor said, and dropped at the first width
        // that differs from the one at firstChar.
        m_flags |= kFontFlagFixedPitch;
        // A short array ends the range early: FirstChar 32 with 10 widths stops at code 41, and an
        // empty array skips the loop.
        if (widths->GetCount() < lastChar - firstChar + 1)
            lastChar = firstChar + widths->GetCount() - 1;
        for (int code = firstChar; code <= lastChar; ++code) {
            const IPdfObject* element = widths->GetAt(code - firstChar);
            if (!fontvalues::IsNumber(element))
                continue;
            m_widths[static_cast<size_t>(code)] = fontvalues::Number(*element) * scale;
            if (m_widths[static_cast<size_t>(code)] != m_widths[static_cast<size_t>(firstChar)])
                m_flags &= ~kFontFlagFixedPitch;
        }
        return;
    }

    const StandardFontMetrics& metrics = standardFont ? *standardFont : GetWidthSubstitute(m_flags);
    int width = 0;
    // Gives code 32 the space width even if it has no glyph name; a known name at 32 overrides it
    // in the loop.
    if (metrics.FindWidth("space", width))
        m_widths[32] = width * 0.001;
    for (size_t code = 0; code < 256; ++code) {
        if (m_glyphNames[code] && metrics.FindWidth(m_glyphNames[code], width))
            m_widths[code] = width * 0.001;
    }
}

// Returns the number of bytes consumed: 1, or 0 at the end of input, where code is left unset.
// Without a map or an output buffer the character still has its code and advance, but unicodeCount
// is 0.
int CPdf8BitFont::GetNextChar(const unsigned char* bytes, int count, uint32_t& code, uint32_t* unicode,
                              int unicodeCapacity, int& unicodeCount, double& dx, double& dy, double& originX,
                              double& originY) const
{
    dy = originX = originY = 0;
    if (!bytes || count < 1) {
        unicodeCount = 0;
        dx = 0;
        return 0;
    }
    code = bytes[0];
    unicodeCount = m_toUnicode && unicode ? m_toUnicode->GetUnicode(code, unicode, unicodeCapacity) : 0;
    dx = m_widths[code];
    return 1;
}

// Returns 1 whether or not the value is found; a miss sets code to 0.
int CPdf8BitFont::GetCodeForUnicode(uint32_t& code, uint32_t unicode) const
{
    if (!m_toUnicode || !m_toUnicode->FindCode(code, unicode))
        code = 0;
    return 1;
}

uint32_t CPdf8BitFont::GetCodeForUnicodes(const uint32_t* unicode, int count) const
{
    uint32_t code = 0;
    if (!m_toUnicode || !m_toUnicode->FindCodeForValues(code, unicode, count))
        return 0;
    return code;
}

double CPdf8BitFont::GetCharWidth(uint32_t code) const
{
    return code < 256 ? m_widths[code] : 0;
}

// The width is stored unscaled, so the caller passes 0.5 for 500 thousandths; codes above 255 are
// ignored.
void CPdf8BitFont::SetCharWidth(uint32_t code, double width)
{
    if (code < 256)
        m_widths[code] = width;
}

// The pointer is borrowed from an encoding table or from this font's owned names, so it must not
// outlive the font.
const char* CPdf8BitFont::GetCharName(uint32_t code) const
{
    return code < 256 ? m_glyphNames[code] : nullptr;
}
