#pragma once

#include <string_view>

// Byte classes of PDF object text and the searches the parsers share.
class CPdfLexer {
public:
    static bool IsWhiteSpace(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 32; }

    static bool IsDelimiter(unsigned char c)
    {
        switch (c) {
        case '%':
        case '(':
        case ')':
        case '/':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
            return true;
        default:
            return false;
        }
    }

    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
    static bool IsOctalDigit(unsigned char c) { return c >= '0' && c <= '7'; }
    static bool IsHexDigit(unsigned char c) { return HexValue(c) >= 0; }

    // 0..15, or -1 for a byte that is not a hex digit.
    static int HexValue(unsigned char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // True when needle stands at buf[pos] within length.
    static bool StartsWith(const char* buf, int length, int pos, std::string_view needle)
    {
        return pos >= 0 && static_cast<long long>(pos) + static_cast<long long>(needle.size()) <= length &&
               std::string_view(buf + pos, needle.size()) == needle;
    }

    // Position of the first occurrence of needle in buf[from, length), or -1.
    static int Find(const char* buf, int length, int from, std::string_view needle)
    {
        if (from < 0 || from > length)
            return -1;
        const auto pos = std::string_view(buf, length).find(needle, from);
        return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
    }

    // Position of the last occurrence of needle in buf[from, length), or -1.
    static int FindLast(const char* buf, int length, int from, std::string_view needle)
    {
        if (from < 0 || from > length)
            return -1;
        const auto pos = std::string_view(buf + from, length - from).rfind(needle);
        return pos == std::string_view::npos ? -1 : static_cast<int>(pos) + from;
    }
};
