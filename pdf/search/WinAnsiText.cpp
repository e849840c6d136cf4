/*
 * Turns PDF bytes into wide text and back through one table, which is indexed by the byte on the
 * way in and searched for the character on the way out. Sharing the table is what keeps the two
 * directions inverse.
 */
#include "pdf/search/WinAnsiText.h"

namespace {

// Unicode of the bytes 0x80 to 0x9F; the other bytes are their own value.
constexpr wchar_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool ByteOf(wchar_t c, char& byte)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<char>(c);
        return true;
    }
    // 0x20AC sits at index 0 and yields byte 0x80; 0x0081 sits at its own index 1 and yields 0x81.
    // 0x0085 is not in the table, so it is refused.
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == c) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

std::wstring WideFromWinAnsi(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        // Where char is signed, 0x80 would be negative without this cast and miss the table's
        // range.
        const auto byte = static_cast<unsigned char>(b);
        text += byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<wchar_t>(byte);
    }
    return text;
}

bool WinAnsiFromWide(std::wstring_view text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (const wchar_t c : text) {
        char byte = 0;
        if (!ByteOf(c, byte)) {
            bytes.clear();
            return false;
        }
        bytes += byte;
    }
    return true;
}
