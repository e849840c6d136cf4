// Searching the visible text of the pages for tags.
#include "pdf/search/PdfDocumentSearch.h"

#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/TaggedText.h"
#include "pdf/search/WinAnsiText.h"

bool CPdfDocumentSearch::SearchTextStream(CPdfSearchResults& results,
                                          const std::vector<CPdfSearchRequest>& requests)
{
    static const char* const kContext = "SearchTextStream";
    static const char* const kStep = "Searching in text streams";
    m_document.IntegrityCheck();
    const int pages = m_document.GetPageCount();
    if (!m_document.ReportProgress(kStep, 0))
        return false;

    // The requests that search page text, checked in order up to the first
    // invalid one, whose error is raised once those before it have run.
    struct Active {
        const CPdfSearchRequest* request;
        CSharedWText open;
        CSharedWText close;
        std::wstring delimiters; // both, for MayHoldCharacters
        CPdfSearchResults found;
    };
    std::vector<Active> active;
    const char* invalid = nullptr;
    for (const CPdfSearchRequest& request : requests) {
        if (request.scope != ScopeAll && request.scope != ScopeTextStreams)
            continue;
        if (request.openBracket.empty() || request.closeBracket.empty()) {
            invalid = "Invalid text search request - one of brackets is missing";
            break;
        }
        if (request.page != 0 && (request.page < 1 || request.page > pages)) {
            invalid = "Invalid text search request - invalid page number";
            break;
        }
        std::wstring open = WideFromWinAnsi(request.openBracket);
        std::wstring close = WideFromWinAnsi(request.closeBracket);
        std::wstring delimiters = open + close;
        active.push_back(Active{&request, std::move(open), std::move(close), std::move(delimiters), {}});
    }

    // Page by page, every request on each page: a page is read once for all
    // of them, and a large book need not be held whole. The results still
    // come out request by request, each request's in page order.
    const auto collect = [&results, &active] {
        for (Active& each : active) {
            for (auto& result : each.found)
                results.push_back(std::move(result));
            each.found.clear();
        }
    };
    CResultTextPools pools;
    const double reports = static_cast<double>(active.size()) * pages;
    long long reported = 0;
    size_t found = results.size();
    for (int p = 1; p <= pages && !active.empty(); ++p) {
        // A /Count above the pages the tree holds must not make us walk
        // up to two billion missing pages.
        if (!m_document.GetPage(p))
            break;
        for (Active& each : active) {
            ++reported;
            if (!m_document.ReportProgress(kStep, static_cast<int>(33 * (reported / reports)))) {
                Pages().ClearContentCache();
                collect();
                return false;
            }
            if (each.request->page != 0 && each.request->page != p)
                continue;
            // A page none of whose codes reads a delimiter's character holds
            // no tag: most pages of a book with few tags are passed by so.
            if (!Pages().MayHoldCharacters(p, each.delimiters))
                continue;
            CPdfContentStream* stream = Pages().GetPageContentStream(p);
            if (!stream)
                continue;
            const size_t before = each.found.size();
            GetTaggedText(*stream, each.open, each.close, pools, each.found);
            found += each.found.size() - before;
            if (found > PdfBudget::kTagOccurrences)
                ThrowOverBudget(kContext, PdfBudget::Kind::TagOccurrences, PdfLocation::Page(p));
        }
    }
    collect();
    if (invalid)
        throw PdfExcpt(kContext, invalid);
    return true;
}
