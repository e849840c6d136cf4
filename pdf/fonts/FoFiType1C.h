#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/FoFiBase.h"

// Reads the font name and the built-in encoding of a CFF font program
// (FontFile3 of Subtype Type1C). Glyph outlines are never interpreted. Every
// offset and count in the file is checked against the buffer; a file whose
// structure cannot be read gives no reader. The bytes are borrowed and must
// outlive the reader.
class CFoFiType1C : public CFoFiBase {
public:
    static std::unique_ptr<CFoFiType1C> FromBytes(const unsigned char* data, int length);

    const char* GetFontName() const { return m_name.c_str(); }
    // 256 glyph names, null for codes without a glyph (all null for a
    // CID-keyed font, which has no encoding).
    const char* const* GetEncoding() const { return m_encoding; }

    int GetNumGlyphs() const { return m_numGlyphs; }
    // The names of the glyphs the program holds (its charset); empty for a
    // CID-keyed font, whose glyphs have no names.
    std::vector<std::string> GetGlyphNames() const;
    bool IsCIDKeyed() const { return m_cidKeyed; }

private:
    struct CffIndex {
        int64_t pos = 0;
        int count = 0;
        int offSize = 0;
        int64_t startPos = 0; // the byte before the first entry (offsets count from 1)
        int64_t endPos = 0;   // one past the last entry
    };
    struct CffIndexVal {
        int64_t pos = 0;
        int64_t length = 0;
    };
    struct CffTopDict {
        int firstOp = -1;
        int64_t charsetOffset = 0;
        int64_t encodingOffset = 0;
        int64_t charStringsOffset = 0;
        int64_t privateSize = 0;
        int64_t privateOffset = 0;
        int64_t fdArrayOffset = 0;
        int64_t fdSelectOffset = 0;
    };
    struct CffPrivateDict {
        int64_t subrsOffset = 0; // from the start of the Private DICT; 0 when absent
        double defaultWidthX = 0;
        double nominalWidthX = 0;
    };
    using DictHandler = std::function<void(int op, const std::vector<double>& operands)>;

    CFoFiType1C(const unsigned char* data, int length);

    bool Parse();
    bool ReadIndex(int64_t pos, CffIndex& index) const;
    bool GetIndexVal(const CffIndex& index, int i, CffIndexVal& val) const;
    bool ParseDict(int64_t pos, int64_t length, const DictHandler& handler) const;
    bool ReadTopDict();
    bool ReadPrivateDict(int64_t offset, int64_t size);
    bool ReadFDSelect();
    bool ReadCharset();
    bool ReadEncoding();
    // The name of a SID; false when the glyph has no SID.
    bool GetSidName(int sid, std::string& name) const;
    void SetCodeName(int code, int sid);

    CffIndex m_nameIndex;
    CffIndex m_topDictIndex;
    CffIndex m_stringIndex;
    CffIndex m_gsubrIndex;
    CffIndex m_charStringsIndex;
    CffTopDict m_topDict;
    std::vector<CffPrivateDict> m_privateDicts; // one per font DICT
    std::vector<unsigned char> m_fdSelect;      // CID-keyed fonts: font DICT of each glyph
    std::vector<int> m_charset;                 // SID of each glyph, -1 for none
    int m_numGlyphs = 0;
    bool m_cidKeyed = false;
    std::string m_name;

    std::array<std::string, 256> m_encodingNames;
    std::array<const char*, 256> m_ownEncoding{};
    const char* const* m_encoding = m_ownEncoding.data();
};
