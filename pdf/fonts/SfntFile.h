#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The container of TrueType and OpenType fonts ("sfnt"), checked before a
// font library reads it: FreeType also opens Type 1, bitmap and other fonts
// that a TrueType font object cannot name, and it quietly drops tables that
// run past the end of a truncated file, which would give a font with glyphs
// missing. The checks are those of the table directory: a known sfnt
// version (TrueType 0x00010000 or 'true', OpenType 'OTTO'), at least one
// table, and every table within the file. Of a collection ('ttcf') the
// first font is checked, the one the font libraries open by default.
//
// Failures are PdfExcpt with the caller's context and one of the messages
// "Cannot open the font file", "Font path is not a file", "Cannot read the
// font file", "Font file is too large" (reading it whole), "Not a TrueType
// or OpenType font" and "Font file is truncated".

// A table tag as a number, e.g. SfntTag("glyf").
constexpr uint32_t SfntTag(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<unsigned char>(text[3]);
}

// The tables the checked font's directory lists.
struct SfntTables {
    std::vector<uint32_t> tags;

    bool Has(uint32_t tag) const;
};

// Checks the font file at `path` (UTF-8) in place, reading only its
// directory.
SfntTables CheckSfntFile(const std::string& path, const char* context);

// Font files read whole are refused above this size: no font a user picks
// comes near it.
constexpr size_t kMaxSfntFileSize = size_t{64} << 20;

// The bytes of the font file at `path`, read whole and checked, so that a
// file that changes afterwards cannot slip past the checks.
struct SfntFile {
    std::string bytes;
    SfntTables tables;
};
SfntFile ReadSfntFile(const std::string& path, const char* context);
