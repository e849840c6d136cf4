/*
 * Converts a single bool to and from the PDF keywords true and false, with CPdfRender::Output()
 * delivering the rendered text.
 */
#include "pdf/objects/PdfBoolean.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfRender.h"

static const char* const kParseContext = "CPdfBoolean::ParseFromBuf()";

std::unique_ptr<IPdfObject> CPdfBoolean::Clone() const
{
    return std::make_unique<CPdfBoolean>(*this);
}

int CPdfBoolean::GetMaxRenderingLen() const
{
    // The exact lengths of "true" and "false", without a terminator.
    return m_value ? 4 : 5;
}

void CPdfBoolean::Render(char** out, int* length) const
{
    CPdfRender::Output(m_value ? "true" : "false", out, length);
}

std::unique_ptr<CPdfBoolean> CPdfBoolean::ParseFromBuf(const char* buf, int length, int& consumed)
{
    // Four is the length of "true", the shorter keyword, so less text can match neither.
    if (length < 4)
        throw PdfExcpt(kParseContext, "Not enough data available");
    if (CPdfLexer::StartsWith(buf, length, 0, "true")) {
        consumed = 4;
        return std::make_unique<CPdfBoolean>(true);
    }
    if (CPdfLexer::StartsWith(buf, length, 0, "false")) {
        consumed = 5;
        return std::make_unique<CPdfBoolean>(false);
    }
    throw PdfExcpt(kParseContext, "Failed to parse");
}
