/*
 * Holds a PDF string in one of two forms, told apart by m_isBytes: plain bytes, or the hex digits
 * as text. Parsing "(...)" gives the byte form and parsing "<...>" the digit form. Rendering
 * writes "<...>" for both, so a string read in parentheses goes out as hex. Code that needs the
 * real bytes calls ToBytes first, as ReplaceAll does, and that switch is one-way until
 * SetHexDigits or an assignment from a digit string.
 */
#include "pdf/objects/PdfString.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfRender.h"

static const char* const kParseContext = "CPdfString::ParseFromBuf()";

CPdfString::CPdfString(const char* data, int length)
{
    SetBytes(data, length);
}

// The text cache belongs to each object; a copy starts without one.
CPdfString::CPdfString(const CPdfString& other)
    : IPdfObject(other), IPdfCryptable(other), IPdfString(other), IPdfRenderable(other),
      m_isBytes(other.m_isBytes), m_data(other.m_data)
{
}

// The text cache is not assigned: it keeps its old text until the next GetString call on this
// object.
CPdfString& CPdfString::operator=(const CPdfString& other)
{
    m_isBytes = other.m_isBytes;
    m_data = other.m_data;
    return *this;
}

std::unique_ptr<IPdfObject> CPdfString::Clone() const
{
    return std::make_unique<CPdfString>(*this);
}

int CPdfString::GetMaxRenderingLen() const
{
    // Widened before doubling, so that a large size cannot overflow int ahead of the check. Three
    // bytes give a bound of 8: six digits and two brackets. For the digit form this is only an
    // upper bound, as AppendRendering writes one character per digit.
    const long long size = static_cast<long long>(m_data.size());
    return CPdfRender::CheckedBound(m_isBytes ? 2 * size + 2 : 2 * size + 4,
                                    "CPdfString::GetMaxRenderingLen()");
}

void CPdfString::Render(char** out, int* length) const
{
    std::string text;
    AppendRendering(text);
    CPdfRender::Output(text, out, length);
}

void CPdfString::AppendRendering(std::string& out) const
{
    out += '<';
    if (m_isBytes) {
        static const char kHex[] = "0123456789abcdef";
        const size_t start = out.size();
        out.resize(start + 2 * m_data.size());
        // Taken after the resize, which may move the buffer. Byte 0x4A is written as "4a".
        char* digit = out.data() + start;
        for (const char byte : m_data) {
            const auto c = static_cast<unsigned char>(byte);
            *digit++ = kHex[c >> 4];
            *digit++ = kHex[c & 15];
        }
    } else {
        // Digits go out as held, so an odd count stays odd.
        out += m_data;
    }
    out += '>';
}

const char* CPdfString::GetString() const
{
    // A byte order mark with at least one byte after it. Dropping the zero bytes works for either
    // byte order: FE FF 00 41 00 42 and FF FE 41 00 42 00 both give "AB".
    const bool utf16 =
        m_isBytes && m_data.size() > 2 &&
        ((m_data[0] == '\xFE' && m_data[1] == '\xFF') || (m_data[0] == '\xFF' && m_data[1] == '\xFE'));
    if (utf16) {
        m_textCache.clear();
        for (size_t i = 2; i < m_data.size(); ++i) {
            if (m_data[i] != '\0')
                m_textCache += m_data[i];
        }
    } else {
        // In the digit form the caller gets the digits themselves, not the bytes they encode.
        m_textCache = m_data;
    }
    // The pointer leads into the cache, so the next GetString call on this object may invalidate
    // it.
    return m_textCache.c_str();
}

void CPdfString::Clear()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_isBytes = true;
}

void CPdfString::ToBytes()
{
    if (m_isBytes)
        return;
    std::string bytes;
    // Rounded up for an odd digit count: "4A5" becomes the two bytes 4A 50.
    bytes.reserve((m_data.size() + 1) / 2);
    for (size_t i = 0; i < m_data.size(); i += 2) {
        const int high = CPdfLexer::HexValue(m_data[i]);
        // A final digit without a partner counts as followed by 0.
        const int low = i + 1 < m_data.size() ? CPdfLexer::HexValue(m_data[i + 1]) : 0;
        // A character that is no hex digit counts as 0, since SetHexDigits stores its input
        // unchecked.
        bytes += static_cast<char>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
    }
    m_data = std::move(bytes);
    m_isBytes = true;
}

void CPdfString::SetBytes(const char* data, int length)
{
    m_data.assign(data, length > 0 ? static_cast<size_t>(length) : 0);
    m_isBytes = true;
}

void CPdfString::SetHexDigits(const char* digits, int length)
{
    m_data.assign(digits, length > 0 ? static_cast<size_t>(length) : 0);
    m_isBytes = false;
}

void CPdfString::ReplaceAll(const std::string& pattern, const std::string& replacement)
{
    // An empty pattern would match at pos forever without moving it. Returning here also leaves a
    // digit string in its form.
    if (pattern.empty() || pattern == replacement)
        return;
    // The pattern is meant as bytes, so digits must be converted before the search. The string
    // stays in byte form even when nothing matches.
    ToBytes();
    if (m_data.size() < pattern.size())
        return;
    std::string result;
    size_t pos = 0;
    for (;;) {
        const size_t found = m_data.find(pattern, pos);
        if (found == std::string::npos)
            break;
        result.append(m_data, pos, found - pos);
        result += replacement;
        // The search resumes behind the match in the old data, so replacements are not searched
        // again and matches do not overlap: "aa" to "b" turns "aaa" into "ba".
        pos = found + pattern.size();
    }
    // Still 0 only if nothing was found, because a match moves pos by at least the pattern's
    // length.
    if (pos == 0)
        return;
    result.append(m_data, pos, std::string::npos);
    m_data = std::move(result);
}

// "(...)": nested parentheses are kept, escapes resolved.
static std::unique_ptr<CPdfString> ParseLiteral(const char* buf, int length, int& consumed)
{
    // Most strings hold neither parentheses nor escapes: up to the first
    // such byte they are taken as they stand, and if that byte closes the
    // string, in one piece.
    int pos = 1;
    while (pos < length && buf[pos] != '(' && buf[pos] != ')' && buf[pos] != '\\')
        ++pos;
    if (pos < length && buf[pos] == ')') {
        // Counts both parentheses: "(abc)" stops at pos 4, consumes 5 and holds 3 bytes.
        consumed = pos + 1;
        return std::make_unique<CPdfString>(buf + 1, pos - 1);
    }
    std::string bytes(buf + 1, static_cast<size_t>(pos - 1));
    // The opening parenthesis counts as the first level, so "(a(b)c)" ends at the last one and
    // gives "a(b)c".
    int depth = 1;
    while (pos < length) {
        const auto c = static_cast<unsigned char>(buf[pos]);
        if (c == '(') {
            ++depth;
            bytes += '(';
            ++pos;
        } else if (c == ')') {
            if (depth == 1) {
                consumed = pos + 1;
                auto string = std::make_unique<CPdfString>();
                string->SetBytes(bytes.data(), static_cast<int>(bytes.size()));
                return string;
            }
            --depth;
            bytes += ')';
            ++pos;
        } else if (c == '\\') {
            ++pos;
            // A backslash as the last byte leaves the loop and ends in the throw below.
            if (pos >= length)
                break;
            const auto e = static_cast<unsigned char>(buf[pos]);
            switch (e) {
            case 'n':
                bytes += '\n';
                ++pos;
                break;
            case 'r':
                bytes += '\r';
                ++pos;
                break;
            case 't':
                bytes += '\t';
                ++pos;
                break;
            case 'b':
                bytes += '\b';
                ++pos;
                break;
            case 'f':
                bytes += '\f';
                ++pos;
                break;
            case '\r':
            case '\n':
                // A line continuation; only this one byte goes with the
                // backslash, so the LF of a CR LF stays.
                ++pos;
                break;
            default:
                // Takes one to three octal digits and leaves a fourth as text: "\1014" gives "A4".
                // Values above 255 keep their low eight bits, so "\777" gives 0xFF.
                if (CPdfLexer::IsOctalDigit(e)) {
                    int value = 0;
                    for (int digits = 0; digits < 3 && pos < length && CPdfLexer::IsOctalDigit(buf[pos]);
                         ++digits) {
                        value = value * 8 + (buf[pos] - '0');
                        ++pos;
                    }
                    bytes += static_cast<char>(value & 0xFF);
                } else {
                    // Backslash, parentheses and unknown escapes: the byte.
                    bytes += static_cast<char>(e);
                    ++pos;
                }
                break;
            }
        } else {
            bytes += static_cast<char>(c);
            ++pos;
        }
    }
    // Reached when the input ends before the outermost parenthesis closes; consumed is then left
    // unset.
    throw PdfExcpt(kParseContext,
                   "Malformed string - trailing ')' not found or unbalanced number of '(' and ')'");
}

// "<...>": the digits are kept as read, white space dropped.
static std::unique_ptr<CPdfString> ParseHex(const char* buf, int length, int& consumed)
{
    std::string digits;
    for (int pos = 1; pos < length; ++pos) {
        const auto c = static_cast<unsigned char>(buf[pos]);
        if (c == '>') {
            consumed = pos + 1;
            auto string = std::make_unique<CPdfString>();
            // An odd digit count is kept here; ToBytes supplies the missing 0.
            string->SetHexDigits(digits.data(), static_cast<int>(digits.size()));
            return string;
        }
        if (CPdfLexer::IsWhiteSpace(c))
            continue;
        if (!CPdfLexer::IsHexDigit(c))
            throw PdfExcpt(kParseContext, "Invalid character in hex string - not hex digit");
        digits += static_cast<char>(c);
    }
    throw PdfExcpt(kParseContext,
                   "Malformed string - trailing '>' not found or unbalanced number of '<' and '>'");
}

// The bracket must be the very first byte, as no white space is skipped. A buffer starting with
// "<<" throws in ParseHex at the second "<", so callers must tell dictionaries apart beforehand.
// On success consumed runs through the closing bracket.
std::unique_ptr<CPdfString> CPdfString::ParseFromBuf(const char* buf, int length, int& consumed)
{
    if (length > 0 && buf[0] == '(')
        return ParseLiteral(buf, length, consumed);
    if (length > 0 && buf[0] == '<')
        return ParseHex(buf, length, consumed);
    throw PdfExcpt(kParseContext, "Incorrect open bracket.");
}
