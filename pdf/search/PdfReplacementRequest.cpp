/*
 * Turns a found result into a replacement request, keeping the result's link class as flags
 * because copying the base fields alone would lose it.
 */
#include "pdf/search/PdfReplacementRequest.h"

CPdfReplacementRequest::CPdfReplacementRequest(const CPdfSearchResult& result)
{
    text = result.text;
    scope = result.scope;
    locations = result.locations;
    page = result.page;
    openBracket = result.openBracket;
    closeBracket = result.closeBracket;
    x = result.x;
    y = result.y;
    fontCoversBasicSet = result.fontCoversBasicSet;
    // A page-text result matches neither class and leaves both flags false.
    if (const auto* annotated = dynamic_cast<const CAnnotatedHyperlink*>(&result)) {
        isAnnotatedLink = true;
        annotationObjects = annotated->annotationObjects;
    } else if (dynamic_cast<const CPlainTextHyperlink*>(&result)) {
        isPlainTextLink = true;
    }
}

CPdfReplacementRequest::~CPdfReplacementRequest() = default;
