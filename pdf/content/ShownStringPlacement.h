#pragma once

#include <cstdint>

// Where a shown string stood on the page when the page was read: the pen's
// true position before and after it (TJ numbers and spacing included), the
// direction of its baseline and what moves the pen. A replacement that
// changes a string's width needs it to keep the text after the new text
// where a typesetter would have put it.
struct ShownStringPlacement {
    float startX = 0.0f;
    float startY = 0.0f;
    float endX = 0.0f;
    float endY = 0.0f;
    float dirX = 1.0f; // unit vector of the baseline on the page
    float dirY = 0.0f;
    // The page distance one thousandth of a TJ number moves the pen.
    float unit = 0.0f;
    float charSpacing = 0.0f; // page distances
    float wordSpacing = 0.0f;
    float height = 0.0f; // of the font on the page
    // Where the string's first item was placed along its run (TextItem::x,
    // or runOrder for text across a turned page): item positions are run
    // positions, which leave out TJ numbers, so a true position is this
    // string's start plus the item's distance from here.
    float runStart = 0.0f;
    std::uint32_t textObject = 0; // counts BT operators
    // A move (Td, TD, T*, Tm, BT, ' or ") set where the string starts,
    // rather than the end of the text shown before it.
    bool positioned = false;

    double StartAlong() const
    {
        return static_cast<double>(startX) * dirX + static_cast<double>(startY) * dirY;
    }
    double EndAlong() const { return static_cast<double>(endX) * dirX + static_cast<double>(endY) * dirY; }
    // Distance of a point from the baseline's line through the origin.
    double Across(double x, double y) const { return -x * dirY + y * dirX; }
    double StartAcross() const { return Across(startX, startY); }
};
