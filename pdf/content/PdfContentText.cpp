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

void CPdfContentStream::SortTextItems()
{
    // Rotation 0: top of the page first, then left to right. Rotation 90:
    // by y, then x, except upright text on the turned page, which keeps the
    // order it reads in on the unturned page. Other rotations keep the
    // content order.
    ApplyEditOrder();
    m_textSorted = true;
    // Sorting again what was sorted and not changed since gives the same.
    if (m_sortCurrent)
        return;
    ItemsMayChange();
    m_sortCurrent = true;
    if (m_rotation != 0 && m_rotation != 90)
        return;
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
        return;
    m_sortReordered = true;
    std::vector<Key> keys;
    keys.reserve(m_textItems.size());
    for (size_t i = 0; i < m_textItems.size(); ++i)
        keys.push_back(keyOf(i));
    std::stable_sort(keys.begin(), keys.end(), before);
    // Apply the order in place, cycle by cycle: no second list of items.
    std::vector<bool> placed(keys.size(), false);
    for (size_t start = 0; start < keys.size(); ++start) {
        if (placed[start])
            continue;
        TextItem first = std::move(m_textItems[start]);
        size_t at = start;
        while (true) {
            placed[at] = true;
            const size_t from = keys[at].index;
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

// The text of the items in order, each unit passed through `map`.
template <class Map> void CollectText(const std::vector<TextItem>& items, std::wstring& text, Map map)
{
    text.resize(items.size()); // an item holds one unit at most
    wchar_t* out = text.data();
    size_t length = 0;
    for (const TextItem& item : items) {
        if (!item.text.empty())
            out[length++] = map(item.text[0]);
    }
    text.resize(length);
}

} // namespace

std::wstring CPdfContentStream::GetPageText() const
{
    std::wstring text;
    CollectText(GetTextItems(), text, [](wchar_t unit) { return unit; });
    return text;
}

const std::wstring& CPdfContentStream::GetNormalizedPageText() const
{
    if (!m_normalizedTextCurrent) {
        CollectText(GetTextItems(), m_normalizedText, NormalizeTagChar);
        m_normalizedTextCurrent = true;
    }
    return m_normalizedText;
}

void CPdfContentStream::GetWords(std::vector<TextWord>&) const {}

bool CPdfContentStream::CoversBasicSet(CPdfFont& font)
{
    for (const char c : kBasicSet) {
        if (ContentFontAccess::CodeForUnicode(font, static_cast<unsigned char>(c)) == 0)
            return false;
    }
    return true;
}
