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
    // The items that showed text when the order was made, by where their own
    // text began in the page text then (ascending): the positions a search
    // of that text reports.
    struct TextStart {
        std::uint32_t position;
        std::uint32_t item;
    };
    std::vector<TextStart> textStarts;
};
