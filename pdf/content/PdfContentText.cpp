// The page text of an interpreted content stream: reading order and the
// text itself.
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/TagCharacters.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A key component that orders even when the geometry went wild (NaN).
double OrderValue(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

// The characters that tags and typical replacement values are written with.
constexpr std::string_view kBasicSet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.:,;-_!\"'#+~*@$%&/[]1234567890";

} // namespace

std::vector<size_t> CPdfContentStream::ReadingOrder() const
{
    // Rotation 0: top of the page first, then left to right. Rotation 90:
    // by y, then x, except upright text on the turned page, which keeps the
    // order it reads in on the unturned page. Other rotations keep the
    // content order.
    if (m_rotation != 0 && m_rotation != 90)
        return {};
    const bool upright = m_rotation == 0;
    // Sorting small keys and moving every item once is much cheaper than
    // moving the items themselves around in the sort.
    struct Key {
        double line;
        double run;
        size_t index;
    };
    auto keyOf = [this, upright](size_t i) -> Key {
        const TextItem& item = m_textItems[i];
        if (item.runsAcrossRotation)
            return {OrderValue(item.lineOrder), OrderValue(item.runOrder), i};
        return {OrderValue(upright ? 10000 - item.y : item.y), OrderValue(item.x), i};
    };
    auto before = [](const Key& a, const Key& b) {
        return a.line != b.line ? a.line < b.line : a.run < b.run;
    };
    // Each search request sorts the page again, and most pages are in
    // reading order already: a stable sort would leave them as they are.
    bool sorted = true;
    if (!m_textItems.empty()) {
        Key last = keyOf(0);
        for (size_t i = 1; i < m_textItems.size() && sorted; ++i) {
            const Key key = keyOf(i);
            sorted = !before(key, last);
            last = key;
        }
    }
    if (sorted)
        return {};
    std::vector<Key> keys;
    keys.reserve(m_textItems.size());
    for (size_t i = 0; i < m_textItems.size(); ++i)
        keys.push_back(keyOf(i));
    std::stable_sort(keys.begin(), keys.end(), before);
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].index;
    return order;
}

void CPdfContentStream::SortTextItems()
{
    ApplyEditOrder();
    m_textSorted = true;
    // Sorting again what was sorted and not changed since gives the same.
    if (m_sortCurrent)
        return;
    m_sortCurrent = true;
    const std::vector<size_t> order = ReadingOrder();
    if (order.empty())
        return; // nothing moves: the page text read already stays
    m_normalizedTextCurrent = false;
    m_sortReordered = true;
    m_itemsInShowOrder = false;
    // Apply the order in place, cycle by cycle: no second list of items.
    std::vector<bool> placed(order.size(), false);
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        TextItem first = std::move(m_textItems[start]);
        size_t at = start;
        while (true) {
            placed[at] = true;
            const size_t from = order[at];
            if (from == start) {
                m_textItems[at] = std::move(first);
                break;
            }
            m_textItems[at] = std::move(m_textItems[from]);
            at = from;
        }
    }
}

namespace {

// The text of `count` items (itemAt(i) gives the i-th in reading order),
// each unit passed through `map`, with a space where an item reads one
// before it; with `starts`, where each item's own text begins in it.
template <class ItemAt, class Map>
void CollectText(size_t count, ItemAt itemAt, const TextItemTextStore& store, std::wstring& text, Map map,
                 std::vector<std::uint32_t>* starts = nullptr)
{
    // Room for a unit per item and the odd space; more is made when a page
    // holds longer texts (clearing room costs as much as filling it).
    const size_t most = TextItemText::kInPlace + 1;
    text.resize(count + count / 8 + most);
    if (starts)
        starts->resize(count);
    std::uint32_t* start = starts ? starts->data() : nullptr;
    wchar_t* out = text.data();
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) {
        const TextItem& item = itemAt(i);
        const TextItemText& own = item.text;
        // Nearly every item: one character held in place, no space before.
        if (own.size() == 1 && !own.IsStoredAside() && !item.spaceBefore && !item.hiddenSpace) {
            if (length + 1 > text.size()) {
                text.resize(2 * text.size() + most);
                out = text.data();
            }
            if (start)
                start[i] = static_cast<std::uint32_t>(length);
            out[length++] = map(own.FirstInPlace());
            continue;
        }
        if (!item.ReadsText()) {
            if (start)
                start[i] = static_cast<std::uint32_t>(length);
            continue;
        }
        if (length + (own.IsStoredAside() ? own.size() + 1 : most) > text.size()) {
            text.resize(2 * text.size() + own.size() + most);
            out = text.data();
        }
        if (item.spaceBefore && length > 0)
            out[length++] = L' ';
        if (start)
            start[i] = static_cast<std::uint32_t>(length);
        for (const char16_t unit : store.Units(own))
            out[length++] = map(static_cast<wchar_t>(unit));
    }
    text.resize(length);
}

// Whether a word of the page text could be a written-out address: the
// address search looks at nothing else, and a book has many words.
bool CouldBeAddress(std::wstring_view word)
{
    if (word.find_first_of(L"@:") != std::wstring_view::npos)
        return true;
    return word.size() >= 3 && (word[0] | 0x20) == L'w' && (word[1] | 0x20) == L'w' &&
           (word[2] | 0x20) == L'w';
}

// Punctuation around a word that is no part of it: "(www.example.com)." is
// the address www.example.com. Closing delimiters of tags ("}", "-") stay.
bool IsLeadingPunctuation(wchar_t c)
{
    return c == L'(' || c == L'<' || c == L'"' || c == L'\'' || c == 0x201C || c == 0x2018;
}

bool IsTrailingPunctuation(wchar_t c)
{
    return c == L'.' || c == L',' || c == L';' || c == L':' || c == L'!' || c == L'?' || c == L')' ||
           c == L'>' || c == L'"' || c == L'\'' || c == 0x201D || c == 0x2019;
}

} // namespace

std::wstring CPdfContentStream::GetPageText() const
{
    const std::vector<TextItem>& items = GetTextItems();
    std::wstring text;
    CollectText(
        items.size(), [&items](size_t i) -> const TextItem& { return items[i]; }, m_itemTexts, text,
        [](wchar_t unit) { return unit; });
    return text;
}

const std::wstring& CPdfContentStream::GetNormalizedPageText() const
{
    if (!m_normalizedTextCurrent) {
        const std::vector<TextItem>& items = GetTextItems();
        CollectText(
            items.size(), [&items](size_t i) -> const TextItem& { return items[i]; }, m_itemTexts,
            m_normalizedText, NormalizeTagChar, &m_itemTextStarts);
        m_normalizedTextCurrent = true;
    }
    return m_normalizedText;
}

void CPdfContentStream::GetWords(std::vector<TextWord>& words) const
{
    words.clear();
    // In reading order, whether or not the items were put in it yet: the
    // positions are those of the page text the search reads.
    ApplyEditOrder();
    const std::vector<size_t> order = m_sortCurrent ? std::vector<size_t>() : ReadingOrder();
    // Found in reading order already: sorting the items moves nothing.
    if (order.empty())
        m_sortCurrent = true;
    const auto itemAt = [this, &order](size_t i) -> const TextItem& {
        return m_textItems[order.empty() ? i : order[i]];
    };
    std::wstring sortedText;
    if (!order.empty())
        CollectText(m_textItems.size(), itemAt, m_itemTexts, sortedText, NormalizeTagChar);
    const std::wstring& text = order.empty() ? GetNormalizedPageText() : sortedText;
    // The words first, then one walk over the items for where each begins.
    // An address holds "@" or ":" or begins with "www": the words around
    // those are all that is looked at (a page has hundreds of words).
    std::vector<std::pair<size_t, size_t>> spans; // [begin, end) of each word around a hit
    const auto addWordAround = [&text, &spans](size_t at) {
        const size_t space = text.rfind(L' ', at);
        const size_t begin = space == std::wstring::npos ? 0 : space + 1;
        const size_t end = std::min(text.find(L' ', at), text.size());
        spans.emplace_back(begin, end);
        return end;
    };
    for (const std::wstring_view hit : {std::wstring_view(L"@"), std::wstring_view(L":"),
                                        std::wstring_view(L"www"), std::wstring_view(L"WWW")}) {
        for (size_t at = text.find(hit); at != std::wstring::npos; at = text.find(hit, at))
            at = addWordAround(at);
    }
    std::sort(spans.begin(), spans.end());
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    for (const auto& [begin, end] : spans) {
        size_t first = begin;
        size_t last = end;
        while (first < last && IsLeadingPunctuation(text[first]))
            ++first;
        while (last > first && IsTrailingPunctuation(text[last - 1]))
            --last;
        const std::wstring_view word(text.data() + first, last - first);
        if (!word.empty() && CouldBeAddress(word))
            words.push_back(TextWord{std::wstring(word), static_cast<int>(first), 0, 0, {}});
    }
    if (words.empty())
        return;
    // Where each word begins on the page, and the places inside it that
    // lie between the characters of one glyph.
    size_t next = 0;  // the first word not placed yet
    size_t inner = 0; // the first word that may still hold the item's characters
    size_t position = 0;
    for (size_t i = 0; i < m_textItems.size() && inner < words.size(); ++i) {
        const TextItem& item = itemAt(i);
        if (ReadsSpaceBefore(item, position > 0))
            ++position;
        const size_t start = position;
        position += item.ReadsText() ? item.text.size() : 0;
        for (; next < words.size() && static_cast<size_t>(words[next].position) < position; ++next) {
            words[next].x = static_cast<int>(item.x);
            words[next].y = static_cast<int>(item.y);
        }
        while (inner < words.size() && words[inner].position + words[inner].text.size() <= start)
            ++inner;
        for (size_t at = start + 1; at < position; ++at) {
            for (size_t w = inner; w < words.size() && static_cast<size_t>(words[w].position) < at; ++w) {
                if (at < words[w].position + words[w].text.size())
                    words[w].insideGlyphs.push_back(
                        static_cast<int>(at - static_cast<size_t>(words[w].position)));
            }
        }
    }
}

TextEditOrder& CPdfContentStream::GetEditOrder()
{
    ItemsMayChange();
    if (!m_editOrder) {
        auto order = std::make_unique<TextEditOrder>();
        const size_t count = m_textItems.size();
        order->items.resize(count);
        order->chars.resize(count);
        order->textStarts.resize(count);
        std::uint32_t* index = order->items.data();
        wchar_t* chars = order->chars.data();
        std::uint32_t* starts = order->textStarts.data();
        const TextItem* items = m_textItems.data();
        std::uint32_t position = 0;
        for (size_t i = 0; i < count; ++i) {
            const TextItem& item = items[i];
            index[i] = static_cast<std::uint32_t>(i);
            if (!item.ReadsText()) {
                starts[i] = 2 * position;
                chars[i] = TextEditOrder::kRemoved;
                continue;
            }
            position += item.spaceBefore && position > 0;
            starts[i] = 2 * position + 1;
            position += static_cast<std::uint32_t>(item.text.size());
            const wchar_t first =
                item.text.IsStoredAside() ? m_itemTexts.Units(item.text)[0] : item.text.FirstInPlace();
            chars[i] = NormalizeTagChar(first);
        }
        m_editOrder = std::move(order);
    }
    return *m_editOrder;
}
bool CPdfContentStream::CoversBasicSet(CPdfFont& font)
{
    for (const char c : kBasicSet) {
        if (ContentFontAccess::CodeForUnicode(font, static_cast<unsigned char>(c)) == 0)
            return false;
    }
    return true;
}
