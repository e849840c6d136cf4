#pragma once

#include <cstdint>

class CPdfContentStream;
class CPdfFont;

// Gives a code its glyph's width from the standard metrics when the font is
// a simple, non-embedded standard font (or goes by one of its common names:
// Arial, TimesNewRoman, CourierNew, ...) whose /Widths give the code none:
// 0, or no entry (beyond /LastChar, where the descriptor's MissingWidth
// stands in). Ghostscript writes 0 for every code a document did not use,
// and viewers take the widths from /Widths, so a replacement drawn with
// such a code would set its letters on top of each other.
//
// The width is written into the font dictionary's /Widths (/FirstChar or
// /LastChar widened with zeros when the code lies outside; an indirect
// array is changed where it lives, so fonts sharing it see the change too)
// and into `font`. The pages read with the font are read again when next
// asked for, except `stream`, the page in edit, which keeps its items: the
// replacement showing the code changes it anyway.
//
// Returns whether it gave the code a width; `width` (text space units)
// then holds it, and is left alone otherwise.
bool GiveStandardWidth(CPdfContentStream& stream, CPdfFont& font, std::uint32_t code, double& width);
