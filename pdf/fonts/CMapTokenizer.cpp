/*
 * Splits the text of a CMap into tokens, one per call of Next(), until it returns false at the
 * end. Each call skips white space and comments, then lets the first character decide how far the
 * token runs. Brackets and quoting characters stay in the token, so the caller can tell its kind.
 */
#include "pdf/fonts/CMapTokenizer.h"

#include <cstring>

namespace {

enum CharClass : unsigned char { kRegular = 0, kSpace = 1, kDelimiter = 2 };

struct CharClassTable {
    CharClass table[256] = {};

    constexpr CharClassTable()
    {
        for (unsigned char c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) {
            table[c] = kSpace;
        }
        for (unsigned char c : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) {
            table[c] = kDelimiter;
        }
    }
};

constexpr CharClassTable kCharClasses;

} // namespace

CCMapTokenizer::CCMapTokenizer(const char* text, size_t length)
    : m_text(reinterpret_cast<const unsigned char*>(text)), m_length(length)
{
    // Nothing after a zero byte belongs to the map.
    if (const void* zero = text ? std::memchr(text, 0, length) : nullptr) {
        // The pointer difference is the count of bytes before the zero, which becomes the new end.
        m_length = static_cast<size_t>(static_cast<const char*>(zero) - text);
    }
    if (!text) {
        m_length = 0;
    }
}

int CCMapTokenizer::Peek() const
{
    return m_pos < m_length ? m_text[m_pos] : -1;
}

void CCMapTokenizer::SkipSpaceAndComments()
{
    for (;;) {
        int c = Peek();
        if (c < 0) {
            return;
        }
        if (kCharClasses.table[c] == kSpace) {
            ++m_pos;
        } else if (c == '%') {
            // Stops at the line end without consuming it; the outer loop then skips it as space.
            while ((c = Peek()) >= 0 && c != '\r' && c != '\n') {
                ++m_pos;
            }
        } else {
            return;
        }
    }
}

bool CCMapTokenizer::Next(std::string& token)
{
    token.clear();
    SkipSpaceAndComments();
    int c = Peek();
    if (c < 0) {
        return false;
    }
    auto append = [&token](int ch) {
        // Characters past the limit are dropped but still consumed, so the next token starts in
        // the right place.
        if (token.size() < kMaxTokenLength) {
            token.push_back(static_cast<char>(ch));
        }
    };
    append(c);
    ++m_pos;
    if (c == '(') {
        int previous = c;
        while ((c = Peek()) >= 0) {
            append(c);
            ++m_pos;
            // An escaped parenthesis does not end the string: "(a\)b)" is one token. Text that
            // ends first yields what was read.
            if (c == ')' && previous != '\\') {
                break;
            }
            previous = c;
        }
    } else if (c == '<') {
        while ((c = Peek()) >= 0) {
            append(c);
            ++m_pos;
            if (c == '>') {
                break;
            }
        }
    } else if (c != '[' && c != ']') {
        // Covers names and plain words: "/WMode 0" gives "/WMode", then "0".
        while ((c = Peek()) >= 0 && kCharClasses.table[c] == kRegular) {
            append(c);
            ++m_pos;
        }
    }
    return true;
}
