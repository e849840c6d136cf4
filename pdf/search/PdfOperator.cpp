/*
 * Keeps a content-stream operator as a name plus the operands it owns, and writes it back as text.
 * AppendRendering builds that text and Render passes it on through its output parameters, while
 * GetMaxRenderingLen adds up an upper bound for the same layout. Operands enter by move and null
 * ones are refused, because rendering and copying dereference each pointer without a check.
 */
#include "pdf/search/PdfOperator.h"

#include "pdf/objects/PdfExcpt.h"
#include "pdf/objects/PdfRender.h"

#include <algorithm>

static const char* const kNotRenderable = "Non-renderable object in the operator argument list";

CPdfOperator::CPdfOperator(const CPdfOperator& other) : IPdfRenderable(other), m_name(other.m_name)
{
    m_operands.reserve(other.m_operands.size());
    for (const auto& operand : other.m_operands)
        m_operands.push_back(operand->Clone());
}

std::unique_ptr<CPdfOperator> CPdfOperator::Copy() const
{
    return std::make_unique<CPdfOperator>(*this);
}

int CPdfOperator::GetMaxRenderingLen() const
{
    const char* const context = "CPdfOperator::GetMaxRenderingLen()";
    // The name counts for at least 5 and each operand adds its own bound plus 1 for the space:
    // "Tj" with one operand bounded by 10 gives 5 + 10 + 1 = 16.
    long long bound = std::max<long long>(5, static_cast<long long>(m_name.size()));
    for (const auto& operand : m_operands) {
        bound += CPdfRender::ChildBound(*operand, context, kNotRenderable) + 1;
        CPdfRender::CheckedBound(bound, context);
    }
    return CPdfRender::CheckedBound(bound, context);
}

void CPdfOperator::Render(char** out, int* length) const
{
    std::string text;
    AppendRendering(text);
    CPdfRender::Output(text, out, length);
}

void CPdfOperator::AppendRendering(std::string& out) const
{
    for (const auto& operand : m_operands) {
        CPdfRender::AppendChild(out, *operand, "CPdfOperator::Render()", kNotRenderable);
        out += ' ';
    }
    out += m_name;
}

void CPdfOperator::AddOperand(std::unique_ptr<IPdfObject> operand)
{
    if (operand)
        m_operands.push_back(std::move(operand));
}

IPdfObject* CPdfOperator::GetOperand(int index) const
{
    if (index < 0 || index >= GetOperandCount())
        return nullptr;
    return m_operands[static_cast<size_t>(index)].get();
}

void CPdfOperator::SetOperand(int index, std::unique_ptr<IPdfObject> operand)
{
    if (index >= 0 && index < GetOperandCount() && operand)
        m_operands[static_cast<size_t>(index)] = std::move(operand);
}

void CPdfOperator::TakeOperands(std::vector<std::unique_ptr<IPdfObject>>& operands)
{
    m_operands.reserve(m_operands.size() + operands.size());
    for (auto& operand : operands)
        AddOperand(std::move(operand));
    // Moving from the elements left null pointers behind, so the caller's list is emptied.
    operands.clear();
}
