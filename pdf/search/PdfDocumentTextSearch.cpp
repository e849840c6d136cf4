// Searching the visible text of the pages for tags.
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfExcpt.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/SearchProgress.h"
#include "pdf/search/TaggedText.h"
#include "pdf/search/WinAnsiText.h"

bool CPdfDocument::SearchTextStream(CPdfSearchResults& results,
                                    const std::vector<CPdfSearchRequest>& requests)
{
    static const char* const kContext = "SearchTextStream";
    static const char* const kStep = "Searching in text streams";
    IntegrityCheck();
    const int pages = GetPageCount();
    const int n = static_cast<int>(requests.size());
    if (!ReportProgress(kStep, 0))
        return false;
    for (int k = 0; k < n; ++k) {
        const CPdfSearchRequest& request = requests[static_cast<size_t>(k)];
        if (request.scope != ScopeAll && request.scope != ScopeTextStreams)
            continue;
        if (request.openBracket.empty() || request.closeBracket.empty())
            throw PdfExcpt(kContext, "Invalid text search request - one of brackets is missing");
        if (request.page != 0 && (request.page < 1 || request.page > pages))
            throw PdfExcpt(kContext, "Invalid text search request - invalid page number");
        const std::wstring open = WideFromWinAnsi(request.openBracket);
        const std::wstring close = WideFromWinAnsi(request.closeBracket);
        for (int p = 1; p <= pages; ++p) {
            // A /Count above the pages the tree holds must not make us walk
            // up to two billion missing pages.
            if (!GetPage(p))
                break;
            if (!ReportProgress(kStep, SearchProgressPercent(0, 33, k, n, p, pages))) {
                ClearContentCache();
                return false;
            }
            if (request.page != 0 && request.page != p)
                continue;
            CPdfContentStream* stream = GetPageContentStream(p);
            if (!stream)
                continue;
            GetTaggedText(*stream, open, close, results);
        }
    }
    return true;
}
