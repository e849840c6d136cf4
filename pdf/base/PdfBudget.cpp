// The limits of one document's reading, and the meter of those that add up.
#include "pdf/base/PdfBudget.h"

namespace {

thread_local CPdfWorkMeter* t_currentMeter = nullptr;

std::string OverBudgetMessage(PdfBudget::Kind kind)
{
    return std::string("Over budget: ") + PdfBudget::Name(kind) + " (limit " +
           std::to_string(PdfBudget::Limit(kind)) + ")";
}

} // namespace

std::size_t PdfBudget::Limit(Kind kind)
{
    switch (kind) {
    case Kind::StreamBytes:
        return kStreamBytes;
    case Kind::PageContentBytes:
        return kPageContentBytes;
    case Kind::PageOperators:
        return kPageOperators;
    case Kind::PageTextItems:
        return kPageTextItems;
    case Kind::ObjectElements:
        return kObjectElements;
    case Kind::ContentBytes:
        return kContentBytes;
    case Kind::ContentOperators:
        return kContentOperators;
    case Kind::ContentTextItems:
        return kContentTextItems;
    case Kind::TagOccurrences:
        return kTagOccurrences;
    }
    return 0;
}

const char* PdfBudget::Name(Kind kind)
{
    switch (kind) {
    case Kind::StreamBytes:
        return "bytes one stream decodes to";
    case Kind::PageContentBytes:
        return "content bytes of one page";
    case Kind::PageOperators:
        return "operators and operands of one page";
    case Kind::PageTextItems:
        return "characters shown on one page";
    case Kind::ObjectElements:
        return "values in arrays and dictionaries";
    case Kind::ContentBytes:
        return "content bytes read over the document";
    case Kind::ContentOperators:
        return "operators read over the document";
    case Kind::ContentTextItems:
        return "characters read over the document";
    case Kind::TagOccurrences:
        return "tags found in the document";
    }
    return "unknown";
}

PdfBudgetExcpt::PdfBudgetExcpt(std::string context, PdfBudget::Kind kind)
    : PdfExcpt(std::move(context), OverBudgetMessage(kind)), m_kind(kind)
{
}

void CPdfWorkMeter::Spend(const char* context, PdfBudget::Kind kind, std::size_t amount)
{
    std::size_t* sum = nullptr;
    switch (kind) {
    case PdfBudget::Kind::ObjectElements:
        sum = &m_objectElements;
        break;
    case PdfBudget::Kind::ContentBytes:
        sum = &m_contentBytes;
        break;
    case PdfBudget::Kind::ContentOperators:
        sum = &m_contentOperators;
        break;
    case PdfBudget::Kind::ContentTextItems:
        sum = &m_contentTextItems;
        break;
    default:
        // A limit of one page or stream: nothing adds up.
        CheckBudget(context, kind, amount);
        return;
    }
    *sum += amount;
    CheckBudget(context, kind, *sum);
}

std::size_t CPdfWorkMeter::Spent(PdfBudget::Kind kind) const
{
    switch (kind) {
    case PdfBudget::Kind::ObjectElements:
        return m_objectElements;
    case PdfBudget::Kind::ContentBytes:
        return m_contentBytes;
    case PdfBudget::Kind::ContentOperators:
        return m_contentOperators;
    case PdfBudget::Kind::ContentTextItems:
        return m_contentTextItems;
    default:
        return 0;
    }
}

void CPdfWorkMeter::Reset()
{
    *this = CPdfWorkMeter();
}

CPdfWorkMeter* CPdfWorkMeter::Current()
{
    return t_currentMeter;
}

CPdfWorkMeter::Scope::Scope(CPdfWorkMeter& meter) : m_previous(t_currentMeter)
{
    t_currentMeter = &meter;
}

CPdfWorkMeter::Scope::~Scope()
{
    t_currentMeter = m_previous;
}
