// Replacing tags in the visible text of the pages.
#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfContentStream.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/SearchProgress.h"
#include "pdf/search/TextReplacement.h"

bool CPdfDocument::ReplaceInTextStreams(const std::vector<CPdfReplacementRequest>& requests)
{
    static const char* const kStep = "Applying replacements in text streams";
    IntegrityCheck();
    const int pages = GetPageCount();
    const int n = static_cast<int>(requests.size());
    if (!ReportProgress(kStep, 0)) {
        ClearContentCache();
        return false;
    }
    for (int k = 0; k < n; ++k) {
        const CPdfReplacementRequest& request = requests[static_cast<size_t>(k)];
        const bool pageText = request.scope == ScopeTextStreams;
        const bool plainTextLink = request.scope == ScopeHyperlinks && request.isPlainTextLink;
        if (!pageText && !plainTextLink)
            continue;
        const std::wstring oldText = request.openBracket + request.text + request.closeBracket;
        for (int p = 1; p <= pages; ++p) {
            if (!GetPage(p))
                break; // no page lies beyond the last one the tree holds
            if (!ReportProgress(kStep, SearchProgressPercent(0, 66, k, n, p, pages))) {
                ClearContentCache();
                return false;
            }
            if (request.page != 0 && request.page != p)
                continue;
            CPdfContentStream* stream = GetPageContentStream(p);
            if (!stream)
                continue;
            const ReplacementRect rect = ReplaceText(*stream, oldText, request.replacement);
            if (!rect.IsEmpty())
                AdjustUnderlines(*stream, rect);
            AdjustLinkRectangles(*this, p, rect);
        }
    }
    return true;
}
