#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Maps a font's character codes to Unicode values. Most codes have one value,
// held in an array indexed by code; the few with several (ligatures) sit in a
// short list. Reference counted: created with a count of 1; Release() at 0
// destroys it.
class CCharCodeToUnicode {
public:
    static constexpr int kMaxUnicodeValues = 8;
    // Codes are one or two bytes; nothing above this is ever stored, which
    // bounds the array at 65536 entries.
    static constexpr uint32_t kMaxCode = 0xFFFF;

    // A map of codes 0 to 255 holding `values` (256 entries, 0 = no value).
    static CCharCodeToUnicode* FromUnicodeArray(const uint32_t* values);
    // A map read from the text of a ToUnicode CMap with `bits`-bit codes (8 or
    // 16). Malformed entries are skipped; this never fails.
    static CCharCodeToUnicode* FromCMapText(const char* text, size_t length, int bits);

    CCharCodeToUnicode(const CCharCodeToUnicode&) = delete;
    CCharCodeToUnicode& operator=(const CCharCodeToUnicode&) = delete;

    // Reads a ToUnicode CMap into this map; what it maps replaces what was there.
    void MergeCMapText(const char* text, size_t length, int bits);

    // Up to `capacity` values of `code` into `out`; returns how many (0 when
    // the code has none).
    int GetUnicode(uint32_t code, uint32_t* out, int capacity) const;
    // The code that stands for `unicode` alone: the lowest code of the
    // array, else a list entry of that one value. A code of several values
    // (a ligature) never answers: its glyph draws more than the character.
    bool FindCode(uint32_t& code, uint32_t unicode) const;
    // The code whose values are exactly the `count` values given (a
    // ligature glyph for its letters); FindCode for a single value.
    bool FindCodeForValues(uint32_t& code, const uint32_t* values, int count) const;
    // Sets the values of `code`; beyond kMaxUnicodeValues they are dropped.
    void SetEntry(uint32_t code, const uint32_t* values, int count);
    // Sets `code` from a destination of `digitCount` hex digits: up to four
    // digits are one value plus `offset`; more are groups of four, the offset
    // going to the last value kept. Bad hex is ignored.
    void AddEntry(uint32_t code, const char* digits, int digitCount, uint32_t offset);

    void AddRef() { ++m_refCount; }
    void Release();
    int GetRefCount() const { return m_refCount; }

    const std::string& GetTag() const { return m_tag; }
    // Length of the single-value array (a multiple of 256).
    uint32_t GetArrayLength() const { return static_cast<uint32_t>(m_map.size()); }

private:
    struct MultiEntry {
        uint32_t code;
        uint32_t values[kMaxUnicodeValues];
        int count; // 0 once a single value replaced the entry
    };

    CCharCodeToUnicode();
    ~CCharCodeToUnicode() = default;

    void ParseCMap1(const char* text, size_t length, int bits);
    bool EnsureCode(uint32_t code);
    void SetSingle(uint32_t code, uint32_t value);
    void SetMulti(uint32_t code, const uint32_t* values, int count);

    std::string m_tag;
    std::vector<uint32_t> m_map;
    std::vector<MultiEntry> m_multi;
    std::unordered_map<uint32_t, size_t> m_multiIndex; // code -> its slot in m_multi
    int m_refCount = 1;
};
