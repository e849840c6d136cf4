#pragma once

#include <string>
#include <utility>

// A subset font's name as a user knows it: the text after the first "+"
// (ABCDEF+Arial reads as Arial), or the whole name when it has no "+" or
// starts with one.
std::wstring ShownFontName(const std::wstring& fontName);

// Which tags the font job sets in the new font, told by the font they are
// set in now (a search result's font name, widened).
class CFontChoice {
public:
    // Every font, the tags set in a font without a name included.
    static CFontChoice Any() { return CFontChoice(Kind::Any, {}); }
    // The font of exactly this name: what the replace-font dialog passes.
    static CFontChoice Named(std::wstring fontName) { return CFontChoice(Kind::Named, std::move(fontName)); }
    // Every font that is this name or reads as it: "Arial" takes Arial,
    // ABCDEF+Arial and GHIJKL+Arial alike, as a folder of books cut their
    // subsets under names of their own.
    static CFontChoice ShownAs(std::wstring shownName)
    {
        return CFontChoice(Kind::ShownAs, std::move(shownName));
    }

    bool Matches(const std::wstring& fontName) const;

private:
    enum class Kind { Any, Named, ShownAs };
    CFontChoice(Kind kind, std::wstring name) : m_kind(kind), m_name(std::move(name)) {}

    Kind m_kind;
    std::wstring m_name;
};
