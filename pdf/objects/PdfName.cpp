/*
 * Converts names between their stored text and their written form. Escape, Render and
 * AppendRendering all go through AppendEscaped, and the length bound applies the same NeedsEscape
 * test, so the bound follows what is written. Parsing stops at the first white space or delimiter,
 * which it leaves to the caller.
 */
#include "pdf/objects/PdfName.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfRender.h"

static const char* const kParseContext = "CPdfName::ParseFromBuf()";

std::unique_ptr<IPdfObject> CPdfName::Clone() const
{
    return std::make_unique<CPdfName>(*this);
}

static bool NeedsEscape(unsigned char c)
{
    return CPdfLexer::IsDelimiter(c) || CPdfLexer::IsWhiteSpace(c);
}

static void AppendEscaped(std::string& out, std::string_view name)
{
    static const char kHex[] = "0123456789abcdef";
    out += '/';
    for (const char byte : name) {
        const auto c = static_cast<unsigned char>(byte);
        if (NeedsEscape(c)) {
            // The unsigned value keeps both table indexes within 0 to 15; a space (0x20) becomes
            // "#20".
            const char escaped[3] = {'#', kHex[c >> 4], kHex[c & 15]};
            out.append(escaped, 3);
        } else {
            out += byte;
        }
    }
}

std::string CPdfName::Escape(std::string_view name)
{
    std::string text;
    AppendEscaped(text, name);
    return text;
}

int CPdfName::GetMaxRenderingLen() const
{
    // The larger of two bounds wins. For "a b" they are 8 and 6, giving 8; for "(((" every byte
    // grows to three, so 10 beats 8.
    long long escaped = 0;
    for (const char byte : m_name)
        escaped += NeedsEscape(static_cast<unsigned char>(byte)) ? 1 : 0;
    const long long size = static_cast<long long>(m_name.size());
    const long long plain = 2 * size + 2;
    const long long withEscapes = 1 + size + 2 * escaped;
    return CPdfRender::CheckedBound(plain > withEscapes ? plain : withEscapes,
                                    "CPdfName::GetMaxRenderingLen()");
}

void CPdfName::Render(char** out, int* length) const
{
    CPdfRender::Output(Escape(m_name), out, length);
}

void CPdfName::AppendRendering(std::string& out) const
{
    AppendEscaped(out, m_name);
}

std::unique_ptr<CPdfName> CPdfName::ParseFromBuf(const char* buf, int length, int& consumed)
{
    if (length <= 0 || buf[0] != '/')
        throw PdfExcpt(kParseContext, "Failed to parse");
    std::string name;
    int pos = 1;
    while (pos < length) {
        const auto c = static_cast<unsigned char>(buf[pos]);
        if (CPdfLexer::IsWhiteSpace(c) || CPdfLexer::IsDelimiter(c))
            break;
        if (c == '#') {
            // A missing digit at the end of the buffer counts as -1, so a cut-off escape throws
            // instead of reading past length.
            const int high = pos + 1 < length ? CPdfLexer::HexValue(buf[pos + 1]) : -1;
            const int low = pos + 2 < length ? CPdfLexer::HexValue(buf[pos + 2]) : -1;
            if (high < 0 || low < 0)
                throw PdfExcpt(kParseContext, "Invalid hex digit after '#' sign");
            const int value = high * 16 + low;
            // A zero byte would end the text early for users of GetString(). Otherwise "#41" gives
            // 4 * 16 + 1 = 65, 'A'.
            if (value == 0)
                throw PdfExcpt(kParseContext, "Failed to convert number after '#' sign");
            name += static_cast<char>(value);
            pos += 3;
        } else {
            name += static_cast<char>(c);
            ++pos;
        }
    }
    // Set only on success; a lone "/" gives an empty name and 1.
    consumed = pos;
    return std::make_unique<CPdfName>(name);
}
