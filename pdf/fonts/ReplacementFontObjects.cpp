/*
 * Builds the PDF source text of a replacement font's descriptor and dictionary, and a tag derived
 * from a font's bytes. Both object builders send names through one escaping function and join the
 * rest as fixed text. The dictionary takes in the widths array and points to the descriptor by
 * object number, so both builders must be given the same descriptor number.
 */
#include "pdf/fonts/ReplacementFontObjects.h"

#include <cstdint>
#include <cstring>

namespace {

// A name token: regular characters as they are; white space, delimiters,
// "#" and bytes outside printable ASCII as #xx. NUL has no form in a name.
std::string NameToken(std::string_view name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string token = "/";
    for (const char byte : name) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0)
            continue;
        // A space (0x20) becomes #20, so "A B" gives /A#20B. NUL must be gone before this test, as
        // strchr also finds the string's terminator.
        if (c < 0x21 || c > 0x7E || c == '#' || std::strchr("()<>[]{}/%", c) != nullptr) {
            token += '#';
            token += kHex[c >> 4];
            token += kHex[c & 15];
        } else {
            token += byte;
        }
    }
    return token;
}

} // namespace

std::string FontWidthsText(const std::array<int, 256>& widths)
{
    std::string text = "/Widths [\n";
    for (size_t code = 0; code < widths.size(); ++code) {
        text += std::to_string(widths[code]);
        text += ' ';
        if (code % 16 == 15)
            text += '\n';
    }
    text += " ]\n";
    return text;
}

std::string FontDescriptorText(int descriptorNumber, std::string_view baseFontName,
                               const std::array<int, 4>& bbox)
{
    std::string text = std::to_string(descriptorNumber) + " 0 obj\n<<\n/Type /FontDescriptor\n/FontName " +
                       NameToken(baseFontName) + "\n/FontBBox [";
    for (const int value : bbox)
        text += std::to_string(value) + " ";
    text += "]\n/Flags 34\n/ItalicAngle 0\n>>\nendobj\n";
    return text;
}

std::string TrueTypeFontText(int fontNumber, std::string_view resourceName, std::string_view baseFontName,
                             int descriptorNumber, const std::array<int, 256>& widths)
{
    return std::to_string(fontNumber) + " 0 obj\n<<\n/Type /Font\n/Name " + NameToken(resourceName) +
           "\n/Subtype /TrueType\n/Encoding /WinAnsiEncoding\n/BaseFont " + NameToken(baseFontName) +
           "\n/FontDescriptor " + std::to_string(descriptorNumber) + " 0 R\n/FirstChar 0\n/LastChar 255\n" +
           FontWidthsText(widths) + ">>\nendobj\n";
}

std::string SubsetTag(std::string_view program)
{
    std::uint32_t hash = 2166136261u;
    // The cast keeps bytes above 0x7F from being sign-extended, and unsigned overflow wraps, so
    // the hash does not depend on the platform.
    for (const char byte : program)
        hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        // Base-26 digits, lowest first: an empty program leaves the start value 2166136261, whose
        // remainders 3, 15, 25, 3, 8, 0 give DPZDIA. There are fewer tags than hashes, so
        // different programs can share one.
        tag.push_back(static_cast<char>('A' + hash % 26));
        hash /= 26;
    }
    return tag;
}
