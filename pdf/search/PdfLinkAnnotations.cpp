// Tags in the targets of link annotations: finding them and writing the
// user's values into the targets.
#include "pdf/search/PdfDocumentSearch.h"

#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/content/TagCharacters.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfName.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/RequestsByPage.h"
#include "pdf/search/SearchProgress.h"
#include "pdf/search/TagFinder.h"
#include "pdf/search/WinAnsiText.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The annotation dictionary an /Annots element refers to; nullptr for
// anything else (elements stored directly included).
CPdfDictionary* AnnotationOf(CPdfDocument& document, const IPdfObject* element)
{
    if (!element || element->GetType() != PdfObjectType::IndirectRef)
        return nullptr;
    IPdfObject* value = document.ResolveReference(static_cast<const CPdfIndirectRef&>(*element));
    if (!value || value->GetType() != PdfObjectType::Dictionary)
        return nullptr;
    return static_cast<CPdfDictionary*>(value);
}

// Whether the annotation is a link; one without a name as /Subtype is an error.
bool IsLink(const CPdfDictionary& annotation, const char* context)
{
    const IPdfObject* subtype = annotation.Lookup("Subtype");
    if (!subtype || subtype->GetType() != PdfObjectType::Name)
        throw PdfExcpt(context, "Annotation subtype is missing");
    return static_cast<const CPdfName*>(subtype)->GetName() == "Link";
}

// /Annots stored directly, else through a reference.
CPdfArray* AnnotationsOf(CPdfDocument& document, CPdfDictionary& page)
{
    IPdfObject* direct = page.Lookup("Annots");
    if (direct && direct->GetType() == PdfObjectType::Array)
        return static_cast<CPdfArray*>(direct);
    return document.LookupArray(page, "Annots");
}

// A rectangle element as a position: missing or non-number elements count
// as 0, and values beyond the integer range are clamped before truncation.
double TruncatedNumber(const CPdfArray& rect, int index)
{
    const IPdfObject* element = rect.GetAt(index);
    if (!element || element->GetType() != PdfObjectType::Numeric)
        return 0.0;
    const auto& number = static_cast<const CPdfNumeric&>(*element);
    if (number.IsInteger())
        return number.GetInt();
    const double value = number.GetReal();
    if (std::isnan(value))
        return 0.0;
    const double limit = std::numeric_limits<int>::max();
    return static_cast<double>(static_cast<int>(std::fmax(-limit, std::fmin(limit, value))));
}

// Replaces every occurrence of `pattern` in a link target (bytes), the
// target's characters compared as the search read them (NormalizeTagChar).
void ReplaceInTarget(CPdfString& uri, const std::wstring& pattern, const std::string& replacement)
{
    const std::string bytes(uri.GetData(), static_cast<size_t>(uri.GetLength()));
    // One character per byte, so positions carry over.
    const std::wstring target = NormalizeTagText(WideFromWinAnsi(bytes));
    if (pattern.empty() || target.size() != bytes.size())
        return;
    std::string result;
    size_t from = 0;
    for (size_t found = target.find(pattern); found != std::wstring::npos;
         found = target.find(pattern, from)) {
        result.append(bytes, from, found - from);
        result += replacement;
        from = found + pattern.size();
    }
    if (from == 0)
        return;
    result.append(bytes, from, std::string::npos);
    uri.SetBytes(result.data(), static_cast<int>(result.size()));
}

} // namespace

std::unique_ptr<CAnnotatedHyperlink>
CPdfDocumentSearch::CreateAnnotatedHyperlink(const CPdfArray& rect, int position,
                                             const CPdfIndirectRef& annotation, const CSharedWText& text,
                                             int page)
{
    auto result = std::make_unique<CAnnotatedHyperlink>();
    result->text = text;
    result->scope = ScopeHyperlinks;
    result->locations.push_back(annotation.GetNumber());
    if (position != 0)
        result->locations.push_back(position);
    result->page = page;
    result->x = TruncatedNumber(rect, 0);
    result->y = TruncatedNumber(rect, 1);
    result->annotationObjects.push_back(annotation.GetNumber());
    return result;
}

bool CPdfDocumentSearch::SearchAnnotatedHyperlinks(CPdfSearchResults& results,
                                                   const std::vector<CPdfSearchRequest>& requests)
{
    static const char* const kContext = "CPdfDocument::SearchAnnotatedHyperlinks()";
    m_document.IntegrityCheck();
    const int pages = m_document.GetPageCount();
    const int n = static_cast<int>(requests.size());
    CSharedWTextPool tagTexts;
    for (int k = 0; k < n; ++k) {
        const CPdfSearchRequest& request = requests[static_cast<size_t>(k)];
        if (request.scope != ScopeAll && request.scope != ScopeHyperlinks)
            continue;
        const std::string& open = request.openBracket;
        const std::string& close = request.closeBracket;
        if (request.page != 0 && (request.page < 1 || request.page > pages))
            throw PdfExcpt(kContext, "Invalid hyperlink search request - invalid page number");
        const CSharedWText wideOpen = WideFromWinAnsi(open);
        const CSharedWText wideClose = WideFromWinAnsi(close);
        for (int p = 1; p <= pages; ++p) {
            CPdfDictionary* page = m_document.GetPage(p);
            if (!page)
                break; // no page lies beyond the last one the tree holds
            if (!m_document.ReportProgress("Searching in link annotations",
                                           SearchProgressPercent(33, 33, k, n, p, pages))) {
                Pages().ClearContentCache();
                return false;
            }
            if (request.page != 0 && request.page != p)
                continue;
            if (!Pages().PageHasContent(p))
                continue; // a page without content is not searched for links
            const CPdfArray* annotations = m_document.LookupArray(*page, "Annots");
            if (!annotations)
                continue;
            for (int i = 0; i < annotations->GetCount(); ++i) {
                const IPdfObject* element = annotations->GetAt(i);
                const CPdfDictionary* annotation = AnnotationOf(m_document, element);
                if (!annotation || !IsLink(*annotation, kContext))
                    continue;
                const CPdfArray* rect = m_document.LookupArray(*annotation, "Rect");
                if (!rect)
                    throw PdfExcpt(kContext, "Rect entry is missing");
                const CPdfDictionary* action = m_document.LookupDictionary(*annotation, "A");
                if (!action)
                    continue;
                CPdfString* uri = m_document.LookupString(*action, "URI");
                if (!uri)
                    continue;
                uri->ToBytes();
                if (uri->GetLength() == 0)
                    continue;
                // Read as page text is read, so that a tag gives one field
                // wherever it is written (a space written as %09 or %A0).
                const std::wstring target = NormalizeTagText(
                    WideFromWinAnsi(std::string_view(uri->GetData(), static_cast<size_t>(uri->GetLength()))));
                const auto& reference = static_cast<const CPdfIndirectRef&>(*element);
                if (!open.empty()) {
                    if (close.empty())
                        throw PdfExcpt(kContext,
                                       "Invalid hyperlink search request - one of brackets is missing");
                    std::vector<std::wstring> tags;
                    std::vector<int> positions;
                    FindTags(target, wideOpen, wideClose, tags, positions);
                    for (size_t t = 0; t < tags.size(); ++t) {
                        auto result = CreateAnnotatedHyperlink(*rect, positions[t], reference,
                                                               tagTexts.Intern(tags[t]), p);
                        result->openBracket = wideOpen;
                        result->closeBracket = wideClose;
                        results.push_back(std::move(result));
                    }
                    if (results.size() > PdfBudget::kTagOccurrences)
                        ThrowOverBudget(kContext, PdfBudget::Kind::TagOccurrences, PdfLocation::Page(p));
                } else {
                    if (!close.empty())
                        throw PdfExcpt(kContext,
                                       "Invalid hyperlink search request - one of brackets is missing");
                    results.push_back(CreateAnnotatedHyperlink(*rect, 0, reference, target, p));
                }
            }
        }
    }
    return true;
}

bool CPdfDocumentSearch::ReplaceInLinkAnnotations(const std::vector<CPdfReplacementRequest>& requests)
{
    static const char* const kContext = "CPdfDocument::Replace()";
    m_document.IntegrityCheck();
    const int pages = m_document.GetPageCount();
    // What each link request writes, and which pages it applies to: every
    // page (no page given) or its own. A book brings a request per link, so
    // the pages are walked once, each with its requests in list order.
    struct LinkRequest {
        const CPdfReplacementRequest* request;
        std::wstring pattern;
        std::string replacement;
    };
    std::vector<LinkRequest> links;
    CRequestsByPage byPage;
    for (const CPdfReplacementRequest& request : requests) {
        if (request.scope != ScopeHyperlinks || !request.isAnnotatedLink)
            continue;
        // A value the code page cannot hold becomes empty, so the tag is
        // removed rather than written with substitute characters.
        LinkRequest link{
            &request, NormalizeTagText(request.openBracket + request.text + request.closeBracket), {}};
        WinAnsiFromWide(request.replacement.str(), link.replacement);
        if (request.page > 0)
            byPage.AddForPage(links.size(), request.page);
        else
            byPage.AddForEveryPage(links.size());
        links.push_back(std::move(link));
    }
    for (int p = 1; p <= pages && !links.empty(); ++p) {
        CPdfDictionary* page = m_document.GetPage(p);
        if (!page)
            break; // no page lies beyond the last one the tree holds
        if (!m_document.ReportProgress("Applying replacements in link annotations",
                                       66 + static_cast<int>(33 * (static_cast<double>(p) / pages)))) {
            Pages().ClearContentCache();
            return false;
        }
        const std::vector<size_t>& onPage = byPage.For(p);
        if (onPage.empty())
            continue;
        const CPdfArray* annotations = AnnotationsOf(m_document, *page);
        if (!annotations)
            continue;
        for (const size_t k : onPage) {
            const LinkRequest& link = links[k];
            for (int i = 0; i < annotations->GetCount(); ++i) {
                const IPdfObject* element = annotations->GetAt(i);
                const CPdfDictionary* annotation = AnnotationOf(m_document, element);
                if (!annotation)
                    continue;
                const int number = static_cast<const CPdfIndirectRef&>(*element).GetNumber();
                for (const int named : link.request->annotationObjects) {
                    if (named != number)
                        continue;
                    if (!IsLink(*annotation, kContext))
                        continue;
                    const CPdfDictionary* action = m_document.LookupDictionary(*annotation, "A");
                    CPdfString* uri = action ? m_document.LookupString(*action, "URI") : nullptr;
                    if (!uri)
                        continue;
                    uri->ToBytes();
                    if (uri->GetLength() == 0)
                        continue;
                    ReplaceInTarget(*uri, link.pattern, link.replacement);
                }
            }
        }
    }
    return true;
}
