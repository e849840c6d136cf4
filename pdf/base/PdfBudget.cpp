// The limits of one document's reading, and the meter of those that add up.
#include "pdf/base/PdfBudget.h"

namespace {

struct BudgetEntry {
    PdfBudget::Kind kind;
    std::size_t limit;
    bool addsUp;
    const char* name;
};

using PdfBudget::Kind;
// EntryOf indexes this table by the kind's number, so the rows must follow the order of the enum.
constexpr BudgetEntry kBudgets[PdfBudget::kKinds] = {
    {Kind::StreamBytes, PdfBudget::kStreamBytes, false, "bytes one stream decodes to"},
    {Kind::PageContentBytes, PdfBudget::kPageContentBytes, false, "content bytes of one page"},
    {Kind::PageOperators, PdfBudget::kPageOperators, false, "operators and operands of one page"},
    {Kind::PageTextItems, PdfBudget::kPageTextItems, false, "characters shown on one page"},
    {Kind::ObjectElements, PdfBudget::kObjectElements, true, "values in arrays and dictionaries"},
    {Kind::ContentBytes, PdfBudget::kContentBytes, true, "content bytes read over the document"},
    {Kind::ContentOperators, PdfBudget::kContentOperators, true, "operators read over the document"},
    {Kind::ContentTextItems, PdfBudget::kContentTextItems, true, "characters read over the document"},
    {Kind::TagOccurrences, PdfBudget::kTagOccurrences, false, "tags found in the document"},
};

// Also catches a forgotten row: it would be zero-filled, and its kind 0 would not match its index.
constexpr bool InKindOrder()
{
    for (int i = 0; i < PdfBudget::kKinds; ++i) {
        if (static_cast<int>(kBudgets[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(InKindOrder(), "one entry per kind, in the order of the kinds");

const BudgetEntry& EntryOf(Kind kind)
{
    return kBudgets[static_cast<int>(kind)];
}

// Not owned, and separate for each thread: a meter set on one thread is not charged by work on
// another.
thread_local CPdfWorkMeter* t_currentMeter = nullptr;

std::string OverBudgetMessage(Kind kind)
{
    return std::string("Over budget: ") + PdfBudget::Name(kind) + " (limit " +
           std::to_string(PdfBudget::Limit(kind)) + ")";
}

} // namespace

std::size_t PdfBudget::Limit(Kind kind)
{
    return EntryOf(kind).limit;
}

const char* PdfBudget::Name(Kind kind)
{
    return EntryOf(kind).name;
}

bool PdfBudget::AddsUp(Kind kind)
{
    return EntryOf(kind).addsUp;
}

PdfBudgetExcpt::PdfBudgetExcpt(std::string context, PdfBudget::Kind kind)
    : PdfExcpt(std::move(context), OverBudgetMessage(kind)), m_kind(kind)
{
}

// Kinds that do not add up are judged on this amount alone and leave no trace, so Spent stays 0
// for them.
void CPdfWorkMeter::Spend(const char* context, PdfBudget::Kind kind, std::size_t amount)
{
    if (!PdfBudget::AddsUp(kind)) {
        CheckBudget(context, kind, amount);
        return;
    }
    std::size_t& sum = m_spent[static_cast<int>(kind)];
    // The sum is stored before the check and keeps the amount that broke the limit, so after a
    // throw even a Spend of 0 throws again until Reset. Reaching the limit exactly is allowed:
    // 24000000 content operators pass, one more throws.
    sum += amount;
    CheckBudget(context, kind, sum);
}

std::size_t CPdfWorkMeter::Spent(PdfBudget::Kind kind) const
{
    return m_spent[static_cast<int>(kind)];
}

void CPdfWorkMeter::Reset()
{
    m_spent.fill(0);
}

CPdfWorkMeter* CPdfWorkMeter::Current()
{
    return t_currentMeter;
}

// The meter must outlive the scope, since only its address is kept.
CPdfWorkMeter::Scope::Scope(CPdfWorkMeter& meter) : m_previous(t_currentMeter)
{
    t_currentMeter = &meter;
}

CPdfWorkMeter::Scope::~Scope()
{
    // Scopes must end in reverse order on the thread that opened them. With B opened inside A,
    // leaving B makes A current again, also when an exception unwinds the stack; leaving the
    // outermost brings back what was there before, null at first.
    t_currentMeter = m_previous;
}
