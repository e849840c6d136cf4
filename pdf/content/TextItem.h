#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CPdfFont;

// The text of one item: the UTF-16 units its code stands for (possibly the
// single value 0). Most codes stand for one character and ligature glyphs
// for two or three, held in place so that items need no memory of their
// own; a longer text lives in the page's TextItemTextStore and the item
// holds where.
// Eight bytes, aligned so that copying one is a single move.
class alignas(8) TextItemText {
public:
    static constexpr std::size_t kInPlace = 3;
    // Longer texts are cut here: a code maps to at most 8 values, each at
    // most two units, and a spelled-out ligature is three letters.
    static constexpr std::size_t kMaxLength = 255;

    bool empty() const { return m_length == 0; }
    std::size_t size() const { return m_length; }
    bool IsStoredAside() const { return m_aside; }
    // The first unit, for texts held in place (0 when empty).
    wchar_t FirstInPlace() const { return m_length ? m_units[0] : 0; }

    // One unit held in place.
    static TextItemText Single(wchar_t unit)
    {
        TextItemText text;
        text.m_length = 1;
        text.m_units[0] = static_cast<char16_t>(unit);
        return text;
    }
    // Up to kInPlace units held in place (more are cut).
    static TextItemText InPlace(const char16_t* units, std::size_t count)
    {
        TextItemText text;
        text.m_length = static_cast<std::uint8_t>(count < kInPlace ? count : kInPlace);
        for (std::size_t i = 0; i < text.m_length; ++i)
            text.m_units[i] = units[i];
        return text;
    }
    void clear() { *this = TextItemText(); }

private:
    friend class TextItemTextStore;

    std::uint8_t m_length = 0;
    bool m_aside = false;
    // In place: the units. Aside: the offset into the store, low half first.
    char16_t m_units[kInPlace] = {};
};

// The texts of a page's items that do not fit in place, one buffer for the
// page (rare: a code that stands for four or more units).
class TextItemTextStore {
public:
    // A text of `units` (cut at kMaxLength), in place when it fits.
    TextItemText Make(const char16_t* units, std::size_t count)
    {
        // Offsets are 32 bits: a store that could not take the text gets
        // what fits in place (no page holds that much text).
        if (count <= TextItemText::kInPlace || m_units.size() > 0xFFFFFFFFu - TextItemText::kMaxLength)
            return TextItemText::InPlace(units, count);
        if (count > TextItemText::kMaxLength)
            count = TextItemText::kMaxLength;
        TextItemText text;
        text.m_length = static_cast<std::uint8_t>(count);
        const auto offset = static_cast<std::uint32_t>(m_units.size());
        m_units.append(units, count);
        text.m_aside = true;
        text.m_units[0] = static_cast<char16_t>(offset & 0xFFFF);
        text.m_units[1] = static_cast<char16_t>(offset >> 16);
        return text;
    }
    // The units of `text`. For a text held in place the view points into
    // `text` itself, so it is valid only as long as that object stays put.
    std::u16string_view Units(const TextItemText& text) const
    {
        if (!text.m_aside)
            return {text.m_units, text.m_length};
        const std::size_t offset =
            static_cast<std::size_t>(text.m_units[0]) | (static_cast<std::size_t>(text.m_units[1]) << 16);
        return std::u16string_view(m_units).substr(offset, text.m_length);
    }
    void clear() { m_units.clear(); }
    // Room for `units` more units, so that making texts of that many in
    // all allocates nothing (and cannot throw).
    void Reserve(std::size_t units)
    {
        if (m_units.capacity() - m_units.size() < units)
            m_units.reserve(std::max(m_units.size() + units, 2 * m_units.capacity()));
    }
    std::size_t Bytes() const { return m_units.capacity() * sizeof(char16_t); }

private:
    std::u16string m_units;
};

// One shown character code of a page: its Unicode text, its box on the page
// and the string it came from, so the string can be rebuilt after an edit.
//
// A large book's page has thousands of items, made anew each time the page
// is read: the members are packed together, nothing in an item owns memory,
// and the font's names are asked of the font (it lives as long as the
// page's items), not stored.
struct TextItem {
    double x = 0.0; // start of the character on the page
    double y = 0.0;
    double x2 = 0.0; // x plus the advance
    double fontHeight = 12.0;
    // Upright text on a page turned by /Rotate 90 runs along y of the turned
    // page, where x and y above do not follow it; such items are put in
    // reading order by lineOrder and runOrder instead (line first, then
    // along the line).
    double lineOrder = 0.0;
    double runOrder = 0.0;
    CPdfFont* font = nullptr; // not owned
    int page = 0;
    int showIndex = 0; // which shown string of the page the code came from
    // The text the font gives for the code (compatibility ligatures spelled
    // out as their letters), or the characters a replacement wrote; empty
    // once a replacement has removed the character.
    TextItemText text;
    std::uint16_t code = 0; // the code as shown, or as a replacement writes it
    // A replacement's glyph from another font that takes less room than it
    // draws (or more): by how many thousandths of the size, split as moves
    // before and after it so that the glyph sits centred in its room.
    std::int16_t trimThousandths = 0;
    bool modified : 1 = false;  // created or emptied by a replacement
    bool composite : 1 = false; // the font is a composite (CID) font
    bool runsAcrossRotation : 1 = false;
    // The producer left a gap before this character instead of a space (a
    // TJ number, a move along the line, a new line): the page text reads a
    // space there.
    bool spaceBefore : 1 = false;
    // A space a replacement wrote as a move, the font having no glyph for
    // it: no code, the string is cut there (see ApplyTextChanges).
    bool drawnAsGap : 1 = false;
    // A white-space character drawn with next to no advance: a producer's
    // way of moving the next glyph (Ghostscript writes "(VA T)" with word
    // spacing that takes the space's width back). The page text leaves it
    // out; its code stays in its string.
    bool hiddenSpace : 1 = false;
    // Set in another font than the one its string is shown in (a font
    // switch around a tag): the string is cut around such items and the
    // font switched for them (see ApplyTextChanges). Both the items drawn
    // in the new font and the emptied ones they replace carry it.
    bool fontSwitched : 1 = false;

    // y plus the font height: worked out, not held (a page makes an item
    // per shown character, and their size is what reading them costs).
    double Y2() const { return y + fontHeight; }

    // Whether the item adds its text to the page text.
    bool ReadsText() const { return !text.empty() && !hiddenSpace; }

    // The font's resource name and its name; empty without a font.
    std::string_view FontResourceName() const;
    std::string_view FontName() const;
};

// A word of the page text, the unit of the plain-text address search.
struct TextWord {
    std::wstring text;
    int position = 0; // index of its first character in the page text
    int x = 0;
    int y = 0;
    // Places in the word (ascending) between two characters of one glyph,
    // a ligature's: no tag can begin or end there.
    std::vector<int> insideGlyphs;
};
