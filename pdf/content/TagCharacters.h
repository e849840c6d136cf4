#pragma once

#include <string>

// Look-alike characters that publishers' tools put in place of the ASCII
// delimiter characters, mapped back so the delimiters match: U+2010 and
// U+FF0D to "-", U+FF18 to "8", U+FF5B to "{", U+FF5D to "}".
// Inline: it runs on every character of every page.
inline wchar_t NormalizeTagChar(wchar_t c)
{
    switch (c) {
    case 0x2010:
    case 0xFF0D:
        return L'-';
    case 0xFF18:
        return L'8';
    case 0xFF5B:
        return L'{';
    case 0xFF5D:
        return L'}';
    default:
        return c;
    }
}

// The text with every look-alike delimiter character mapped back.
inline std::wstring NormalizeTagText(std::wstring text)
{
    for (wchar_t& c : text)
        c = NormalizeTagChar(c);
    return text;
}
