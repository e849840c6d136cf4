#pragma once

#include "pdf/base/PdfExcpt.h"

#include <array>
#include <cstddef>
#include <string>

// How much one document may make the reader build and do. A file of a few
// megabytes can decode to gigabytes (a stream repeated in a page's /Contents,
// a bomb of a filter, an array of millions of numbers in an object stream);
// what parsing and text extraction make of those bytes costs far more again
// (an operator, a text item per character). These limits hold memory and
// time to what a real book never comes near, and a file that reaches one
// fails with PdfBudgetExcpt, which names the limit and where it was reached.
//
// Memory is bounded per page (one page is held in full while it is read);
// time is bounded per document, by adding up the work of every page read
// (pages read again, for the replacement or after the cache dropped them,
// count again).
namespace PdfBudget {

enum class Kind {
    StreamBytes,       // bytes one stream decodes to
    PageContentBytes,  // bytes of one page's decoded content, all its streams
    PageOperators,     // operators and operands of one page's content, with their values
    PageTextItems,     // text items (shown characters) of one page
    ObjectElements,    // values the document's objects hold, at any depth
    ContentBytes,      // content bytes read over all pages, every read counted
    ContentOperators,  // operators interpreted over all pages, every read counted
    ContentTextItems,  // characters shown over all pages, every read counted
    TagOccurrences,    // tags one search finds, in page text and links
};
inline constexpr int kKinds = static_cast<int>(Kind::TagOccurrences) + 1;

inline constexpr std::size_t kStreamBytes = std::size_t{128} << 20;
inline constexpr std::size_t kPageContentBytes = std::size_t{64} << 20;
inline constexpr std::size_t kPageOperators = 2'000'000;
inline constexpr std::size_t kPageTextItems = 2'000'000;
inline constexpr std::size_t kObjectElements = 8'000'000;
inline constexpr std::size_t kContentBytes = std::size_t{512} << 20;
inline constexpr std::size_t kContentOperators = 24'000'000;
inline constexpr std::size_t kContentTextItems = 40'000'000;
inline constexpr std::size_t kTagOccurrences = 250'000;

// The limit of a kind, how the error names it, and whether it adds up over
// the document (else it holds for one page, stream or search).
std::size_t Limit(Kind kind);
const char* Name(Kind kind);
bool AddsUp(Kind kind);

} // namespace PdfBudget

// A document reached one of its limits. The message is fixed English text
// naming the limit ("Over budget: operators of one page (limit 2000000)");
// the location says where, as for any PdfExcpt.
class PdfBudgetExcpt : public PdfExcpt {
public:
    PdfBudgetExcpt(std::string context, PdfBudget::Kind kind);

    PdfBudget::Kind GetKind() const noexcept { return m_kind; }

private:
    PdfBudget::Kind m_kind;
};

// Throws PdfBudgetExcpt for `kind`, placed at `where`.
[[noreturn]] inline void ThrowOverBudget(const char* context, PdfBudget::Kind kind, const PdfLocation& where = {})
{
    PdfBudgetExcpt error(context, kind);
    error.AddLocation(where);
    throw error;
}

// Throws PdfBudgetExcpt when `used` is over the limit of `kind`.
inline void CheckBudget(const char* context, PdfBudget::Kind kind, std::size_t used)
{
    if (used > PdfBudget::Limit(kind))
        throw PdfBudgetExcpt(context, kind);
}

// What one document has spent of the limits that add up over it. The
// document owns one; the layers below reach it through the meter in use on
// their thread (`CPdfWorkMeter::Current`), which the document sets while it
// loads and reads, so that parsers deep down need no handle on it.
class CPdfWorkMeter {
public:
    // Adds to a sum and throws PdfBudgetExcpt once it is over its limit.
    void Spend(const char* context, PdfBudget::Kind kind, std::size_t amount);
    std::size_t Spent(PdfBudget::Kind kind) const;
    void Reset();

    // The meter charged on this thread, or null.
    static CPdfWorkMeter* Current();
    // Charges the current meter, if any.
    static void SpendCurrent(const char* context, PdfBudget::Kind kind, std::size_t amount)
    {
        if (CPdfWorkMeter* meter = Current())
            meter->Spend(context, kind, amount);
    }

    // Makes `meter` the current one for its lifetime, then puts back the one
    // before.
    class Scope {
    public:
        explicit Scope(CPdfWorkMeter& meter);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CPdfWorkMeter* m_previous;
    };

private:
    std::array<std::size_t, PdfBudget::kKinds> m_spent{};
};
