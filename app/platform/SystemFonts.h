#pragma once

#include "pdf/search/TagBranding.h"

#include <string>
#include <vector>

// The installed fonts, as fontconfig knows them: where to find a TrueType
// face for drawing the characters of a value that the tag's font lacks.
// Only TrueType (glyf outlines) files are given: the embedder takes no CFF.
namespace SystemFonts {

// The families to try for a tag font of this look, best first: DejaVu Sans
// Mono for fixed pitch, DejaVu Serif for serif, and DejaVu Sans after either
// (it draws the most characters of the DejaVu faces).
std::vector<std::string> FamiliesFor(const FallbackFontStyle& style);

// The file of the face of `family` (matched by name, letter case aside)
// closest to the weight and slant asked for: its Bold, Oblique or Italic
// face where it has one. "" when the family has no TrueType face.
std::string FindFace(const std::string& family, bool bold, bool italic);

// The first of `families` that has a TrueType face; failing all, the
// TrueType font fontconfig ranks best for a sans-serif text. "" when there
// is no TrueType font at all.
std::string FindTrueType(const std::vector<std::string>& families, bool bold, bool italic);

// FindTrueType for the families of the style. Answers are kept per style
// for the rest of the run. Thread-safe.
std::string FindFallbackFont(const FallbackFontStyle& style);

// Whether the file is a single TrueType font with glyf outlines (not a
// collection, not CFF) that can be read.
bool IsTrueTypeFile(const std::string& path);

} // namespace SystemFonts
