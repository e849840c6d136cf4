#include "pdf/document/UrlDecoding.h"

#include <cstdlib>

std::string UrlDecode(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '+') {
            decoded += ' ';
        } else if (c != '%') {
            decoded += c;
        } else if (pos + 1 >= text.size()) {
            break; // a "%" at the end writes nothing
        } else if (pos + 2 >= text.size()) {
            decoded += text[pos + 1]; // only one character follows: it is kept
            break;
        } else {
            // strtol's rules on purpose: white space and a sign are taken,
            // and a pair that is no hex number gives 0.
            const char digits[3] = {text[pos + 1], text[pos + 2], '\0'};
            const char byte = static_cast<char>(std::strtol(digits, nullptr, 16) & 0xFF);
            if (byte == '\0')
                break;
            decoded += byte;
            pos += 2;
        }
    }
    return decoded;
}
