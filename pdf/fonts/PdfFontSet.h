#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/PdfFont.h"

class CPdfDictionary;
class CPdfDocument;

// The fonts of one Font resource dictionary, one slot per entry in the
// dictionary's order; a slot is null where the entry names no font
// dictionary. Owns its fonts.
class CPdfFontSet {
public:
    // Builds every font; a font that cannot be built raises PdfExcpt.
    CPdfFontSet(CPdfDocument& document, CPdfDictionary& fontResources);
    ~CPdfFontSet();
    CPdfFontSet(const CPdfFontSet&) = delete;
    CPdfFontSet& operator=(const CPdfFontSet&) = delete;

    int GetCount() const { return static_cast<int>(m_fonts.size()); }
    // The font of slot `index`, or null.
    CPdfFont* GetFont(int index) const;
    // The first font whose tag is `tag` byte for byte, or null.
    CPdfFont* FindByTag(const std::string& tag) const;

private:
    std::vector<std::unique_ptr<CPdfFont>> m_fonts;
};
