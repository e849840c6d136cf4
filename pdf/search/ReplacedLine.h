#pragma once

struct ReplacementRect;

// The line of a replaced text, seen along its baseline: where things drawn
// on the page (link rectangles, underlines) lie relative to the old text,
// and where they go now that the new text has another width.
//
// Positions are measured from the old text's first character: `along` the
// direction the text reads in, `across` towards the top of its glyphs.
// Along the line, what lies before the text stays, what lies after its old
// end moves by the change in width, an end at the old end moves with it
// (keeping its small distance from the text), and an end inside the old
// text goes to the new text's end.
class CReplacedLine {
public:
    // The line of `rect` on a page turned by `rotation` (0, 90, 180 or 270).
    // Text items (and so the rectangle) give a turned page's positions in
    // the frame the reader sees: x along the upright line, y across it.
    CReplacedLine(const ReplacementRect& rect, int rotation);

    // A page point in the line's terms.
    double Along(double x, double y) const { return (x - m_startX) * m_dirX + (y - m_startY) * m_dirY; }
    double Across(double x, double y) const { return (x - m_startX) * m_upX + (y - m_startY) * m_upY; }

    // The page vector of one unit along the line.
    double DirX() const { return m_dirX; }
    double DirY() const { return m_dirY; }

    // Whether a box spanning [low, high] across the line covers the line's
    // text (a link over it), not a line above or below nor a large area.
    bool Covers(double low, double high) const;
    // Whether a mark spanning [low, high] across the line is a thin stroke
    // drawn under or through the text (an underline, a strike-through).
    bool Decorates(double low, double high) const;

    // Where a box's edge that lies `along` the line moves to: its start
    // edge (the one first in reading order) and its end edge.
    double MovedStart(double along) const;
    double MovedEnd(double along) const;

private:
    double m_startX = 0, m_startY = 0; // the old text's first character, on the page
    double m_dirX = 1, m_dirY = 0;     // the reading direction
    double m_upX = 0, m_upY = 1;       // towards the top of the glyphs
    double m_oldWidth = 0;
    double m_newWidth = 0;
    double m_height = 0; // the font height
};
