#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPdfContentStream;
class CPdfDocument;
class CPdfFont;
class IFallbackGlyphs;
class IPdfWarningSink;

// Where a replacement went: the box of the new text (x1, y1, x2, y2) and of
// the old text (oldX1 ...). Both start at the old text's first character
// and reach up to its top; all zero when nothing was replaced.
struct ReplacementRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double oldX1 = 0, oldY1 = 0, oldX2 = 0, oldY2 = 0;

    bool IsEmpty() const { return x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0; }
};

// The codes a page's simple fonts give for the characters of new text, and
// whether they can draw them: a page's tags ask for the same letters in the
// same fonts again and again. Keep one no longer than the page's content
// stream, which keeps its fonts alive.
class ReplacementCodes {
public:
    // The usable code for c in the font (0 for none) and its width, as the
    // font's own lookup would give them.
    std::uint32_t CodeFor(CPdfFont& font, wchar_t c, double& width);

private:
    struct Entry {
        CPdfFont* font;
        wchar_t c;
        std::uint32_t found; // the font's code for c, usable or not
        bool usable;
    };
    static std::uint32_t Answer(CPdfFont& font, const Entry& entry, double& width);
    std::vector<Entry> m_entries;
};

// Replaces an occurrence of oldText in the page text: its items are emptied
// and items with the new text's codes in the old text's font are put in
// their place. The occurrence is the one whose text began at `location` of
// the page text a search saw (as its result says), else the first one; an
// occurrence at `location` that an earlier replacement removed is not
// looked for elsewhere. Characters the font has no code for are left out,
// each one told to `warnings` when given.
//
// With `font` (a simple font: the one the user picked for the tags) the new
// text is drawn in that font instead, from where the old text began and at
// its size: the new items are marked, and when the string is written the
// font is switched around them (ApplyTextChanges).
//
// With `fallback`, a character that font cannot draw is drawn in the
// fallback's composite font instead, switched to in the same way; one the
// fallback cannot draw either is left out.
//
// With `codes`, the codes found for the characters of simple fonts are
// remembered there for the next replacements on the page.
ReplacementRect ReplaceText(CPdfContentStream& stream, const std::wstring& oldText,
                            const std::wstring& newText, IPdfWarningSink* warnings = nullptr,
                            int location = -1, CPdfFont* font = nullptr, IFallbackGlyphs* fallback = nullptr,
                            ReplacementCodes* codes = nullptr);

// Stretches the rectangles and lines drawn just under replaced text by the
// change in width.
void AdjustUnderlines(CPdfContentStream& stream, const ReplacementRect& rect);

// Moves the edge of the page's link rectangles that border the replaced
// text to the new text's end (or top).
void AdjustLinkRectangles(CPdfDocument& document, int page, const ReplacementRect& rect);
