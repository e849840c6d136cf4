#pragma once

#include <string>

// Writes the metrics of a TrueType or OpenType font (`trueTypePath`, UTF-8)
// as an AFM file and returns the file's path. The AFM names the font
// (FontName is its PostScript name, FamilyName, Weight from the OS/2 weight
// class: "Regular", "Bold", ...), gives its FontBBox, and has one line
// "C code ; WX width ; N glyphname ; B llx lly urx ury ;" for every code
// 0..255 the font can draw, the codes read as Windows-1252 (the
// WinAnsiEncoding of the font object that uses it) and looked up through the
// font's Unicode character map. All numbers are 1/1000 of the em, rounded.
//
// The file is the font's path with its suffix replaced by ".afm" when that
// folder takes new files; otherwise (system fonts live in read-only folders)
// the same name in $XDG_CACHE_HOME/tagsmith/ (~/.cache/tagsmith/), made when
// missing. An existing file of that name is replaced whole: the text is
// written to a temporary file in the same folder and renamed. Nothing
// besides the AFM is written: no Type 1 font program.
//
// A file that is missing, unreadable, truncated or no TrueType or OpenType
// font, a font without a Unicode character map, or an AFM that cannot be
// written raises PdfExcpt, and no file is left behind.
std::string ConvertTrueType(const std::string& trueTypePath);
