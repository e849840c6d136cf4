#pragma once

#include <cstddef>
#include <vector>

class CPdfContentStream;
struct TextItem;

// What a shown string draws once its items are edited: its first drawn
// item (null when it draws nothing) and how far it advances the pen.
struct StringDrawing {
    const TextItem* firstDrawn = nullptr;
    double advance = 0.0;
};

// The move to put before each shown string (a TJ number, in thousandths of
// the font size; 0 for none) so that the text after a replacement on the
// same line of a text object lands where the replacement's width change
// puts it: as if the producer had set the new text. Text that follows
// another string draws on from it; text a move placed (Td, Tm, T*, a
// string per glyph or word) is moved by the number. Empty when no
// replacement changed a width.
std::vector<double> LineClosingMoves(const CPdfContentStream& stream,
                                     const std::vector<StringDrawing>& drawings);
// Which of the first `count` shown strings LineClosingMoves reads the
// drawings of: those on a line whose width changed, and those the strings
// it reads draw on from. The moves of the others do not depend on their
// drawings. Empty when it reads none.
std::vector<char> LineClosingReads(const CPdfContentStream& stream, size_t count);

// Where an item begins along its baseline, true to the page: its string's
// start plus its distance from the string's first item (item positions
// leave out the numbers of TJ arrays).
double TrueAlong(const CPdfContentStream& stream, const TextItem& item);
