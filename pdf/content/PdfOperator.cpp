#include "pdf/content/PdfOperator.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfRender.h"

#include <algorithm>

static const char* const kNotRenderable = "Non-renderable object in the operator argument list";

CPdfOperator::CPdfOperator(const CPdfOperator& other) : IPdfRenderable(other), m_name(other.m_name)
{
    // The count isn't copied: it starts at 0 and AddOperand raises it with each clone.
    for (int i = 0; i < other.m_operandCount; ++i)
        AddOperand(other.OperandAt(i)->Clone());
}

std::unique_ptr<CPdfOperator> CPdfOperator::Copy() const
{
    return std::make_unique<CPdfOperator>(*this);
}

int CPdfOperator::GetMaxRenderingLen() const
{
    const char* const context = "CPdfOperator::GetMaxRenderingLen()";
    // A name shorter than 5 counts as 5. Tj with one operand whose bound is 10 gives 5 + 10 + 1 =
    // 16, the 1 being the space after the operand.
    long long bound = std::max<long long>(5, static_cast<long long>(m_name.size()));
    for (int i = 0; i < m_operandCount; ++i) {
        bound += CPdfRender::ChildBound(*OperandAt(i), context, kNotRenderable) + 1;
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

namespace {

// Content is written as producers write it, with a space only between two
// tokens that would otherwise run together ("1 0 Td", "(A)-250(B)",
// "/F1 12 Tf"): a page of TJ arrays has as many elements as characters.
// A token ends by itself with a closing delimiter (a name's "/" does not:
// "/" alone is the empty name), and one starting with an opening delimiter
// needs nothing before it.
bool EndsItself(char last)
{
    return last == ')' || last == '>' || last == ']' || last == '}' || last == '[' || last == '{' ||
           last == '\n';
}

bool StartsItself(char first)
{
    return first == '(' || first == '<' || first == '[' || first == '{' || first == '/';
}

// The first byte an operand is written with, by its type; a letter stands
// for those that start with a regular byte.
char FirstByte(const IPdfObject& operand)
{
    switch (operand.GetType()) {
    case PdfObjectType::Name:
        return '/';
    case PdfObjectType::String:
    case PdfObjectType::Dictionary:
        return '<'; // a literal's "(" delimits as well
    case PdfObjectType::Array:
        return '[';
    default:
        return 'a';
    }
}

void SpaceBefore(std::string& out, char next)
{
    if (!out.empty() && !EndsItself(out.back()) && !StartsItself(next))
        out += ' ';
}

void AppendOperand(std::string& out, const IPdfObject& operand)
{
    SpaceBefore(out, FirstByte(operand));
    if (operand.GetType() != PdfObjectType::Array) {
        CPdfRender::AppendChild(out, operand, "CPdfOperator::Render()", kNotRenderable);
        return;
    }
    const auto& array = static_cast<const CPdfArray&>(operand);
    out += '[';
    for (int i = 0; i < array.GetCount(); ++i)
        AppendOperand(out, *array.GetAt(i));
    out += ']';
}

} // namespace

void CPdfOperator::AppendRendering(std::string& out) const
{
    for (int i = 0; i < m_operandCount; ++i)
        AppendOperand(out, *OperandAt(i));
    if (m_operandCount > 0)
        SpaceBefore(out, m_name.empty() ? 'a' : m_name[0]);
    out += m_name;
}

void CPdfOperator::AddOperand(std::unique_ptr<IPdfObject> operand)
{
    if (!operand)
        return;
    // The seventh operand arrives with the count at 6 and becomes m_more[0], just where
    // OperandAt(6) looks.
    if (m_operandCount < kOperandsInPlace)
        m_inPlace[static_cast<size_t>(m_operandCount)] = std::move(operand);
    else
        m_more.push_back(std::move(operand));
    ++m_operandCount;
}

IPdfObject* CPdfOperator::GetOperand(int index) const
{
    if (index < 0 || index >= GetOperandCount())
        return nullptr;
    return OperandAt(index).get();
}

void CPdfOperator::SetOperand(int index, std::unique_ptr<IPdfObject> operand)
{
    if (index >= 0 && index < GetOperandCount() && operand)
        OperandAt(index) = std::move(operand);
}

void CPdfOperator::TakeOperands(std::vector<std::unique_ptr<IPdfObject>>& operands)
{
    for (auto& operand : operands)
        AddOperand(std::move(operand));
    // The moved-from pointers are null by now; clearing leaves the caller an empty list to refill.
    operands.clear();
}
