#pragma once

#include "pdf/search/PdfSearchResult.h"

#include <memory>
#include <string>

class CPdfDocument;

// Sets the tags of a document in a TrueType font the user picked.
//
// The font enters the document once, embedded as a subset holding the
// glyphs of every Windows-1252 code it can draw, its names and widths taken
// from the AFM metrics that ConvertTrueType wrote. Each page that shows a
// replaced tag gets the font under a resource name of its own, and its
// content switches to that font around the tag's strings only: every other
// character of the page is drawn in its own font as before. Text after a
// tag in the same run of text follows the tag's new width.
//
// Occurrences are collected first and applied together by Finish, so a
// replacement that fails or is cancelled leaves the page content as it was.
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

    // Adds the font, then switches every occurrence taken, page by page,
    // reporting progress through the document. False when the user
    // cancelled: the page content is then unchanged.
    bool Finish();

    // How many occurrences Finish set in the new font.
    int GetReplacedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
