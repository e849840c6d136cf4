#pragma once

#include "pdf/search/PdfSearchResult.h"

// A tag's place with the value that replaces its tag.
class CPdfReplacementRequest : public CPdfTagPlace {
public:
    CPdfReplacementRequest() = default;
    // Takes what identifies the occurrence from any result; the font names
    // are left out, the link kind and annotations are kept.
    explicit CPdfReplacementRequest(const CPdfSearchResult& result);

    CSharedWText replacement;
    bool isAnnotatedLink = false;
    bool isPlainTextLink = false;
    CInlineInts annotationObjects;
};
