/*
 * Tells whether a tag's font falls under the font job's choice, by exact, case-sensitive
 * comparison.
 */
#include "app/FontChoice.h"

std::wstring ShownFontName(const std::wstring& fontName)
{
    const std::size_t plus = fontName.find(L'+');
    if (plus == std::wstring::npos || plus == 0)
        return fontName;
    return fontName.substr(plus + 1);
}

bool CFontChoice::Matches(const std::wstring& fontName) const
{
    switch (m_kind) {
    case Kind::Any:
        return true;
    case Kind::Named:
        return fontName == m_name;
    case Kind::ShownAs:
        // The first test lets a choice that includes its prefix, ABCDEF+Arial, find that font.
        return fontName == m_name || ShownFontName(fontName) == m_name;
    }
    return false;
}
