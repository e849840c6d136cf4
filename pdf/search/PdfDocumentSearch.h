#pragma once

#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"

#include <memory>
#include <string>
#include <vector>

class CAnnotatedHyperlink;
class CPdfArray;
class CPdfDocument;
class CPdfIndirectRef;
class CPdfPageContents;
class IFallbackGlyphs;

// Tag search and replacement on one loaded document: the page text, the
// targets of link annotations and addresses written as page text. Holds
// nothing but the document; the pages it reads are the document's page
// contents, so a search and the replacement after it share what was read.
class CPdfDocumentSearch {
public:
    explicit CPdfDocumentSearch(CPdfDocument& document) : m_document(document) {}

    // Page text, then link targets, then plain-text addresses; appends one
    // result per occurrence. False when the user cancelled.
    bool Search(CPdfSearchResults& results, const std::vector<CPdfSearchRequest>& requests);
    // Validates the requests, then replaces in page text and link targets
    // and writes the changed page content back. Invalid requests throw
    // before anything changes. Characters of a value that the tag's font
    // cannot draw are drawn from `fallback` when given (ReplaceText). True
    // when the replacements were stored; false when the user cancelled,
    // with the document as it was.
    bool Replace(const std::vector<CPdfReplacementRequest>& requests, IFallbackGlyphs* fallback = nullptr);

    // Drops page-text results that a plain-text address result repeats.
    void RemoveDuplicateResults(CPdfSearchResults& results);
    void CheckeReplacementRequest(const std::vector<CPdfReplacementRequest>& requests,
                                  std::vector<CPdfReplacementRequest>& validated);
    bool SearchTextStream(CPdfSearchResults& results, const std::vector<CPdfSearchRequest>& requests);
    bool SearchAnnotatedHyperlinks(CPdfSearchResults& results,
                                   const std::vector<CPdfSearchRequest>& requests);
    bool SearchPlainTextURLs(CPdfSearchResults& results, const std::vector<CPdfSearchRequest>& requests);
    bool ReplaceInTextStreams(const std::vector<CPdfReplacementRequest>& requests,
                              IFallbackGlyphs* fallback = nullptr);
    bool ReplaceInLinkAnnotations(const std::vector<CPdfReplacementRequest>& requests);

private:
    std::unique_ptr<CAnnotatedHyperlink> CreateAnnotatedHyperlink(const CPdfArray& rect, int position,
                                                                  const CPdfIndirectRef& annotation,
                                                                  const CSharedWText& text, int page);
    CPdfPageContents& Pages();

    CPdfDocument& m_document;
};
