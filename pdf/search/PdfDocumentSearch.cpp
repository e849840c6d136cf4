// The two entry points of tag branding, Search and Replace, and what runs
// between their steps: request validation, font names, duplicate results.
#include "pdf/search/PdfDocumentSearch.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfName.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"

#include <map>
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

namespace {

const char* const kCheckContext = "CPdfDocument::CheckeReplacementRequest";

// The first invalid request, in list order, with what is wrong with it;
// nullptr when every request is valid.
const char* FirstInvalidRequest(const std::vector<CPdfReplacementRequest>& requests, size_t& index)
{
    // Which requests have a duplicate further on, found in one pass from the
    // end: a large book brings tens of thousands of requests, too many to
    // compare in pairs.
    std::vector<bool> duplicatedLater(requests.size(), false);
    std::set<std::tuple<const CInlineInts&, SearchScope, int>> later;
    for (size_t i = requests.size(); i-- > 0;) {
        const CPdfReplacementRequest& request = requests[i];
        duplicatedLater[i] = !later.emplace(request.locations, request.scope, request.page).second;
    }
    for (index = 0; index < requests.size(); ++index) {
        const CPdfReplacementRequest& request = requests[index];
        if (request.scope == ScopeAll || request.page <= 0)
            return "Invalid request - scope is undefined";
        if (request.text.empty() || request.replacement.empty())
            return "Invalid request - original or replacement string is undefined";
        if (duplicatedLater[index])
            return "Invalid request - duplicate IDs";
    }
    return nullptr;
}

} // namespace

CPdfPageContents& CPdfDocumentSearch::Pages()
{
    return CPdfPageContents::Of(m_document);
}

void CPdfDocumentSearch::CheckeReplacementRequest(const std::vector<CPdfReplacementRequest>& requests,
                                                  std::vector<CPdfReplacementRequest>& validated)
{
    m_document.IntegrityCheck();
    size_t invalid = 0;
    const char* problem = FirstInvalidRequest(requests, invalid);
    // The requests before the first invalid one are copied all the same.
    validated.insert(validated.end(), requests.begin(),
                     requests.begin() + static_cast<std::ptrdiff_t>(invalid));
    if (problem)
        throw PdfExcpt(kCheckContext, problem);
}

void CPdfDocumentSearch::RemoveDuplicateResults(CPdfSearchResults& results)
{
    // A page-text result goes when a plain-text address result of its page
    // has the same text and first location (a location is a place in one
    // page's text: the same tag at the same place of another page is
    // another occurrence, and must be branded). Removing one never changes
    // which others go, so one pass over the list gives what repeated passes
    // would.
    std::set<std::tuple<int, std::wstring, int>> addresses;
    for (const auto& result : results) {
        if (dynamic_cast<const CPlainTextHyperlink*>(result.get()) && !result->locations.empty())
            addresses.emplace(result->page, result->text, result->locations.front());
    }
    if (addresses.empty())
        return;
    std::erase_if(results, [&addresses](const std::unique_ptr<CPdfSearchResult>& result) {
        return result->scope == ScopeTextStreams && !dynamic_cast<const CHyperlinkResult*>(result.get()) &&
               !result->locations.empty() &&
               addresses.count({result->page, result->text, result->locations.front()}) > 0;
    });
}

bool CPdfDocumentSearch::Search(CPdfSearchResults& results, const std::vector<CPdfSearchRequest>& requests)
{
    m_document.IntegrityCheck();
    if (!SearchTextStream(results, requests))
        return false;
    // A page's tags are mostly set in one or two fonts: each is looked up once.
    std::map<std::pair<int, CSharedText>, CSharedText> fontNames;
    for (const auto& result : results) {
        const auto key = std::make_pair(result->page, result->fontResourceName);
        auto known = fontNames.find(key);
        if (known == fontNames.end())
            known =
                fontNames.emplace(key, FontNameOf(m_document, result->page, result->fontResourceName)).first;
        if (!known->second.empty())
            result->fontName = known->second;
    }
    if (!m_document.ReportProgress("Search text", 33)) {
        Pages().ClearContentCache();
        return false;
    }
    if (!SearchAnnotatedHyperlinks(results, requests))
        return false;
    if (!m_document.ReportProgress("Search hyperlinks", 66)) {
        Pages().ClearContentCache();
        return false;
    }
    if (!SearchPlainTextURLs(results, requests))
        return false;
    RemoveDuplicateResults(results);
    // Their items are the most memory a search leaves, and the values come
    // next: the replacement reads the pages again in page order.
    Pages().ReleaseReadPages();
    return true;
}

bool CPdfDocumentSearch::Replace(const std::vector<CPdfReplacementRequest>& requests,
                                 IFallbackGlyphs* fallback)
{
    m_document.IntegrityCheck();
    // Checked as CheckeReplacementRequest checks them; a valid list is used
    // as it is, without the copy that operation hands back.
    size_t invalid = 0;
    if (const char* problem = FirstInvalidRequest(requests, invalid))
        throw PdfExcpt(kCheckContext, problem);
    const bool stored =
        ReplaceInTextStreams(requests, fallback) && m_document.ReportProgress("Replace in text streams", 66);
    if (stored) {
        ReplaceInLinkAnnotations(requests);
        Pages().WriteBackContentStreams();
    }
    Pages().ClearContentCache();
    return stored;
}
