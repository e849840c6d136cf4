#pragma once

#include <array>
#include <string>
#include <string_view>

// The texts of the two objects that name a replacement TrueType font in a
// document: its font descriptor and its font dictionary. The font program is
// not embedded; a viewer draws with the installed font of that name. Each
// text is a whole indirect object, "N 0 obj ... endobj", ready for the
// object parser. Names are written as PDF name tokens, bytes a name cannot
// hold as they are as #xx, so no font or resource name breaks the syntax.

// "/Widths [", then the 256 widths, 16 to a line, each followed by a space,
// then " ]" on its own line.
std::string FontWidthsText(const std::array<int, 256>& widths);

// The font descriptor: /FontName, /FontBBox, /Flags 34 (nonsymbolic and
// serif), /ItalicAngle 0, and no font file.
std::string FontDescriptorText(int descriptorNumber, std::string_view baseFontName,
                               const std::array<int, 4>& bbox);

// The font dictionary: a TrueType font with WinAnsiEncoding and widths for
// the codes 0 to 255, whose descriptor is object `descriptorNumber`.
std::string TrueTypeFontText(int fontNumber, std::string_view resourceName, std::string_view baseFontName,
                             int descriptorNumber, const std::array<int, 256>& widths);

// The six capital letters that name a font subset ("KTVOKY+DejaVuSerif"),
// made from the subset's bytes: the same subset gets the same tag.
std::string SubsetTag(std::string_view program);
