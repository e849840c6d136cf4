#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/FoFiBase.h"

// Reads the PostScript name and the built-in encoding from the clear-text
// part of a Type 1 font program. Never fails: what it cannot find is absent.
// The bytes are borrowed and must outlive the reader.
class CFoFiType1 : public CFoFiBase {
public:
    static std::unique_ptr<CFoFiType1> FromBytes(const unsigned char* data, int length);

    // The /FontName, or null when the file has none.
    const char* GetFontName();
    // 256 glyph names (null where a code has none), or null when the file
    // has no encoding. "StandardEncoding" gives the built-in table.
    const char* const* GetEncoding();
    // The names of the glyphs in the encrypted part's /CharStrings; false
    // when that part cannot be read (then nothing is known of the glyphs).
    bool GetGlyphNames(std::vector<std::string>& names) const;

private:
    CFoFiType1(const unsigned char* data, int length);

    void Parse();
    // Reads "dup <code> /<name> put" lines after "/Encoding 256 array";
    // returns the position after the last line it consumed.
    int ParseEncodingArray(int pos);
    // The line starting at `pos` (without its end) and where the next begins.
    std::string Line(int pos, int& next) const;

    bool m_parsed = false;
    bool m_hasName = false;
    std::string m_fontName;
    const char* const* m_encoding = nullptr;
    std::array<std::string, 256> m_ownNames;
    std::array<const char*, 256> m_ownEncoding{};
};
