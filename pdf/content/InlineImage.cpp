#include "pdf/content/InlineImage.h"

#include "pdf/objects/PdfRender.h"

int CInlineImage::GetMaxRenderingLen() const
{
    return CPdfRender::CheckedBound(static_cast<long long>(m_data.size()) + 4,
                                    "CInlineImage::GetMaxRenderingLen()");
}

void CInlineImage::Render(char** out, int* length) const
{
    std::string text;
    AppendRendering(text);
    CPdfRender::Output(text, out, length);
}

void CInlineImage::AppendRendering(std::string& out) const
{
    out.reserve(out.size() + m_data.size() + 4);
    out += "BI";
    out += m_data;
    out += "EI";
}

std::unique_ptr<CPdfOperator> CInlineImage::Copy() const
{
    return std::make_unique<CInlineImage>(*this);
}

void CInlineImage::SetData(const char* data, int length)
{
    m_data.assign(data, length > 0 ? static_cast<size_t>(length) : 0);
}
