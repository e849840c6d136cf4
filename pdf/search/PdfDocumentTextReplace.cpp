// Replacing tags in the visible text of the pages.
#include "pdf/search/PdfDocumentSearch.h"

#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/FallbackGlyphs.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/RequestsByPage.h"
#include "pdf/search/TextReplacement.h"

#include <vector>

bool CPdfDocumentSearch::ReplaceInTextStreams(const std::vector<CPdfReplacementRequest>& requests,
                                              IFallbackGlyphs* fallback)
{
    static const char* const kStep = "Applying replacements in text streams";
    m_document.IntegrityCheck();
    const int pages = m_document.GetPageCount();
    if (!m_document.ReportProgress(kStep, 0)) {
        Pages().ClearContentCache();
        return false;
    }
    CRequestsByPage byPage;
    for (size_t k = 0; k < requests.size(); ++k) {
        const CPdfReplacementRequest& request = requests[k];
        const bool pageText = request.scope == ScopeTextStreams;
        const bool plainTextLink = request.scope == ScopeHyperlinks && request.isPlainTextLink;
        if (!pageText && !plainTextLink)
            continue;
        if (request.page == 0)
            byPage.AddForEveryPage(k);
        else
            byPage.AddForPage(k, request.page);
    }
    // Page by page: the text of one page never depends on another's, so
    // each page takes its requests in list order, is rendered once they are
    // applied, and leaves the cache; a large book is never held whole.
    for (int p = 1; p <= pages && !byPage.Empty(); ++p) {
        if (!m_document.GetPage(p))
            break; // no page lies beyond the last one the tree holds
        if (!m_document.ReportProgress(kStep, static_cast<int>(66 * (static_cast<double>(p) / pages)))) {
            Pages().ClearContentCache();
            return false;
        }
        const std::vector<size_t>& onPage = byPage.For(p);
        if (onPage.empty())
            continue;
        CPdfContentStream* stream = Pages().GetPageContentStream(p);
        if (!stream)
            continue;
        ReplacementCodes codes; // no longer than the page's stream and its fonts
        for (const size_t k : onPage) {
            const CPdfReplacementRequest& request = requests[k];
            std::wstring oldText;
            oldText.reserve(request.openBracket.size() + request.text.size() + request.closeBracket.size());
            oldText.append(request.openBracket).append(request.text).append(request.closeBracket);
            // Where the search found it: of a tag that occurs more than once
            // on the page, the occurrence this request was made for.
            const int location = request.locations.empty() ? -1 : request.locations.front();
            // Drawn in the font the user picked for the tags, when there is one.
            CPdfFont* font = Pages().GetReplacementFont(p, location, oldText);
            if (fallback)
                fallback->BeginTag(request.text);
            const ReplacementRect rect =
                ReplaceText(*stream, oldText, request.replacement, &m_document.GetWarningSink(), location,
                            font, fallback, &codes);
            if (!rect.IsEmpty())
                AdjustUnderlines(*stream, rect);
            AdjustLinkRectangles(m_document, p, rect);
        }
        if (stream->HasTextChanges())
            Pages().RenderChangedPage(*stream);
    }
    return true;
}
