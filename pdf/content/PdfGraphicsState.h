#pragma once

class CPdfFont;

// The part of the graphics state that text extraction follows. A plain
// record: q saves a copy by value.
struct CPdfGraphicsState {
    // Current position: the text position through the text matrix (user space).
    double currentX = 0.0;
    double currentY = 0.0;
    // Start of the current line, in text space.
    double lineX = 0.0;
    double lineY = 0.0;
    double ctm[6] = {1, 0, 0, -1, 0, 0};
    CPdfFont* font = nullptr; // borrowed from the page's font set
    double fontSize = 0.0;
    double textMatrix[6] = {1, 0, 0, 1, 0, 0};
    double charSpacing = 0.0;
    double wordSpacing = 0.0;
    double leading = 0.0;

    // The initial state of a page with that /Rotate: the default matrix
    // mirrors y, and positions are later used through their absolute values.
    static CPdfGraphicsState ForRotation(int rotation);
};
