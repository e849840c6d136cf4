#pragma once

#include "pdf/content/ContentFontAccess.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

class CPdfFont;
class CPdfFontSet;

// The fonts of a page's Font resources, with what each simple font gives
// for its 256 codes, decoded on first use. Pages that name the same fonts
// share one of these (see CPdfContentCache::GetFontSet): a page shows
// thousands of codes in a handful of fonts.
class CPageFonts {
public:
    using SimpleFontCodes = ContentFontAccess::SimpleFontCodes;

    explicit CPageFonts(std::unique_ptr<CPdfFontSet> set);
    ~CPageFonts();
    CPageFonts(const CPageFonts&) = delete;
    CPageFonts& operator=(const CPageFonts&) = delete;

    CPdfFontSet& GetSet() const { return *m_set; }
    const SimpleFontCodes& CodesOf(CPdfFont& font);
    // Forgets what the fonts of that object decoded to: their widths
    // changed. Pages kept with this set decode them again when asked.
    void ForgetDecoded(int objectNumber);
    // CPdfContentStream::CoversBasicSet, asked once per font.
    bool CoversBasicSet(CPdfFont& font);

private:
    std::unique_ptr<CPdfFontSet> m_set;
    std::vector<std::pair<CPdfFont*, std::unique_ptr<SimpleFontCodes>>> m_codes;
    std::vector<std::pair<CPdfFont*, bool>> m_coverage;
};
