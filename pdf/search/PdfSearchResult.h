#pragma once

#include "pdf/base/InlineInts.h"
#include "pdf/base/SharedText.h"
#include "pdf/search/PdfSearchRequest.h"

#include <memory>
#include <vector>

// Where a tag occurs and how it was written: what a search result and the
// request made from it share. Not polymorphic, so that a request, one per
// tag of a book, carries no more than it needs; the texts are shared among
// the results of a search (a book repeats a few tags thousands of times).
struct CPdfTagPlace {
    CSharedWText text; // the tag without its delimiters
    CSharedWText openBracket;
    CSharedWText closeBracket;
    // Identifies the occurrence: a page-text position, or an annotation's
    // object number followed by the tag's position in its target.
    CInlineInts locations;
    int page = 0;
    SearchScope scope = ScopeAll;
    bool fontCoversBasicSet = true;
};

// One occurrence of a tag. The class tells where it was found: this class
// itself for page text, the hyperlink classes below for link targets and
// plain-text addresses.
class CPdfSearchResult : public CPdfTagPlace {
public:
    CPdfSearchResult() = default;
    CPdfSearchResult(const CPdfSearchResult&) = default;
    CPdfSearchResult& operator=(const CPdfSearchResult&) = default;
    virtual ~CPdfSearchResult();

    // Where the tag's text starts on the page (a link: its rectangle's
    // corner); for the front ends, a replacement does not need it.
    double x = 0.0;
    double y = 0.0;
    CSharedText fontResourceName; // page text: resource name of the tag's font
    CSharedText fontName;         // page text: the font's name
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

    CInlineInts annotationObjects; // object numbers of the annotations
};

// A tag in a web or mail address written as page text.
class CPlainTextHyperlink : public CHyperlinkResult {
public:
    CPlainTextHyperlink() = default;
    CPlainTextHyperlink(const CPlainTextHyperlink&) = default;
    ~CPlainTextHyperlink() override;
};

// The texts the results of one search share: one copy of each distinct tag
// text, and of each font's resource name and name.
struct CResultTextPools {
    CSharedWTextPool texts;
    CSharedTextPool names;
};

// The caller's list of results; the searches append to it.
using CPdfSearchResults = std::vector<std::unique_ptr<CPdfSearchResult>>;
