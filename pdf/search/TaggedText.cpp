// Tags in the visible text of one page.
#include "pdf/search/TaggedText.h"

#include "pdf/content/PdfContentStream.h"
#include "pdf/search/TagFinder.h"

#include <algorithm>
#include <map>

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

    // The item behind each text position asked for: the positions come in
    // ascending order, so one walk over the items finds them all.
    std::vector<size_t> wanted;
    for (const int position : positions) {
        wanted.push_back(static_cast<size_t>(position));
        wanted.push_back(static_cast<size_t>(position) + openBracket.size());
    }
    std::sort(wanted.begin(), wanted.end());
    std::map<size_t, const TextItem*> itemAt;
    size_t next = 0;
    size_t textPosition = 0;
    stream.ForEachTextItem([&](const TextItem& item) {
        const size_t end = textPosition + item.text.size();
        for (; next < wanted.size() && wanted[next] < end; ++next)
            itemAt.emplace(wanted[next], &item);
        textPosition = end;
    });
    const auto found = [&itemAt](size_t position) -> const TextItem* {
        const auto at = itemAt.find(position);
        return at == itemAt.end() ? nullptr : at->second;
    };

    for (size_t t = 0; t < tags.size(); ++t) {
        const size_t pos = static_cast<size_t>(positions[t]);
        auto result = std::make_unique<CPdfSearchResult>();
        result->locations.push_back(positions[t]);
        result->page = stream.GetPage();
        result->scope = ScopeTextStreams;
        result->text = tags[t];
        result->openBracket = openBracket;
        result->closeBracket = closeBracket;
        if (const TextItem* first = found(pos)) {
            result->fontResourceName = first->FontResourceName();
            result->fontName = first->FontName();
            if (first->font)
                result->fontCoversBasicSet = stream.FontCoversBasicSet(*first->font);
        }
        if (const TextItem* inner = found(pos + openBracket.size())) {
            result->x = inner->x;
            result->y = inner->y;
        }
        results.push_back(std::move(result));
    }
}
