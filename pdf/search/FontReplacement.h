#pragma once

#include "pdf/search/PdfSearchResult.h"

#include <memory>
#include <string>

class CPdfDocument;

// Sets the tags of a document in a TrueType font the user picked.
//
// The font enters the document once, embedded as a subset holding the
// glyphs of every Windows-1252 code it can draw, its names and widths taken
// from the AFM metrics that ConvertTrueType wrote. Each page that shows one
// of the tags gets the font under a resource name of its own, and the
// page contents learn which occurrences it is for: the replacement of such
// a tag draws its value in the new font, switching to it around the value
// only (ReplaceText), so every other character of the page keeps its font.
// The page content itself does not change until then: the tags stay where
// a search found them.
//
// Occurrences are collected first and applied together by Finish; one that
// fails or is cancelled takes back what it did (the font objects stay,
// unused).
class CPdfFontReplacement {
public:
    // Reads the metrics and the font program. Raises PdfExcpt when either
    // cannot be used; the document is not touched.
    CPdfFontReplacement(CPdfDocument& document, const std::string& trueTypePath,
                        const std::string& metricsPath);
    ~CPdfFontReplacement();
    CPdfFontReplacement(const CPdfFontReplacement&) = delete;
    CPdfFontReplacement& operator=(const CPdfFontReplacement&) = delete;

    // Takes the page-text occurrence a search result names; results of link
    // targets and addresses are passed over.
    void ReplaceFont(const CPdfSearchResult& result);

    // Adds the font and gives it to every occurrence taken, page by page,
    // reporting progress through the document. False when the user
    // cancelled.
    bool Finish();

    // How many occurrences Finish gave the new font.
    int GetReplacedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
