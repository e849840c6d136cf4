// Replacing text in a page's text items.
#include "pdf/search/TextReplacement.h"

#include "pdf/fonts/PdfFont.h"
#include "pdf/search/ContentFontAccess.h"
#include "pdf/search/PdfContentStream.h"
#include "pdf/search/TagFinder.h"

namespace {

// The code that shows c in the font, 0 when there is none. The font's map
// also holds its base encoding, so a subset font answers for characters it
// has no glyph for; there such a code lies outside the width table (no
// advance) and would draw .notdef, so it counts as no code.
std::uint32_t CodeFor(CPdfFont& font, wchar_t c, double& width)
{
    const std::uint32_t code = ContentFontAccess::CodeForUnicode(font, static_cast<std::uint32_t>(c));
    if (code == 0)
        return 0;
    width = ContentFontAccess::Decode(font, code).width;
    const bool embedded = font.GetEmbeddedFontFile().GetNumber() != -1;
    if (embedded && !font.IsCIDFont() && width == 0)
        return 0;
    return code;
}

} // namespace

ReplacementRect ReplaceText(CPdfContentStream& stream, const std::wstring& oldText,
                            const std::wstring& newText)
{
    ReplacementRect rect;
    if (oldText.empty())
        return rect;
    std::vector<TextItem>& items = stream.GetTextItems();
    // The first run of items that still show a character (removed ones are
    // skipped) and spell oldText. A book's page is searched once per tag on
    // it, so the scan walks the items directly and keeps only the match.
    const size_t length = oldText.size();
    std::vector<size_t> match; // indexes of the matching items
    match.reserve(length);
    for (size_t i = 0; i < items.size() && match.size() < length; ++i) {
        if (items[i].text.empty() || NormalizeTagChar(items[i].text[0]) != oldText[0])
            continue;
        match.assign(1, i);
        for (size_t k = i + 1; k < items.size() && match.size() < length; ++k) {
            if (items[k].text.empty())
                continue;
            if (NormalizeTagChar(items[k].text[0]) != oldText[match.size()])
                break;
            match.push_back(k);
        }
    }
    if (match.size() < length)
        return rect;

    const TextItem first = items[match.front()];
    rect.x1 = rect.oldX1 = first.x;
    rect.y1 = rect.oldY1 = first.y;
    rect.y2 = rect.oldY2 = first.y2;

    std::vector<TextItem> added;
    double newWidth = 0.0;
    for (const wchar_t c : newText) {
        double width = 0.0;
        const std::uint32_t code = first.font ? CodeFor(*first.font, c, width) : 0;
        if (code == 0)
            continue; // the font cannot show it
        TextItem item;
        item.text.assign(1, static_cast<wchar_t>(code));
        item.composite = first.composite;
        item.showIndex = first.showIndex;
        item.font = first.font;
        item.modified = true;
        added.push_back(std::move(item));
        newWidth += width * first.fontHeight;
    }

    double oldWidth = 0.0;
    for (const size_t m : match) {
        TextItem& item = items[m];
        oldWidth += item.x2 - item.x;
        item.text.clear();
        item.modified = true;
    }
    // Grow by a little at a time: every tag on the page adds a few items,
    // and doubling the list would double the page's memory for them.
    if (items.size() + added.size() > items.capacity())
        items.reserve(items.size() + added.size() + items.size() / 16);
    const size_t last = match.back();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(last), added.begin(), added.end());

    rect.x2 = rect.x1 + newWidth;
    rect.oldX2 = rect.oldX1 + oldWidth;
    return rect;
}
