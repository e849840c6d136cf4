/*
 * Reads and writes references of the form "n g R". The tentative parse returns null when the text
 * is something else, so that a caller can try a plain number next, and it accepts white space and
 * comments between the tokens. The strict parse throws instead and checks for a space right after
 * each number. Both set consumed only on success.
 */
#include "pdf/objects/PdfIndirectRef.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfRender.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>

static const char* const kParseContext = "CPdfIndirectRef::ParseFromBuf()";

std::unique_ptr<IPdfObject> CPdfIndirectRef::Clone() const
{
    return std::make_unique<CPdfIndirectRef>(*this);
}

int CPdfIndirectRef::GetMaxRenderingLen() const
{
    // A flat bound, well above the longest text Render() can produce.
    return 100;
}

void CPdfIndirectRef::Render(char** out, int* length) const
{
    // Two 32-bit ints take at most 11 characters each; with two spaces, the "R" and the terminator
    // that makes 26 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "%d %d R", GetNumber(), GetGeneration());
    CPdfRender::Output(text, out, length);
}

void CPdfIndirectRef::AssignRef(const CPdfIndirectRef& other)
{
    m_number = other.m_number;
    m_generation = other.m_generation;
}

// A number of the strict form: every mismatch throws.
static int ReadNumber(const char* buf, int length, int& pos)
{
    int consumed = 0;
    auto number = CPdfNumeric::ParseFromBuf(buf + pos, length - pos, consumed);
    pos += consumed;
    return number->GetInt();
}

static bool EndsToken(const char* buf, int length, int pos)
{
    // The end of the buffer ends a token too, so a reference may be the last thing in the text.
    if (pos >= length)
        return true;
    const auto c = static_cast<unsigned char>(buf[pos]);
    return CPdfLexer::IsWhiteSpace(c) || CPdfLexer::IsDelimiter(c);
}

// An object or generation number of the tentative form: digits that make a
// whole token. Values beyond the int range saturate.
static std::optional<int> ReadUnsigned(const char* buf, int length, int& pos)
{
    int at = pos;
    long long value = 0;
    while (at < length && CPdfLexer::IsDigit(static_cast<unsigned char>(buf[at]))) {
        // Clamping at each digit keeps value at or below INT_MAX before the next multiplication,
        // so the long long cannot overflow: "99999999999" gives 2147483647.
        value = std::min<long long>(value * 10 + (buf[at] - '0'), INT_MAX);
        ++at;
    }
    // pos is moved only on success. In "12.5" the digits stop at the ".", which ends no token, so
    // there is no result.
    if (at == pos || !EndsToken(buf, length, at))
        return std::nullopt;
    pos = at;
    return static_cast<int>(value);
}

// Tokens are separated by white space or a comment; a following delimiter
// would start something else than a reference.
static bool SkipSeparator(const char* buf, int length, int& pos)
{
    if (pos >= length || !(CPdfLexer::IsWhiteSpace(static_cast<unsigned char>(buf[pos])) || buf[pos] == '%'))
        return false;
    pos = CPdfLexer::SkipWhiteSpaceAndComments(buf, length, pos);
    return true;
}

// "n g R" as PDF writes it anywhere: the three tokens apart by any white
// space and comments.
static std::unique_ptr<CPdfIndirectRef> ParseTentative(const char* buf, int length, int& consumed)
{
    int pos = 0;
    const auto number = ReadUnsigned(buf, length, pos);
    if (!number || !SkipSeparator(buf, length, pos))
        return nullptr;
    const auto generation = ReadUnsigned(buf, length, pos);
    if (!generation || !SkipSeparator(buf, length, pos))
        return nullptr;
    // The "R" must be a whole token as well, so "1 0 Rx" is not taken for a reference.
    if (pos >= length || buf[pos] != 'R' || !EndsToken(buf, length, pos + 1))
        return nullptr;
    consumed = pos + 1;
    return std::make_unique<CPdfIndirectRef>(*number, *generation);
}

std::unique_ptr<CPdfIndirectRef> CPdfIndirectRef::ParseFromBuf(const char* buf, int length, int& consumed,
                                                               bool tentative)
{
    // Five bytes is the shortest reference, "1 0 R"; both forms test for it, each with its own way
    // to fail.
    if (tentative)
        return length < 5 ? nullptr : ParseTentative(buf, length, consumed);

    if (length < 5)
        throw PdfExcpt(kParseContext, "Not enough data available");
    int pos = 0;
    const int number = ReadNumber(buf, length, pos);
    if (pos >= length || buf[pos] != ' ')
        throw PdfExcpt(kParseContext, "Unexpected character in reference");
    ++pos;
    const int generation = ReadNumber(buf, length, pos);
    if (pos >= length || buf[pos] != ' ')
        throw PdfExcpt(kParseContext, "Unexpected character in reference");
    ++pos;
    if (pos >= length || buf[pos] != 'R')
        throw PdfExcpt(kParseContext, "'R' token expected");
    // What follows the "R" is not examined in this form; the caller continues right behind it.
    consumed = pos + 1;
    return std::make_unique<CPdfIndirectRef>(number, generation);
}
