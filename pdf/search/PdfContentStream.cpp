/*
 * Keeps a page's operators in order and writes them back as text, one per line; a length bound
 * summed beforehand sizes the buffer that rendering fills.
 */
#include "pdf/search/PdfContentStream.h"

#include "pdf/objects/PdfRender.h"

CPdfContentStream::CPdfContentStream(int page) : m_page(page) {}

CPdfContentStream::~CPdfContentStream() = default;

std::unique_ptr<IPdfObject> CPdfContentStream::Clone() const
{
    auto copy = std::make_unique<CPdfContentStream>(m_page);
    copy->m_operators.reserve(m_operators.size());
    for (const auto& op : m_operators)
        copy->m_operators.push_back(op->Copy());
    return copy;
}

CPdfOperator* CPdfContentStream::GetOperator(int index) const
{
    // An index outside the list gives null, so callers can probe past the end.
    if (index < 0 || index >= GetOperatorCount())
        return nullptr;
    return m_operators[static_cast<size_t>(index)].get();
}

void CPdfContentStream::AddOperator(std::unique_ptr<CPdfOperator> op)
{
    if (op)
        m_operators.push_back(std::move(op));
}

int CPdfContentStream::GetMaxRenderingLen() const
{
    const char* const context = "CPdfContentStream::GetMaxRenderingLen()";
    long long bound = 0;
    for (const auto& op : m_operators) {
        // The 2 is for the CR LF Render adds: bounds 10 and 5 give 12 + 7 = 19. Summing in 64 bits
        // and checking at each step keeps the total from overflowing before it is tested.
        bound += static_cast<long long>(op->GetMaxRenderingLen()) + 2;
        CPdfRender::CheckedBound(bound, context);
    }
    return CPdfRender::CheckedBound(bound, context);
}

void CPdfContentStream::Render(char** out, int* length) const
{
    std::string text;
    text.reserve(static_cast<size_t>(GetMaxRenderingLen()));
    for (const auto& op : m_operators) {
        text += op->RenderToString();
        text += "\r\n";
    }
    CPdfRender::Output(text, out, length);
}
