#pragma once

#include <cstddef>
#include <string>

// Splits the text of a CMap (a ToUnicode stream) into PostScript-like
// tokens. The text ends at its first zero byte or at its length. Comments
// and whitespace are skipped; "(...)" and "<...>" come back whole, "[" and
// "]" alone; any other token runs to the next whitespace or delimiter.
// Tokens are cut to 255 characters (the rest is read and dropped).
class CCMapTokenizer {
public:
    static constexpr size_t kMaxTokenLength = 255;

    CCMapTokenizer(const char* text, size_t length);

    // False at the end of the text, when no token is left.
    bool Next(std::string& token);

private:
    int Peek() const; // -1 at the end
    void SkipSpaceAndComments();

    const unsigned char* m_text;
    size_t m_length;
    size_t m_pos = 0;
};
