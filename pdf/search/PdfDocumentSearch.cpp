// The two entry points of tag branding, Search and Replace, and what runs
// between their steps: request validation, font names, duplicate results.
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfExcpt.h"
#include "pdf/objects/PdfName.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"

#include <set>
#include <tuple>
#include <utility>

namespace {

// The /FontName of the font the page's own resources name `resourceName`;
// empty when there is none.
std::string FontNameOf(CPdfDocument& document, int pageNumber, const std::string& resourceName)
{
    CPdfDictionary* page = document.GetPage(pageNumber);
    if (!page)
        return std::string();
    CPdfDictionary* resources = document.LookupDictionary(*page, "Resources");
    CPdfDictionary* fonts = resources ? document.LookupDictionary(*resources, "Font") : nullptr;
    if (!fonts)
        return std::string();
    std::string name;
    bool found = false;
    fonts->ForEach([&](const std::string& key, IPdfObject& value) {
        if (found || key != resourceName || value.GetType() != PdfObjectType::IndirectRef)
            return;
        IPdfObject* font = document.ResolveReference(static_cast<const CPdfIndirectRef&>(value));
        if (!font || font->GetType() != PdfObjectType::Dictionary)
            return;
        const CPdfDictionary* descriptor =
            document.LookupDictionary(static_cast<const CPdfDictionary&>(*font), "FontDescriptor");
        const IPdfObject* fontName = descriptor ? descriptor->Lookup("FontName") : nullptr;
        if (fontName && fontName->GetType() == PdfObjectType::Name) {
            name = static_cast<const CPdfName*>(fontName)->GetName();
            found = true;
        }
    });
    return name;
}

} // namespace

void CPdfDocument::CheckeReplacementRequest(const std::vector<CPdfReplacementRequest>& requests,
                                            std::vector<CPdfReplacementRequest>& validated)
{
    static const char* const kContext = "CPdfDocument::CheckeReplacementRequest";
    IntegrityCheck();
    // Which requests have a duplicate further on, found in one pass from the
    // end: a large book brings tens of thousands of requests, too many to
    // compare in pairs.
    std::vector<bool> duplicatedLater(requests.size(), false);
    std::set<std::tuple<const std::vector<int>&, SearchScope, int>> later;
    for (size_t i = requests.size(); i-- > 0;) {
        const CPdfReplacementRequest& request = requests[i];
        duplicatedLater[i] = !later.emplace(request.locations, request.scope, request.page).second;
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        const CPdfReplacementRequest& request = requests[i];
        CPdfReplacementRequest copy(request);
        if (copy.scope == ScopeAll || copy.page <= 0)
            throw PdfExcpt(kContext, "Invalid request - scope is undefined");
        if (copy.text.empty() || copy.replacement.empty())
            throw PdfExcpt(kContext, "Invalid request - original or replacement string is undefined");
        if (duplicatedLater[i])
            throw PdfExcpt(kContext, "Invalid request - duplicate IDs");
        validated.push_back(std::move(copy));
    }
}

void CPdfDocument::RemoveDuplicateResults(CPdfSearchResults& results)
{
    // A page-text result goes when a plain-text address result has the same
    // text and first location. Removing one never changes which others go,
    // so one pass over the list gives what repeated passes would.
    std::set<std::pair<std::wstring, int>> addresses;
    for (const auto& result : results) {
        if (dynamic_cast<const CPlainTextHyperlink*>(result.get()) && !result->locations.empty())
            addresses.emplace(result->text, result->locations.front());
    }
    if (addresses.empty())
        return;
    std::erase_if(results, [&addresses](const std::unique_ptr<CPdfSearchResult>& result) {
        return result->scope == ScopeTextStreams && !dynamic_cast<const CHyperlinkResult*>(result.get()) &&
               !result->locations.empty() && addresses.count({result->text, result->locations.front()}) > 0;
    });
}

bool CPdfDocument::Search(CPdfSearchResults& results, const std::vector<CPdfSearchRequest>& requests)
{
    IntegrityCheck();
    if (!SearchTextStream(results, requests))
        return false;
    for (const auto& result : results) {
        const std::string name = FontNameOf(*this, result->page, result->fontResourceName);
        if (!name.empty())
            result->fontName = name;
    }
    if (!ReportProgress("Search text", 33)) {
        ClearContentCache();
        return false;
    }
    if (!SearchAnnotatedHyperlinks(results, requests))
        return false;
    if (!ReportProgress("Search hyperlinks", 66)) {
        ClearContentCache();
        return false;
    }
    if (!SearchPlainTextURLs(results, requests))
        return false;
    RemoveDuplicateResults(results);
    return true;
}

void CPdfDocument::Replace(const std::vector<CPdfReplacementRequest>& requests)
{
    IntegrityCheck();
    std::vector<CPdfReplacementRequest> validated;
    CheckeReplacementRequest(requests, validated);
    ReplaceInTextStreams(validated);
    if (ReportProgress("Replace in text streams", 66)) {
        ReplaceInLinkAnnotations(validated);
        WriteBackContentStreams();
    }
    ClearContentCache();
}
