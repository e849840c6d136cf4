#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_set>

#include "pdf/fonts/PdfFont.h"

struct StandardFontMetrics;

// A simple font (Type 1, MMType1, Type 1C, Type 3, TrueType or unknown): one
// byte per code, a glyph name, Unicode values and a width for each of the 256
// codes.
class CPdf8BitFont : public CPdfFont {
public:
    // Builds the font; raises PdfExcpt when the dictionary cannot be read.
    CPdf8BitFont(CPdfDocument& document, const std::string& tag, const CPdfIndirectRef& reference,
                 CPdfDictionary& dictionary, CPdfFontType type, const std::string& baseFont);
    ~CPdf8BitFont() override;

    bool IsCIDFont() const override { return false; }
    int GetNextChar(const unsigned char* bytes, int count, uint32_t& code, uint32_t* unicode,
                    int unicodeCapacity, int& unicodeCount, double& dx, double& dy, double& originX,
                    double& originY) const override;
    int GetCodeForUnicode(uint32_t& code, uint32_t unicode) const override;
    uint32_t GetCodeForUnicodes(const uint32_t* unicode, int count) const override;
    double GetCharWidth(uint32_t code) const override;
    const char* GetCharName(uint32_t code) const override;
    bool ProgramHasGlyph(uint32_t code) override;

    // Sets a code's advance (text space units) in a font already built: a
    // width an edit has since written into the dictionary's /Widths.
    void SetCharWidth(uint32_t code, double width);

    bool HasEncoding() const { return m_hasEncoding; }
    const CCharCodeToUnicode* GetToUnicode() const { return m_toUnicode.get(); }
    // Type 3 only (borrowed from the document, may be null).
    CPdfDictionary* GetCharProcs() const { return m_charProcs; }
    CPdfDictionary* GetResources() const { return m_resources; }

private:
    void Build(CPdfDictionary& dictionary);
    // Steps that choose the glyph names: the base encoding (named, from the
    // embedded program or the default) and the Differences over it.
    void ReadEncoding(CPdfDictionary& dictionary, const StandardFontMetrics* standardFont);
    // Reads the embedded Type 1 or CFF program: its font name, and its
    // encoding into `names`; false when it has no encoding.
    bool ReadFontFileEncoding(std::array<std::string, 256>& names, std::array<bool, 256>& hasName);
    void ApplyDifferences(CPdfDictionary& encoding);
    void BuildToUnicode(CPdfDictionary& dictionary);
    void ReadWidths(CPdfDictionary& dictionary, const StandardFontMetrics* standardFont);

    void SetOwnedName(int code, const std::string& name);
    // The glyph names of the embedded Type 1 or CFF program, read on first
    // use; empty when there is none or its names cannot be read.
    const std::unordered_set<std::string>& ProgramGlyphNames();

    std::array<const char*, 256> m_glyphNames{};
    std::array<bool, 256> m_ownedName{};
    std::array<std::string, 256> m_ownedNames; // storage of the owned names
    CharCodeToUnicodePtr m_toUnicode;
    bool m_hasEncoding = false;
    std::array<double, 256> m_widths{};
    CPdfDictionary* m_charProcs = nullptr;
    CPdfDictionary* m_resources = nullptr;
    std::optional<std::unordered_set<std::string>> m_programGlyphNames;
};
