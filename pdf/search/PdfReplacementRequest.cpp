/*
 * Builds a replacement request from a search result by copying its place and reading the link kind
 * from the result's dynamic class.
 */
#include "pdf/search/PdfReplacementRequest.h"

CPdfReplacementRequest::CPdfReplacementRequest(const CPdfSearchResult& result)
    : CPdfTagPlace(static_cast<const CPdfTagPlace&>(result))
{
    if (const auto* annotated = dynamic_cast<const CAnnotatedHyperlink*>(&result)) {
        isAnnotatedLink = true;
        annotationObjects = annotated->annotationObjects;
    } else if (dynamic_cast<const CPlainTextHyperlink*>(&result)) {
        isPlainTextLink = true;
    }
}
