#include "pdf/objects/PdfNumeric.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfRender.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

static const char* const kParseContext = "CPdfNumeric::ParseFromBuf()";

std::unique_ptr<IPdfObject> CPdfNumeric::Clone() const
{
    return std::make_unique<CPdfNumeric>(*this);
}

void CPdfNumeric::SetInt(int value)
{
    m_intValue = value;
    m_realValue = 0.0;
    m_isInteger = true;
}

void CPdfNumeric::SetReal(double value)
{
    m_realValue = value;
    m_intValue = 0;
    m_isInteger = false;
}

int CPdfNumeric::GetMaxRenderingLen() const
{
    return 100;
}

void CPdfNumeric::Render(char** out, int* length) const
{
    std::string text;
    AppendRendering(text);
    CPdfRender::Output(text, out, length);
}

void CPdfNumeric::AppendRendering(std::string& out) const
{
    char text[64];
    if (m_isInteger) {
        const auto written = std::to_chars(text, text + sizeof text, m_intValue);
        out.append(text, written.ptr);
        return;
    }
    // Six decimals, written whatever the C locale says the decimal point is,
    // without the zeros that end them (0.1, not 0.100000: content streams
    // are full of such numbers). Clamping keeps the text (at most 47 bytes)
    // within the bound of 100. NaN has no PDF form: write 0.
    double value = std::isnan(m_realValue) ? 0.0 : m_realValue;
    if (value > kMaxRenderedReal)
        value = kMaxRenderedReal;
    else if (value < -kMaxRenderedReal)
        value = -kMaxRenderedReal;
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    char* end = written.ptr;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    if (end - text == 2 && text[0] == '-' && text[1] == '0')
        out += '0'; // -0.0000001
    else
        out.append(text, end);
}

// Converts like the C library's strtol on a 32-bit long: as far as it reads,
// saturating at the int range.
static int ToInt(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::unique_ptr<CPdfNumeric> CPdfNumeric::ParseFromBuf(const char* buf, int length, int& consumed)
{
    int end = 0;
    bool isReal = false;
    while (end < length) {
        const auto c = static_cast<unsigned char>(buf[end]);
        if (CPdfLexer::IsWhiteSpace(c) || CPdfLexer::IsDelimiter(c))
            break;
        if (!CPdfLexer::IsDigit(c) && c != '+' && c != '-' && c != '.')
            throw PdfExcpt(kParseContext, "Unexpected non-numeric character");
        if (c == '.')
            isReal = true;
        ++end;
    }
    if (end == 0)
        throw PdfExcpt(kParseContext, "Error - zero-length numeric value");

    // Only digits, signs and dots reach the conversions, so neither can see
    // an exponent, "inf" or a hex prefix.
    const std::string text(buf, static_cast<size_t>(end));
    auto number = std::make_unique<CPdfNumeric>();
    if (isReal)
        number->SetReal(std::strtod(text.c_str(), nullptr));
    else
        number->SetInt(ToInt(text));
    consumed = end;
    return number;
}
