#pragma once

#include <cstdint>
#include <vector>

// (wchar_t is 32 bits wide here; the units compared are UTF-16 units and codes.)

// The page's text items in their current order as item numbers, with the
// character each one's text begins with, so that replacements can insert and
// remove items without moving the (large) items themselves.
struct TextEditOrder {
    // Marks an item whose character was removed; no UTF-16 unit or code has it.
    static constexpr wchar_t kRemoved = static_cast<wchar_t>(-1);

    std::vector<std::uint32_t> items; // indexes into the stream's item list
    std::vector<wchar_t> chars;       // normalised first unit of the item's text, or kRemoved
    // For each item there was when the order was made (by item number):
    // twice where its own text began in the page text then, plus 1 when it
    // showed text (one that showed none has the start of the text after
    // it). Ascending, so that the item of a position a search of that text
    // reports is found by binary search.
    std::vector<std::uint32_t> textStarts;
};
