// Replacing text in a page's text items.
#include "pdf/search/TextReplacement.h"

#include "pdf/base/PdfWarning.h"
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/search/TagFinder.h"

#include <cwchar>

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
                            const std::wstring& newText, IPdfWarningSink* warnings)
{
    ReplacementRect rect;
    if (oldText.empty())
        return rect;
    // The first run of items that still show a character (removed ones are
    // skipped) and spell oldText. A book's page is searched once per tag on
    // it, so the scan walks the compact characters of the edit order.
    TextEditOrder& order = stream.GetEditOrder();
    const std::vector<wchar_t>& chars = order.chars;
    const size_t length = oldText.size();
    std::vector<size_t> match; // positions in the edit order
    match.reserve(length);
    const wchar_t* const begin = chars.data();
    const wchar_t* const end = begin + chars.size();
    for (const wchar_t* at = begin; at < end && match.size() < length; ++at) {
        // Removed items never equal a character of the text.
        at = std::wmemchr(at, oldText[0], static_cast<size_t>(end - at));
        if (!at)
            break;
        match.assign(1, static_cast<size_t>(at - begin));
        for (size_t k = match.front() + 1; k < chars.size() && match.size() < length; ++k) {
            if (chars[k] == TextEditOrder::kRemoved)
                continue;
            if (chars[k] != oldText[match.size()])
                break;
            match.push_back(k);
        }
    }
    if (match.size() < length)
        return rect;

    // The items are reached through the stream's list without reading it
    // through GetTextItems, which would put the edit order in place.
    std::vector<TextItem>& items = stream.GetTextItemsInEdit();
    const TextItem first = items[order.items[match.front()]];
    rect.x1 = rect.oldX1 = first.x;
    rect.y1 = rect.oldY1 = first.y;
    rect.y2 = rect.oldY2 = first.y2;

    std::vector<std::uint32_t> addedItems;
    std::vector<wchar_t> addedChars;
    double newWidth = 0.0;
    for (const wchar_t c : newText) {
        double width = 0.0;
        const std::uint32_t code = first.font ? CodeFor(*first.font, c, width) : 0;
        if (code == 0) {
            // The font cannot show it.
            if (warnings)
                warnings->Warn({"Character left out of a replacement: the font cannot show it",
                                PdfLocation::Page(stream.GetPage())});
            continue;
        }
        TextItem item;
        item.text.assign(1, static_cast<wchar_t>(code));
        item.composite = first.composite;
        item.showIndex = first.showIndex;
        item.font = first.font;
        item.modified = true;
        addedItems.push_back(static_cast<std::uint32_t>(items.size()));
        addedChars.push_back(NormalizeTagChar(item.text[0]));
        items.push_back(std::move(item));
        newWidth += width * first.fontHeight;
    }

    double oldWidth = 0.0;
    for (const size_t m : match) {
        TextItem& item = items[order.items[m]];
        oldWidth += item.x2 - item.x;
        item.text.clear();
        item.modified = true;
        order.chars[m] = TextEditOrder::kRemoved;
    }
    const auto at = static_cast<std::ptrdiff_t>(match.back());
    order.items.insert(order.items.begin() + at, addedItems.begin(), addedItems.end());
    order.chars.insert(order.chars.begin() + at, addedChars.begin(), addedChars.end());
    stream.MarkTextChanged();

    rect.x2 = rect.x1 + newWidth;
    rect.oldX2 = rect.oldX1 + oldWidth;
    return rect;
}
