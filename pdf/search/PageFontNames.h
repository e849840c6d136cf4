#pragma once

#include <string>

class CPdfDictionary;
class CPdfDocument;
class CPdfIndirectRef;

// A page's name for a font the replacement adds: the page gets resources of
// its own first (MakeOwnResources), then the first name TS1, TS2 ... that
// its font dictionary does not use, or the one that already names the font.
struct PageFontName {
    std::string name;
    // The font dictionary the name was added to; null when it was there.
    CPdfDictionary* addedTo = nullptr;
};
// Throws PdfExcpt (with `context`) when every name is taken.
PageFontName NameFontOnPage(CPdfDocument& document, CPdfDictionary& page, const CPdfIndirectRef& font,
                            const char* context);
