/*
 * Decodes a simple font's 256 codes once and answers later requests from the stored table, found
 * by the font's address; basic-set coverage is remembered the same way. A linear search is enough
 * for the few fonts involved.
 */
#include "pdf/content/PageFonts.h"

#include "pdf/content/PdfContentStream.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFontSet.h"

CPageFonts::CPageFonts(std::unique_ptr<CPdfFontSet> set) : m_set(std::move(set)) {}

CPageFonts::~CPageFonts() = default;

// The table sits behind its own pointer, so the returned reference survives growth of m_codes; it
// ends when ForgetDecoded drops that font's entry.
const CPageFonts::SimpleFontCodes& CPageFonts::CodesOf(CPdfFont& font)
{
    for (const auto& [known, codes] : m_codes) {
        if (known == &font)
            return *codes;
    }
    auto codes = std::make_unique<SimpleFontCodes>();
    for (std::uint32_t code = 0; code < 256; ++code) {
        codes->codes[code] = ContentFontAccess::Decode(font, code, codes->longTexts[code]);
        // One long text sets the flag for the whole font.
        codes->anyLongText = codes->anyLongText || codes->codes[code].length > TextItemText::kInPlace;
    }
    m_codes.emplace_back(&font, std::move(codes));
    return *m_codes.back().second;
}

void CPageFonts::ForgetDecoded(int objectNumber)
{
    std::erase_if(m_codes,
                  [&](const auto& known) { return known.first->GetId().GetNumber() == objectNumber; });
}

bool CPageFonts::CoversBasicSet(CPdfFont& font)
{
    for (const auto& [known, covers] : m_coverage) {
        if (known == &font)
            return covers;
    }
    const bool covers = CPdfContentStream::CoversBasicSet(font);
    m_coverage.emplace_back(&font, covers);
    return covers;
}
