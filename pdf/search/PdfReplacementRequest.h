#pragma once

#include "pdf/search/PdfSearchResult.h"

#include <string>
#include <vector>

// A result with the value that replaces its tag.
class CPdfReplacementRequest : public CPdfSearchResult {
public:
    CPdfReplacementRequest() = default;
    // Takes what identifies the occurrence from any result; the font names
    // are left out, the link kind and annotations are kept.
    explicit CPdfReplacementRequest(const CPdfSearchResult& result);
    CPdfReplacementRequest(const CPdfReplacementRequest&) = default;
    CPdfReplacementRequest& operator=(const CPdfReplacementRequest&) = default;
    ~CPdfReplacementRequest() override;

    std::wstring replacement;
    bool isAnnotatedLink = false;
    bool isPlainTextLink = false;
    std::vector<int> annotationObjects;
};
