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
    for (size_t i = 1; i < m_textItems.size() && sorted; ++i)
        sorted = !before(keyOf(i), keyOf(i - 1));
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
    ItemsMayChange();
    m_sortCurrent = true;
    const std::vector<size_t> order = ReadingOrder();
    if (order.empty())
        return;
    m_sortReordered = true;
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
// before it.
template <class ItemAt, class Map>
void CollectText(size_t count, ItemAt itemAt, const TextItemTextStore& store, std::wstring& text, Map map)
{
    // Room for a unit and the odd space per item; longer texts make more.
    text.resize(count + count / 4 + 16);
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) {
        const TextItem& item = itemAt(i);
        if (!item.ReadsText())
            continue;
        const std::u16string_view units = store.Units(item.text);
        if (length + units.size() + 1 > text.size())
            text.resize(2 * (length + units.size() + 1));
        wchar_t* out = text.data();
        if (CPdfContentStream::ReadsSpaceBefore(item, length > 0))
            out[length++] = L' ';
        for (const char16_t unit : units)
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
            m_normalizedText, NormalizeTagChar);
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
    const auto itemAt = [this, &order](size_t i) -> const TextItem& {
        return m_textItems[order.empty() ? i : order[i]];
    };
    std::wstring sortedText;
    if (!order.empty())
        CollectText(m_textItems.size(), itemAt, m_itemTexts, sortedText, NormalizeTagChar);
    const std::wstring& text = order.empty() ? GetNormalizedPageText() : sortedText;
    // The words first, then one walk over the items for where each begins.
    size_t at = 0;
    while (at < text.size()) {
        const size_t begin = text.find_first_not_of(L' ', at);
        if (begin == std::wstring::npos)
            break;
        size_t end = text.find(L' ', begin);
        if (end == std::wstring::npos)
            end = text.size();
        at = end;
        size_t first = begin;
        size_t last = end;
        while (first < last && IsLeadingPunctuation(text[first]))
            ++first;
        while (last > first && IsTrailingPunctuation(text[last - 1]))
            --last;
        const std::wstring_view word(text.data() + first, last - first);
        if (word.empty() || !CouldBeAddress(word))
            continue;
        words.push_back(TextWord{std::wstring(word), static_cast<int>(first), 0, 0});
    }
    if (words.empty())
        return;
    size_t next = 0;
    size_t position = 0;
    for (size_t i = 0; i < m_textItems.size() && next < words.size(); ++i) {
        const TextItem& item = itemAt(i);
        if (ReadsSpaceBefore(item, position > 0))
            ++position;
        position += item.ReadsText() ? item.text.size() : 0;
        for (; next < words.size() && static_cast<size_t>(words[next].position) < position; ++next) {
            words[next].x = static_cast<int>(item.x);
            words[next].y = static_cast<int>(item.y);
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
        order->textStarts.reserve(count);
        std::uint32_t* index = order->items.data();
        wchar_t* chars = order->chars.data();
        const TextItem* items = m_textItems.data();
        size_t position = 0;
        for (size_t i = 0; i < count; ++i) {
            const TextItem& item = items[i];
            index[i] = static_cast<std::uint32_t>(i);
            if (!item.ReadsText()) {
                chars[i] = TextEditOrder::kRemoved;
                continue;
            }
            if (ReadsSpaceBefore(item, position > 0))
                ++position;
            order->textStarts.push_back(
                {static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(i)});
            position += item.text.size();
            chars[i] = NormalizeTagChar(m_itemTexts.Units(item.text)[0]);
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
