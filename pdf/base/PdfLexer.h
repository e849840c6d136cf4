#pragma once

#include <string_view>

// Byte classes of PDF object text and the searches the parsers share.
class CPdfLexer {
public:
    // NUL, tab, LF, form feed, CR and space.
    static bool IsWhiteSpace(unsigned char c)
    {
        return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
    }
    static bool IsLineEnd(unsigned char c) { return c == 10 || c == 13; }

    // Reads past white space and comments, the two things PDF syntax allows
    // between any two tokens. A comment runs from "%" to the end of its line
    // (CR or LF). `next` yields the following byte (0..255), or a negative
    // value at the end of the data. Returns the first byte that belongs to
    // neither, already taken from `next`, or the negative end value.
    template <class NextByte> static int SkipWhiteSpaceAndComments(NextByte&& next)
    {
        for (;;) {
            int c = next();
            if (c == '%') {
                do
                    c = next();
                while (c >= 0 && !IsLineEnd(static_cast<unsigned char>(c)));
            }
            if (c < 0 || !IsWhiteSpace(static_cast<unsigned char>(c)))
                return c;
        }
    }

    // The same over buf: the position of the first byte at or after pos that
    // is neither white space nor inside a comment, or length.
    static int SkipWhiteSpaceAndComments(const char* buf, int length, int pos)
    {
        if (pos < 0)
            pos = 0;
        int at = pos;
        const int c = SkipWhiteSpaceAndComments(
            [&]() -> int { return at < length ? static_cast<unsigned char>(buf[at++]) : -1; });
        return c < 0 ? (length > pos ? length : pos) : at - 1;
    }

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
