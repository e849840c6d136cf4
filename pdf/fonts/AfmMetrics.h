#pragma once

#include <array>
#include <string>

// What a replacement font object needs from an AFM (Adobe Font Metrics)
// file: the names, the bounding box and the width of every code 0..255, all
// in 1/1000 of the em.
struct AfmMetrics {
    static constexpr int kDefaultWidth = 600;

    std::string fontName;
    std::string familyName;
    std::string weight; // empty for "Regular" and "Medium"
    std::array<int, 4> bbox{};
    std::array<int, 256> widths;

    AfmMetrics() { widths.fill(kDefaultWidth); }

    // The name the font object is known by: the FontName for the standard
    // families (Courier, Helvetica, Symbol, Times, ZapfDingbats), otherwise
    // FamilyName, then "-" and Weight when there is one; spaces removed
    // ("Times New Roman" + "Bold" gives "TimesNewRoman-Bold").
    std::string BaseFontName() const;
};

// Reads the AFM file at `path` line by line. Only these lines count, each
// matched by its beginning and tried in this order: "FontName",
// "FamilyName", "Weight" (the rest of the line after one space), then
// "FontBBox llx lly urx ury" and "C code ; WX width" (codes outside 0..255
// are skipped). Everything else is ignored, and whatever no line gives keeps
// its initial value; a file that is missing, or no regular file, gives the
// initial values. A line's first 4096 bytes are read, the rest skipped; a
// file that goes on past 64 MiB is no metrics file and raises PdfExcpt.
AfmMetrics ReadAfmMetrics(const std::string& path);
