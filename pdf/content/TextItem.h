#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CPdfFont;

// The text of one item: at most one UTF-16 unit (possibly the value 0), held
// in place so that items need no memory of their own. Reads like the short
// wide string it stands for.
class TextItemText {
public:
    bool empty() const { return !m_present; }
    std::size_t size() const { return m_present ? 1 : 0; }
    wchar_t operator[](std::size_t) const { return m_unit; }
    // Holds `unit` when count is not 0; a text is never longer than one unit.
    void assign(std::size_t count, wchar_t unit)
    {
        m_present = count > 0;
        m_unit = m_present ? unit : 0;
    }
    void clear() { assign(0, 0); }
    operator std::wstring_view() const { return {&m_unit, size()}; }

private:
    wchar_t m_unit = 0;
    bool m_present = false;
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
    double y2 = 0.0; // y plus the font height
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
    // The first UTF-16 unit the font gives for the code (possibly the value
    // 0); empty once a replacement has removed the character.
    TextItemText text;
    std::uint16_t code = 0;
    bool modified = false;  // created by a replacement
    bool composite = false; // the font is a composite (CID) font
    bool runsAcrossRotation = false;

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
};
