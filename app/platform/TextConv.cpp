/*
 * Converts between wide text, UTF-8 and single-byte PDF text, with one wchar_t per code point and
 * no surrogate pairs, so wchar_t has to be 32 bits wide. Bytes that are not UTF-8 survive a round
 * trip: Utf8ToWide turns each into an escape and WideToUtf8 turns the escape back into the byte.
 * The path functions use the same pair, so a file name that is not valid UTF-8 keeps its bytes.
 */
#include "app/platform/TextConv.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEscapeBase = 0xDC00; // U+DC80..U+DCFF carry the bytes 0x80..0xFF

// Windows-1252 0x80..0x9F; the five codes that the code page leaves open map
// to the C1 control of the same value, as the system conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Does not check its argument: callers pass no surrogate and nothing above 0x10FFFF. For example,
// 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at `i` and its value, or 0 when
// the bytes there do not form one (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& value)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t length;
    char32_t minimum;
    if (b0 < 0x80) {
        value = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, value = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, value = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, value = b0 & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop, which would otherwise read past the end when the last sequence is
    // cut short.
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (b & 0x3F);
    }
    // The bytes C1 81 decode to 0x41, below the two-byte minimum 0x80, so this overlong "A" is
    // refused.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::wstring Utf8ToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t value;
        const std::size_t length = DecodeUtf8(bytes, i, value);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the next: E2 41 gives U+DCE2, then
            // "A". Bytes below 0x80 always decode and never get here.
            out += static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            out += static_cast<wchar_t>(value);
            i += length;
        }
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(wc));
        // Must come before the surrogate test: the escapes lie in that range and would become
        // U+FFFD. U+DCE2 gives the byte 0xE2 again.
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF)
            out += static_cast<char>(c - kEscapeBase);
        else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            AppendUtf8(out, kReplacement);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::wstring PdfBytesToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Outside 0x80..0x9F the byte value is the code point; 0x80 itself becomes U+20AC.
        out += static_cast<wchar_t>(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

std::string WideToPdfBytes(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        // Stays for a character that has no byte, so the output has one byte per wide character.
        // U+20AC is found at k = 0 and gives 0x80.
        char byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = static_cast<char>(c);
        } else {
            for (unsigned k = 0; k < 32; ++k) {
                if (kCp1252High[k] == c) {
                    byte = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        out += byte;
    }
    return out;
}

std::filesystem::path PathFromWide(std::wstring_view text)
{
    return std::filesystem::path(WideToUtf8(text));
}

std::wstring WideFromPath(const std::filesystem::path& path)
{
    return Utf8ToWide(path.native());
}
