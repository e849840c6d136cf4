#pragma once

#include <vector>

class CPdfContentStream;
class CPdfString;

// The strings the page's text operators show, in the order the
// interpreter numbered them (show index i is the i-th string).
std::vector<CPdfString*> CollectShownStrings(CPdfContentStream& stream);

// How wide a space is that a replacement draws as a move because the font
// has no space glyph (TeX's fonts have none), in thousandths of the font
// size: a word space of common fonts.
inline constexpr int kGapThousandths = 250;

// Rebuilds the shown strings a replacement made or emptied items of from
// their text items: composite codes as four upper-case hex digits, simple
// codes as bytes; replaced characters carry their new codes, removed ones
// are left out. Every other string, and one whose codes stay, is left as
// it was read; a changed one, and the parts it is cut into, are
// written in its form (literal or hex). A space drawn as a move cuts
// its string, the move written as a TJ number between the parts (a Tj
// becomes a TJ; a ' or " becomes T* and a TJ). The moves of a TJ array
// between strings whose characters one replacement took are written as 0.
// Characters set in another font (TextItem::fontSwitched) split their
// operator: the font is switched for them with Tf and back to the one in
// effect after them. Where a replacement changed the width of a line, a
// string placed after it on that line gets a leading TJ number that moves
// it by the change (see LineClosingMoves).
void ApplyTextChanges(CPdfContentStream& stream);
