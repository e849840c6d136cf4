/*
 * Holds a string in one of two forms, raw bytes or the hex digits as read, and reads, compares,
 * edits and writes it in either. m_isBytes tells which form m_data has, while m_literal separately
 * tells whether it is written in parentheses or angle brackets, so all four pairings occur. The
 * parsers fill the form that matches the source text, and comparing or rendering leaves it alone.
 * Digits become bytes through HexByteAt(), for good only in ToBytes(), which ReplaceAll() runs
 * before it searches.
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
      m_isBytes(other.m_isBytes), m_literal(other.m_literal), m_data(other.m_data)
{
}

CPdfString& CPdfString::operator=(const CPdfString& other)
{
    // The text cache is left out here as well; GetString() rebuilds it on each call, so a stale
    // one is never read.
    m_isBytes = other.m_isBytes;
    m_literal = other.m_literal;
    m_data = other.m_data;
    return *this;
}

std::unique_ptr<IPdfObject> CPdfString::Clone() const
{
    return std::make_unique<CPdfString>(*this);
}

int CPdfString::GetMaxRenderingLen() const
{
    const long long size = static_cast<long long>(m_data.size());
    // Bytes need at most two characters each, as hex digits or as an escape, plus two brackets: 3
    // bytes give 8. Held digits need less than the bound allows: 3 digits are 2 bytes, at most 6
    // characters when all are escaped, against a bound of 10. The sum is done in long long so that
    // doubling cannot overflow before the check.
    return CPdfRender::CheckedBound(m_isBytes ? 2 * size + 2 : 2 * size + 4,
                                    "CPdfString::GetMaxRenderingLen()");
}

void CPdfString::Render(char** out, int* length) const
{
    std::string text;
    AppendRendering(text);
    CPdfRender::Output(text, out, length);
}

namespace {

// The byte that hex digits stand for from `at` on; a final digit without a
// partner counts as followed by 0, a character that is not a digit as 0.
char HexByteAt(std::string_view digits, size_t at)
{
    // `at` must lie inside the digits; only the partner's position is checked.
    const int high = CPdfLexer::HexValue(digits[at]);
    const int low = at + 1 < digits.size() ? CPdfLexer::HexValue(digits[at + 1]) : 0;
    return static_cast<char>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
}

// Whether hex digits stand for `bytes`.
bool DigitsAreBytes(std::string_view digits, std::string_view bytes)
{
    // Rounding up counts a lone last digit as a byte, so 3 digits match 2 bytes. Equal counts also
    // keep 2 * i inside the digits below.
    if ((digits.size() + 1) / 2 != bytes.size())
        return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (HexByteAt(digits, 2 * i) != bytes[i])
            return false;
    }
    return true;
}

// Whether two runs of hex digits stand for the same bytes.
bool SameDigits(std::string_view a, std::string_view b)
{
    // Values are compared, not characters: "4" and "40" both stand for the byte 0x40. The count
    // check keeps i within b too.
    if ((a.size() + 1) / 2 != (b.size() + 1) / 2)
        return false;
    for (size_t i = 0; i < a.size(); i += 2) {
        if (HexByteAt(a, i) != HexByteAt(b, i))
            return false;
    }
    return true;
}

// The bytes a literal string escapes: the parentheses and the backslash,
// and the line ends, since a reader takes a CR or CR LF inside a literal for
// one LF.
bool NeedsEscape(char byte)
{
    return byte == '(' || byte == ')' || byte == '\\' || byte == '\r' || byte == '\n';
}

// Meant for bytes NeedsEscape() picks: a 't' passed here would come back from ParseLiteral() as a
// tab.
void AppendEscaped(std::string& out, char byte)
{
    out += '\\';
    out += byte == '\r' ? 'r' : byte == '\n' ? 'n' : byte;
}

} // namespace

bool CPdfString::HasBytes(std::string_view bytes) const
{
    const std::string_view held(m_data);
    return m_isBytes ? held == bytes : DigitsAreBytes(held, bytes);
}

bool CPdfString::HasHexDigits(std::string_view digits) const
{
    const std::string_view held(m_data);
    return m_isBytes ? DigitsAreBytes(digits, held) : SameDigits(held, digits);
}

void CPdfString::AppendLiteral(std::string& out) const
{
    out += '(';
    if (m_isBytes) {
        // Runs of plain bytes in one piece: most strings need no escape.
        size_t from = 0;
        // For a(b the loop appends "a", then the escaped parenthesis, and sets from to 2; the
        // append after the loop adds "b". With nothing to escape, from stays 0 and that append
        // copies the whole string.
        for (size_t i = 0; i < m_data.size(); ++i) {
            if (!NeedsEscape(m_data[i]))
                continue;
            out.append(m_data, from, i - from);
            AppendEscaped(out, m_data[i]);
            from = i + 1;
        }
        out.append(m_data, from, std::string::npos);
    } else {
        for (size_t i = 0; i < m_data.size(); i += 2) {
            const char byte = HexByteAt(m_data, i);
            if (NeedsEscape(byte))
                AppendEscaped(out, byte);
            else
                out += byte;
        }
    }
    out += ')';
}

void CPdfString::AppendRendering(std::string& out) const
{
    if (m_literal) {
        AppendLiteral(out);
        return;
    }
    out += '<';
    if (m_isBytes) {
        static const char kHex[] = "0123456789abcdef";
        const size_t start = out.size();
        out.resize(start + 2 * m_data.size());
        // Taken after the resize, which may move the buffer.
        char* digit = out.data() + start;
        for (const char byte : m_data) {
            // Without the cast, a byte from 0x80 up could be negative and index before the table.
            const auto c = static_cast<unsigned char>(byte);
            *digit++ = kHex[c >> 4];
            *digit++ = kHex[c & 15];
        }
    } else {
        // An odd digit count goes out odd; the reader supplies the missing 0.
        out += m_data;
    }
    out += '>';
}

// The pointer lasts until the next call on this object, which rewrites the cache even though the
// method is const. A string held as hex digits gives the digits themselves, not their bytes.
const char* CPdfString::GetString() const
{
    const bool utf16 =
        m_isBytes && m_data.size() > 2 &&
        ((m_data[0] == '\xFE' && m_data[1] == '\xFF') || (m_data[0] == '\xFF' && m_data[1] == '\xFE'));
    // Behind a byte order mark the zero bytes are dropped, in either order: FE FF 00 41 00 42
    // gives "AB". A character whose two bytes are both nonzero leaves both in the text. A mark
    // with nothing after it is returned as it is.
    if (utf16) {
        m_textCache.clear();
        for (size_t i = 2; i < m_data.size(); ++i) {
            if (m_data[i] != '\0')
                m_textCache += m_data[i];
        }
    } else {
        m_textCache = m_data;
    }
    return m_textCache.c_str();
}

// m_literal is kept, so an emptied string still renders with its former brackets.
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
    // Must run before m_isBytes changes, since Bytes() fills the scratch string only for the digit
    // form.
    Bytes(bytes);
    m_data = std::move(bytes);
    m_isBytes = true;
}

// The view points into m_data or into scratch, so it holds only while that string is unchanged.
std::string_view CPdfString::Bytes(std::string& scratch) const
{
    if (m_isBytes)
        return m_data;
    scratch.clear();
    scratch.reserve((m_data.size() + 1) / 2);
    for (size_t i = 0; i < m_data.size(); i += 2)
        scratch += HexByteAt(m_data, i);
    return scratch;
}

void CPdfString::SetBytes(const char* data, int length)
{
    m_data.assign(data, length > 0 ? static_cast<size_t>(length) : 0);
    m_isBytes = true;
}

// Nothing is checked here; a character that is not a digit later counts as 0.
void CPdfString::SetHexDigits(const char* digits, int length)
{
    m_data.assign(digits, length > 0 ? static_cast<size_t>(length) : 0);
    m_isBytes = false;
}

void CPdfString::ReplaceAll(const std::string& pattern, const std::string& replacement)
{
    // An empty pattern would match at pos without moving it, and the loop would not end.
    if (pattern.empty() || pattern == replacement)
        return;
    ToBytes();
    if (m_data.size() < pattern.size())
        return;
    std::string result;
    size_t pos = 0;
    for (;;) {
        // The search continues behind each match in the old data, so replacements are not searched
        // again: "aa" to "a" turns "aaaa" into "aa".
        const size_t found = m_data.find(pattern, pos);
        if (found == std::string::npos)
            break;
        result.append(m_data, pos, found - pos);
        result += replacement;
        pos = found + pattern.size();
    }
    // Every match moves pos past at least one byte, so 0 means none was found.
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
        // For (abc) pos is 4: three bytes of content and 5 consumed, both parentheses included.
        consumed = pos + 1;
        auto string = std::make_unique<CPdfString>(buf + 1, pos - 1);
        string->SetLiteral(true);
        return string;
    }
    std::string bytes(buf + 1, static_cast<size_t>(pos - 1));
    // The opening parenthesis counts as level 1. In (a(b)c) the inner pair goes to 2 and back and
    // is kept, and the last one closes the string.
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
                string->SetLiteral(true);
                return string;
            }
            --depth;
            bytes += ')';
            ++pos;
        } else if (c == '\\') {
            ++pos;
            // A backslash as the last byte leaves the string unclosed and ends in the exception
            // below.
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
                if (CPdfLexer::IsOctalDigit(e)) {
                    int value = 0;
                    // At most three digits belong to the escape: \0053 is the byte 5 followed by
                    // the character 3. Values over 255 keep their low eight bits, so \777 gives
                    // 255.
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
            // <4 1 7> stores "417", which stands for the bytes 0x41 and 0x70, and consumes 7.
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

// The bracket must be the first byte, as no white space is skipped. consumed is set only on
// success.
std::unique_ptr<CPdfString> CPdfString::ParseFromBuf(const char* buf, int length, int& consumed)
{
    if (length > 0 && buf[0] == '(')
        return ParseLiteral(buf, length, consumed);
    if (length > 0 && buf[0] == '<')
        return ParseHex(buf, length, consumed);
    throw PdfExcpt(kParseContext, "Incorrect open bracket.");
}
