#include "pdf/objects/PdfIndirectRef.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfRender.h"

#include <cstdio>
#include <optional>

static const char* const kParseContext = "CPdfIndirectRef::ParseFromBuf()";

std::unique_ptr<IPdfObject> CPdfIndirectRef::Clone() const
{
    return std::make_unique<CPdfIndirectRef>(*this);
}

int CPdfIndirectRef::GetMaxRenderingLen() const
{
    return 100;
}

void CPdfIndirectRef::Render(char** out, int* length) const
{
    char text[40];
    std::snprintf(text, sizeof text, "%d %d R", GetNumber(), GetGeneration());
    CPdfRender::Output(text, out, length);
}

void CPdfIndirectRef::AssignRef(const CPdfIndirectRef& other)
{
    m_number = other.m_number;
    m_generation = other.m_generation;
}

// The strict form throws on every mismatch; the tentative form reports a
// mismatch as an empty result, including errors of the number parser.
static std::optional<int> ReadNumber(const char* buf, int length, int& pos, bool tentative)
{
    int consumed = 0;
    try {
        auto number = CPdfNumeric::ParseFromBuf(buf + pos, length - pos, consumed);
        pos += consumed;
        return number->GetInt();
    } catch (const PdfExcpt&) {
        if (tentative)
            return std::nullopt;
        throw;
    }
}

std::unique_ptr<CPdfIndirectRef> CPdfIndirectRef::ParseFromBuf(const char* buf, int length, int& consumed,
                                                               bool tentative)
{
    auto fail = [tentative](const char* message) -> std::unique_ptr<CPdfIndirectRef> {
        if (tentative)
            return nullptr;
        throw PdfExcpt(kParseContext, message);
    };

    if (length < 5)
        return fail("Not enough data available");
    int pos = 0;
    const auto number = ReadNumber(buf, length, pos, tentative);
    if (!number)
        return nullptr;
    if (pos >= length || buf[pos] != ' ')
        return fail("Unexpected character in reference");
    ++pos;
    if (tentative) {
        while (pos < length && CPdfLexer::IsWhiteSpace(buf[pos]))
            ++pos;
    }
    const auto generation = ReadNumber(buf, length, pos, tentative);
    if (!generation)
        return nullptr;
    if (pos >= length || buf[pos] != ' ')
        return fail("Unexpected character in reference");
    ++pos;
    if (pos >= length || buf[pos] != 'R')
        return fail("'R' token expected");
    consumed = pos + 1;
    return std::make_unique<CPdfIndirectRef>(*number, *generation);
}
