// Tags in the visible text of one page.
#include "pdf/search/TaggedText.h"

#include "pdf/content/PdfContentStream.h"
#include "pdf/search/TagFinder.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The item of the page text whose own text holds `position` (the index into
// the stream's items), or items.size() for a space read between items.
// `starts` are the items' starts (GetItemTextStarts): items that read
// nothing share the start of the text after them, and come before it.
size_t ItemHolding(const std::vector<TextItem>& items, const std::vector<std::uint32_t>& starts,
                   size_t position)
{
    const auto after = std::upper_bound(starts.begin(), starts.end(), position);
    if (after == starts.begin())
        return items.size();
    const auto i = static_cast<size_t>(after - starts.begin()) - 1;
    if (!items[i].ReadsText() || position >= starts[i] + items[i].text.size())
        return items.size();
    return i;
}

} // namespace

void GetTaggedText(CPdfContentStream& stream, const CSharedWText& openBracket,
                   const CSharedWText& closeBracket, CResultTextPools& pools, CPdfSearchResults& results)
{
    stream.SortTextItems();
    const std::wstring& text = stream.GetNormalizedPageText();
    std::vector<std::wstring> tags;
    std::vector<int> positions;
    FindTags(text, openBracket, closeBracket, tags, positions);
    if (tags.empty())
        return;
    // Sorted: the items are in page-text order, and the starts with them.
    const std::vector<TextItem>& items = std::as_const(stream).GetTextItems();
    const std::vector<std::uint32_t>& starts = stream.GetItemTextStarts();

    for (size_t t = 0; t < tags.size(); ++t) {
        const auto pos = static_cast<size_t>(positions[t]);
        // A tag that begins or ends inside the several characters of one
        // glyph (a ligature) cannot be replaced without changing the text
        // around it: it is not taken for a tag.
        const size_t first = ItemHolding(items, starts, pos);
        const size_t end = pos + openBracket.size() + tags[t].size() + closeBracket.size();
        const size_t last = ItemHolding(items, starts, end - 1);
        if (first == items.size() || starts[first] != pos || last == items.size() ||
            starts[last] + items[last].text.size() != end)
            continue;
        const TextItem& item = items[first];
        auto result = std::make_unique<CPdfSearchResult>();
        result->locations.push_back(positions[t]);
        result->page = stream.GetPage();
        result->scope = ScopeTextStreams;
        result->text = pools.texts.Intern(tags[t]);
        result->openBracket = openBracket;
        result->closeBracket = closeBracket;
        result->fontResourceName = pools.names.Intern(item.FontResourceName());
        result->fontName = pools.names.Intern(item.FontName());
        if (item.font)
            result->fontCoversBasicSet = stream.FontCoversBasicSet(*item.font);
        const size_t inner = ItemHolding(items, starts, pos + openBracket.size());
        if (inner != items.size()) {
            result->x = items[inner].x;
            result->y = items[inner].y;
        }
        results.push_back(std::move(result));
    }
}
