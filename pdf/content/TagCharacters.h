#pragma once

#include <string>

// Whether a UTF-16 unit is a white-space character: the ASCII ones, NEL,
// no-break space, the Unicode spaces and separators and the ideographic
// space. Producers put any of them where a space is meant (one writes its
// space glyph as a tab).
inline bool IsWhiteSpaceUnit(wchar_t c)
{
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85)
        return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters that stand for the ASCII ones tags are written with, mapped
// back so that delimiters and names match: the look-alike delimiter
// characters U+2010 and U+FF0D to "-", U+FF18 to "8", U+FF5B to "{", U+FF5D
// to "}", and every white-space character to a space, so that a name is one
// field however its spaces were written.
// Inline: it runs on every character of every page.
inline wchar_t NormalizeTagChar(wchar_t c)
{
    if (c > 0x20 && c < 0x85)
        return c; // the printable ASCII characters, nearly every one a page shows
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
        return IsWhiteSpaceUnit(c) ? L' ' : c;
    }
}

// The text with every character mapped as NormalizeTagChar maps it.
inline std::wstring NormalizeTagText(std::wstring text)
{
    for (wchar_t& c : text)
        c = NormalizeTagChar(c);
    return text;
}
