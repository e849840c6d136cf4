// Tags in the visible text of one page.
#include "pdf/search/TaggedText.h"

#include "pdf/content/PdfContentStream.h"
#include "pdf/search/TagFinder.h"

#include <algorithm>
#include <map>

namespace {

// What the walk over the items finds at a text position: the item whose
// text holds it, and whether an item's text begins or ends right there.
struct PositionOnPage {
    const TextItem* item = nullptr;
    bool itemStarts = false;
    bool itemEnds = false;
};

} // namespace

void GetTaggedText(CPdfContentStream& stream, const std::wstring& openBracket,
                   const std::wstring& closeBracket, CPdfSearchResults& results)
{
    stream.SortTextItems();
    const std::wstring& text = stream.GetNormalizedPageText();
    std::vector<std::wstring> tags;
    std::vector<int> positions;
    FindTags(text, openBracket, closeBracket, tags, positions);
    if (tags.empty())
        return;

    // The positions asked about: each tag's start, its name's start and its
    // end. They come in ascending order, so one walk over the items finds
    // them all.
    std::vector<size_t> wanted;
    for (size_t t = 0; t < tags.size(); ++t) {
        const auto position = static_cast<size_t>(positions[t]);
        wanted.push_back(position);
        wanted.push_back(position + openBracket.size());
        wanted.push_back(position + openBracket.size() + tags[t].size() + closeBracket.size());
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::map<size_t, PositionOnPage> found;
    size_t next = 0;
    stream.ForEachItemWithPosition([&](const TextItem& item, size_t start) {
        if (!item.ReadsText())
            return;
        const size_t end = start + item.text.size();
        for (; next < wanted.size() && wanted[next] <= end; ++next) {
            if (wanted[next] < start)
                continue; // a space the page text reads between items
            PositionOnPage& at = found[wanted[next]];
            at.itemEnds = at.itemEnds || wanted[next] == end;
            if (wanted[next] < end) {
                at.item = &item;
                at.itemStarts = wanted[next] == start;
            }
        }
        // The end of this item may also be asked for as the start of the next.
        if (next > 0 && wanted[next - 1] == end)
            --next;
    });
    const auto at = [&found](size_t position) -> PositionOnPage {
        const auto known = found.find(position);
        return known == found.end() ? PositionOnPage() : known->second;
    };

    for (size_t t = 0; t < tags.size(); ++t) {
        const auto pos = static_cast<size_t>(positions[t]);
        // A tag that begins or ends inside the several characters of one
        // glyph (a ligature) cannot be replaced without changing the text
        // around it: it is not taken for a tag.
        const PositionOnPage first = at(pos);
        const size_t end = pos + openBracket.size() + tags[t].size() + closeBracket.size();
        if (!first.itemStarts || !at(end).itemEnds)
            continue;
        auto result = std::make_unique<CPdfSearchResult>();
        result->locations.push_back(positions[t]);
        result->page = stream.GetPage();
        result->scope = ScopeTextStreams;
        result->text = tags[t];
        result->openBracket = openBracket;
        result->closeBracket = closeBracket;
        result->fontResourceName = first.item->FontResourceName();
        result->fontName = first.item->FontName();
        if (first.item->font)
            result->fontCoversBasicSet = stream.FontCoversBasicSet(*first.item->font);
        if (const TextItem* inner = at(pos + openBracket.size()).item) {
            result->x = inner->x;
            result->y = inner->y;
        }
        results.push_back(std::move(result));
    }
}
