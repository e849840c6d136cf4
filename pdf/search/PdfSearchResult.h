#pragma once

#include "pdf/search/PdfSearchRequest.h"

#include <memory>
#include <string>
#include <vector>

// One occurrence of a tag. The class tells where it was found: this class
// itself for page text, the hyperlink classes below for link targets and
// plain-text addresses.
class CPdfSearchResult {
public:
    CPdfSearchResult() = default;
    CPdfSearchResult(const CPdfSearchResult&) = default;
    CPdfSearchResult& operator=(const CPdfSearchResult&) = default;
    virtual ~CPdfSearchResult();

    std::wstring text; // the tag without its delimiters
    SearchScope scope = ScopeAll;
    // Identifies the occurrence: a page-text position, or an annotation's
    // object number followed by the tag's position in its target.
    std::vector<int> locations;
    int page = 0;
    std::wstring openBracket;
    std::wstring closeBracket;
    double x = 0.0;
    double y = 0.0;
    std::string fontResourceName; // page text: resource name of the tag's font
    std::string fontName;         // page text: the font's name
    bool fontCoversBasicSet = true;
};

// Marks every result found in a link, annotated or written as page text.
class CHyperlinkResult : public CPdfSearchResult {
public:
    ~CHyperlinkResult() override;

protected:
    CHyperlinkResult() = default;
    CHyperlinkResult(const CHyperlinkResult&) = default;
};

// A tag in the target of a link annotation.
class CAnnotatedHyperlink : public CHyperlinkResult {
public:
    CAnnotatedHyperlink() = default;
    CAnnotatedHyperlink(const CAnnotatedHyperlink&) = default;
    ~CAnnotatedHyperlink() override;

    std::vector<int> annotationObjects; // object numbers of the annotations
};

// A tag in a web or mail address written as page text.
class CPlainTextHyperlink : public CHyperlinkResult {
public:
    CPlainTextHyperlink() = default;
    CPlainTextHyperlink(const CPlainTextHyperlink&) = default;
    ~CPlainTextHyperlink() override;
};

// The caller's list of results; the searches append to it.
using CPdfSearchResults = std::vector<std::unique_ptr<CPdfSearchResult>>;
