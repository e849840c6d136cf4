#pragma once

#include "pdf/search/FallbackGlyphs.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class CPdfDocument;
class CPdfFallbackFont;
class CPdfFont;

// The look of the font a tag is set in, for picking a font that draws the
// characters of a value the tag's font cannot: a face of the same kind.
struct FallbackFontStyle {
    bool serif = false;
    bool bold = false;
    bool italic = false;
    bool fixedPitch = false;

    auto Key() const { return std::make_tuple(serif, bold, italic, fixedPitch); }
};

// Picks the TrueType file (UTF-8 path) that draws a value's characters the
// tag's font cannot; "" when there is none.
using FallbackFontChooser = std::function<std::string(const FallbackFontStyle&)>;

// Characters of one tag's values that its font could not draw: those drawn
// in the fallback font (named as its file names it, e.g. "DejaVu Sans")
// and those no font could draw, which are left out.
struct FallbackUse {
    std::wstring tag; // the tag's text as its search result gives it (without delimiters)
    std::wstring fallbackCharacters;
    std::string fallbackFontName;
    std::wstring missingCharacters;
};

// The style of a page's font: its descriptor's flags (FixedPitch, Serif,
// Italic, ForceBold) and what its names say (Bold, Italic, Oblique, Times,
// Serif, Sans, Mono...). A name that says "Sans" or "Helvetica" outweighs
// the Serif flag, which a font without a descriptor carries by default.
FallbackFontStyle FallbackFontStyleOf(const CPdfFont& font);

// The fallback fonts of one branding: for each style of tag font the
// chooser is asked once for a file, and each file enters the document once
// (CPdfFallbackFont). Keeps, per tag, which characters were drawn in a
// fallback font and which were left out.
class CFallbackFontChoice final : public IFallbackGlyphs {
public:
    // Without a chooser no character is drawn in a fallback font, but the
    // characters left out are still told.
    CFallbackFontChoice(CPdfDocument& document, FallbackFontChooser chooser);
    ~CFallbackFontChoice();
    CFallbackFontChoice(const CFallbackFontChoice&) = delete;
    CFallbackFontChoice& operator=(const CFallbackFontChoice&) = delete;

    void BeginTag(const std::wstring& tag) override;
    FallbackGlyph GlyphFor(int page, const CPdfFont* tagFont, std::uint32_t character) override;

    // Completes the fonts used (see CPdfFallbackFont::Finish).
    void Finish();

    // One entry per tag that needed a fallback font or lost characters, in
    // the order the tags were met.
    const std::vector<FallbackUse>& GetUses() const { return m_uses; }

private:
    CPdfFallbackFont* FontFor(const FallbackFontStyle& style);
    FallbackUse& CurrentUse();

    CPdfDocument& m_document;
    FallbackFontChooser m_chooser;
    std::map<std::tuple<bool, bool, bool, bool>, CPdfFallbackFont*> m_fontOfStyle; // null: none
    std::map<std::string, std::unique_ptr<CPdfFallbackFont>> m_fontOfFile;
    std::vector<FallbackUse> m_uses;
    std::wstring m_tag;
};
