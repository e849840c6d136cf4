#include "pdf/search/TagBranding.h"

#include "pdf/base/FreeMemory.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/search/PdfDocumentSearch.h"

#include <stdexcept>
#include <utility>

void CTagBranding::RefuseWhileSearchNeeded() const
{
    if (m_resultsReleased)
        throw std::logic_error("The search results went with a cancelled replacement: search again first.");
}

std::vector<CPdfSearchRequest> TagSearchRequests()
{
    std::vector<CPdfSearchRequest> requests;
    for (const TagDelimiterPair& pair : kTagDelimiterPairs) {
        CPdfSearchRequest request;
        request.openBracket = pair.openBracket;
        request.closeBracket = pair.closeBracket;
        request.page = 0;
        requests.push_back(std::move(request));
    }
    return requests;
}

CTagBranding::CTagBranding(IPdfDocumentCallback* callback) : m_document(callback) {}

bool CTagBranding::Load(const std::string& path)
{
    m_results.clear();
    m_replaced = false;
    m_resultsReleased = false;
    m_document.Load(path, false);
    return m_document.IsLoaded();
}

bool CTagBranding::Search()
{
    m_results.clear();
    m_replaced = false; // the results describe the text as it is now
    // Read afresh, as a first search reads them: text runs carry over from
    // page to page, from the state a freshly read document starts in.
    CPdfPageContents::Of(m_document).ClearContentCache();
    CPdfContentStream::ResetRunTracking();
    if (!CPdfDocumentSearch(m_document).Search(m_results, TagSearchRequests()))
        return false;
    m_resultsReleased = false;
    return true;
}

std::vector<CPdfReplacementRequest>
CTagBranding::MakeRequests(const std::vector<std::pair<std::size_t, const std::wstring*>>& values) const
{
    std::vector<CPdfReplacementRequest> requests;
    RefuseWhileSearchNeeded();
    if (m_replaced)
        return requests;
    requests.reserve(values.size());
    CSharedWTextPool shared; // one copy of each value, however many take it
    for (const auto& [index, value] : values) {
        if (index >= m_results.size() || value == nullptr)
            throw std::logic_error("A replacement refers to a missing search result or value.");
        requests.emplace_back(*m_results[index]);
        requests.back().replacement = shared.Intern(*value);
    }
    return requests;
}

std::vector<CPdfReplacementRequest>
CTagBranding::MakeRequests(const std::map<std::wstring, std::wstring>& valuesByTag,
                           std::vector<std::wstring>* unmatched) const
{
    std::vector<CPdfReplacementRequest> requests;
    RefuseWhileSearchNeeded();
    if (m_replaced)
        return requests;
    requests.reserve(m_results.size());
    CSharedWTextPool shared; // one copy of each value, however many take it
    for (const auto& result : m_results) {
        const auto value = valuesByTag.find(result->text);
        if (value == valuesByTag.end()) {
            if (unmatched)
                unmatched->push_back(result->text);
            continue;
        }
        requests.emplace_back(*result);
        requests.back().replacement = shared.Intern(value->second);
    }
    return requests;
}

bool CTagBranding::Brand(std::vector<CPdfReplacementRequest> requests, const std::string& outputPath,
                         const std::function<bool()>& cancelled)
{
    const auto stop = [&cancelled] { return cancelled && cancelled(); };
    m_document.SetProducer(kBrandedProducer);
    if (stop())
        return false;
    m_fallbackUses.clear();
    // Scattered among the document's objects: their pages go back to the
    // system rather than wait for allocations of their size.
    CPdfSearchResults().swap(m_results);
    m_resultsReleased = !m_replaced;
    ReturnFreeMemory();
    CFallbackFontChoice fallback(m_document, m_fallbackChooser);
    const bool replaced = CPdfDocumentSearch(m_document).Replace(requests, &fallback);
    // The fallback fonts are complete once every page has drawn its glyphs.
    fallback.Finish();
    m_fallbackUses = fallback.GetUses();
    std::vector<CPdfReplacementRequest>().swap(requests);
    if (!replaced)
        return false; // cancelled, with the text as it was
    m_replaced = true;
    m_resultsReleased = false;
    if (stop())
        return false;
    m_document.CompressStreams();
    if (stop())
        return false;
    m_document.Save(outputPath);
    // A save the callback cancelled writes nothing and closes the document.
    return m_document.IsLoaded() && !stop();
}
