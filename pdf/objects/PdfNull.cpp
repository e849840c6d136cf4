/*
 * Writes and reads the keyword null; the object has no state, so its length bound is exact.
 */
#include "pdf/objects/PdfNull.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/objects/PdfRender.h"

static const char* const kParseContext = "CPdfNull::ParseFromBuf()";

std::unique_ptr<IPdfObject> CPdfNull::Clone() const
{
    return std::make_unique<CPdfNull>(*this);
}

int CPdfNull::GetMaxRenderingLen() const
{
    return 4;
}

void CPdfNull::Render(char** out, int* length) const
{
    CPdfRender::Output("null", out, length);
}

std::unique_ptr<CPdfNull> CPdfNull::ParseFromBuf(const char* buf, int length, int& consumed)
{
    if (length < 4)
        throw PdfExcpt(kParseContext, "Not enough data");
    if (!CPdfLexer::StartsWith(buf, length, 0, "null"))
        throw PdfExcpt(kParseContext, "Not null object");
    // Reached only after both checks pass, so a throw leaves the caller's count unchanged. The
    // byte after the keyword is not examined.
    consumed = 4;
    return std::make_unique<CPdfNull>();
}
