// Choosing the fallback font of each style of tag font, and keeping count
// of what it drew.
#include "pdf/search/FallbackFontChoice.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfWarning.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/search/FallbackFont.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace {

// The descriptor flags read for the style.
constexpr int kFixedPitch = 1;
constexpr int kSerif = 2;
constexpr int kItalic = 64;
constexpr int kForceBold = 1 << 18;

// Matches anywhere inside the name, so "bold" is also found in "semibold". The words must be lower
// case, as NamesOf returns lower case.
bool SaysAny(const std::string& name, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&name](std::string_view word) { return name.find(word) != std::string::npos; });
}

// The font's names in lower case, subset tags ("ABCDEF+") dropped.
std::string NamesOf(const CPdfFont& font)
{
    std::string names;
    for (const std::string* name : {&font.GetName(), &font.GetWrittenName(), &font.GetEmbeddedFontName()}) {
        const size_t plus = name->find('+');
        // The space keeps a word from being formed across the end of one name and the start of the
        // next.
        names += ' ';
        // Only a '+' at index 6 ends a subset tag: "ABCDEF+Arial" gives "Arial", while a name with
        // its '+' elsewhere is kept whole.
        names += plus == 6 ? name->substr(7) : *name;
    }
    std::transform(names.begin(), names.end(), names.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return names;
}

void AddOnce(std::wstring& characters, std::uint32_t character)
{
    const auto c = static_cast<wchar_t>(character);
    if (characters.find(c) == std::wstring::npos)
        characters += c;
}

} // namespace

FallbackFontStyle FallbackFontStyleOf(const CPdfFont& font)
{
    const std::string names = NamesOf(font);
    const int flags = font.GetFlags();
    FallbackFontStyle style;
    const bool sansName = SaysAny(names, {"sans", "helvetica", "arial", "verdana", "tahoma", "gothic"});
    const bool serifName = SaysAny(names, {"serif", "times", "georgia", "garamond", "palatino", "cambria",
                                           "minion", "baskerville", "bookman", "century", "schoolbook"});
    // A sans name outweighs both the serif words and the descriptor flag, because "sans-serif"
    // contains "serif" as well.
    style.serif = !sansName && (serifName || (flags & kSerif) != 0);
    style.bold = (flags & kForceBold) != 0 || SaysAny(names, {"bold", "black", "heavy", "demi"});
    style.italic = (flags & kItalic) != 0 || SaysAny(names, {"italic", "oblique"});
    style.fixedPitch = (flags & kFixedPitch) != 0 || SaysAny(names, {"mono", "courier", "typewriter"});
    return style;
}

CFallbackFontChoice::CFallbackFontChoice(CPdfDocument& document, FallbackFontChooser chooser)
    : m_document(document), m_chooser(std::move(chooser))
{
}

CFallbackFontChoice::~CFallbackFontChoice() = default;

void CFallbackFontChoice::BeginTag(const std::wstring& tag)
{
    m_tag = tag;
}

// Finds the record of the current tag or starts one. Records are matched by tag text, so returning
// to an earlier tag extends its record instead of adding a second.
FallbackUse& CFallbackFontChoice::CurrentUse()
{
    const auto known = std::find_if(m_uses.begin(), m_uses.end(),
                                    [this](const FallbackUse& use) { return use.tag == m_tag; });
    if (known != m_uses.end())
        return *known;
    m_uses.push_back({});
    m_uses.back().tag = m_tag;
    return m_uses.back();
}

// Two maps work together here: one remembers the answer for each style, the other owns one font
// per file. Styles for which the chooser names the same file therefore share a font, and its
// glyphs end up in one subset.
CPdfFallbackFont* CFallbackFontChoice::FontFor(const FallbackFontStyle& style)
{
    const auto known = m_fontOfStyle.find(style.Key());
    if (known != m_fontOfStyle.end())
        return known->second;
    // Creates the entry as null before the chooser is asked, so each early return below leaves "no
    // font" remembered for the style and the chooser is not asked again.
    CPdfFallbackFont*& font = m_fontOfStyle[style.Key()];
    const std::string path = m_chooser ? m_chooser(style) : std::string();
    if (path.empty())
        return font;
    // A file that could not be used stays in the map without a font, so
    // that it is tried (and told of) once.
    const bool tried = m_fontOfFile.count(path) != 0;
    // Indexing creates the entry, so whether the file was tried has to be determined before this
    // line.
    std::unique_ptr<CPdfFallbackFont>& ofFile = m_fontOfFile[path];
    if (!ofFile && !tried) {
        try {
            ofFile = std::make_unique<CPdfFallbackFont>(m_document, path);
        } catch (const PdfExcpt& error) {
            // The characters are left out, as without a fallback font.
            m_document.GetWarningSink().Warn({"Fallback font cannot be used: " + error.GetMessage(), {}});
            return font;
        }
    }
    font = ofFile.get();
    return font;
}

// Without a tag font the default style is used. Each request is noted under the current tag, as
// drawn or as missing, so BeginTag must have named the tag beforehand.
FallbackGlyph CFallbackFontChoice::GlyphFor(int page, const CPdfFont* tagFont, std::uint32_t character)
{
    const FallbackFontStyle style = tagFont ? FallbackFontStyleOf(*tagFont) : FallbackFontStyle{};
    CPdfFallbackFont* font = FontFor(style);
    const FallbackGlyph glyph = font ? font->GlyphFor(page, tagFont, character) : FallbackGlyph{};
    FallbackUse& use = CurrentUse();
    if (glyph.font) {
        AddOnce(use.fallbackCharacters, character);
        // Characters of one tag may come from tag fonts of different styles, hence from several
        // files; a further family is appended after a comma.
        if (use.fallbackFontName.empty())
            use.fallbackFontName = font->FamilyName();
        else if (use.fallbackFontName.find(font->FamilyName()) == std::string::npos)
            use.fallbackFontName += ", " + font->FamilyName();
    } else {
        AddOnce(use.missingCharacters, character);
    }
    return glyph;
}

// Goes through the files, not the styles, so a font shared by several styles is visited once.
// Files that could not be used have a null entry and are skipped. Call it after the last GlyphFor,
// since finished fonts give no more glyphs.
void CFallbackFontChoice::Finish()
{
    for (auto& [path, font] : m_fontOfFile) {
        if (font)
            font->Finish();
    }
}
