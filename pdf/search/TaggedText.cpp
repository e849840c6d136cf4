// Tags in the visible text of one page.
#include "pdf/search/TaggedText.h"

#include "pdf/search/PdfContentStream.h"
#include "pdf/search/TagFinder.h"

#include <map>

void GetTaggedText(CPdfContentStream& stream, const std::wstring& openBracket,
                   const std::wstring& closeBracket, CPdfSearchResults& results)
{
    stream.SortTextItems();
    const std::wstring text = NormalizeTagText(stream.GetPageText());
    std::vector<std::wstring> tags;
    std::vector<int> positions;
    FindTags(text, openBracket, closeBracket, tags, positions);
    if (tags.empty())
        return;

    // The item behind each character of the page text.
    const std::vector<TextItem>& items = stream.GetTextItems();
    std::vector<const TextItem*> itemAt;
    itemAt.reserve(text.size());
    for (const TextItem& item : items) {
        for (size_t i = 0; i < item.text.size(); ++i)
            itemAt.push_back(&item);
    }

    std::map<CPdfFont*, bool> coverage; // the test asks the font 82 times
    for (size_t t = 0; t < tags.size(); ++t) {
        const size_t pos = static_cast<size_t>(positions[t]);
        auto result = std::make_unique<CPdfSearchResult>();
        result->locations.push_back(positions[t]);
        result->page = stream.GetPage();
        result->scope = ScopeTextStreams;
        result->text = tags[t];
        result->openBracket = openBracket;
        result->closeBracket = closeBracket;
        if (pos < itemAt.size()) {
            const TextItem& first = *itemAt[pos];
            result->fontResourceName = first.fontResourceName;
            result->fontName = first.fontName;
            if (first.font) {
                auto known = coverage.find(first.font);
                if (known == coverage.end())
                    known =
                        coverage.emplace(first.font, CPdfContentStream::CoversBasicSet(*first.font)).first;
                result->fontCoversBasicSet = known->second;
            }
        }
        const size_t inner = pos + openBracket.size();
        if (inner < itemAt.size()) {
            result->x = itemAt[inner]->x;
            result->y = itemAt[inner]->y;
        }
        results.push_back(std::move(result));
    }
}
