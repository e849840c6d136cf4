#pragma once

#include <string>
#include <vector>

// Appends every tag of `text` (the shortest run between an opening and the
// next closing delimiter; tags do not nest) and the position of its opening
// delimiter. An empty opening delimiter finds nothing.
void FindTags(const std::wstring& text, const std::wstring& openBracket, const std::wstring& closeBracket,
              std::vector<std::wstring>& tags, std::vector<int>& positions);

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
std::wstring NormalizeTagText(std::wstring text);
