#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/objects/PdfIndirectRef.h"

class CCharCodeToUnicode;
class CPdfDictionary;
class CPdfDocument;
class IPdfObject;

// The kind of font a font dictionary describes; the values are stored and
// compared as numbers elsewhere.
enum class CPdfFontType : int {
    Unknown = 0, // a simple font with another or no Subtype
    Type1 = 1,   // Type1 or MMType1
    Type1C = 2,  // Type1C, or Type1 with a CFF program (FontFile3 /Type1C)
    Type3 = 3,
    TrueType = 4,
    CIDType0 = 5,  // Type0 with a CIDFontType0 descendant
    CIDType0C = 6, // the same with a CFF program (FontFile3 /CIDFontType0C)
    CIDType2 = 7,  // Type0 with a CIDFontType2 descendant
};

// Releases a reference-counted map (CCharCodeToUnicode, CMap) held by a font.
struct FontRefRelease {
    template <class T> void operator()(T* object) const { object->Release(); }
};
using CharCodeToUnicodePtr = std::unique_ptr<CCharCodeToUnicode, FontRefRelease>;

// A font of a page's Font resources, reduced to what text search and
// replacement need: code to Unicode, widths, glyph names and Unicode back to
// code. Built from the document's font dictionaries by FromDictionary; never
// outlives the document, whose objects it borrows.
class CPdfFont {
public:
    virtual ~CPdfFont();
    CPdfFont(const CPdfFont&) = delete;
    CPdfFont& operator=(const CPdfFont&) = delete;

    // A composite (Type 0) font: its codes are two bytes, big-endian.
    virtual bool IsCIDFont() const = 0;
    // Writing mode; vertical text is not laid out, so always horizontal.
    virtual int GetWMode() const { return 0; }
    // Decodes one character. A simple font reads bytes[0]; a composite font
    // takes the two-byte code its caller already put in `code`. Up to
    // `unicodeCapacity` values go to `unicode` (`unicodeCount` says how many);
    // dx is the advance in text space units, dy and the origin are 0.
    // Returns the number of bytes the character takes.
    virtual int GetNextChar(const unsigned char* bytes, int count, uint32_t& code, uint32_t* unicode,
                            int unicodeCapacity, int& unicodeCount, double& dx, double& dy, double& originX,
                            double& originY) const = 0;
    // The code that shows `unicode` (0 when the font has none). Returns 1.
    virtual int GetCodeForUnicode(uint32_t& code, uint32_t unicode) const = 0;
    // The code of one glyph that shows the `count` characters `unicode`
    // (a ligature for its letters); 0 when the font has none.
    virtual uint32_t GetCodeForUnicodes(const uint32_t* unicode, int count) const = 0;
    // Advance of a code in text space units.
    virtual double GetCharWidth(uint32_t code) const = 0;
    // Glyph name of a code, or null (always null for composite fonts).
    virtual const char* GetCharName(uint32_t code) const = 0;
    // Whether the embedded program has the glyph a code names. A subset's
    // encoding and widths may name glyphs its program left out, which would
    // draw as .notdef. True when nothing tells otherwise.
    virtual bool ProgramHasGlyph(uint32_t /*code*/) { return true; }

    const std::string& GetTag() const { return m_tag; }
    const std::string& GetName() const { return m_name; }

    // Builds the font a font dictionary describes; `reference` is its indirect
    // reference (number -1 for a direct dictionary). Construction errors raise
    // PdfExcpt.
    static std::unique_ptr<CPdfFont> FromDictionary(CPdfDocument& document, const std::string& tag,
                                                    const CPdfIndirectRef& reference,
                                                    CPdfDictionary& dictionary);

    const CPdfIndirectRef& GetId() const { return m_id; }
    const std::string& GetWrittenName() const { return m_writtenName; }
    CPdfFontType GetType() const { return m_type; }
    int GetFlags() const { return m_flags; }
    const std::string& GetEmbeddedFontName() const { return m_embeddedFontName; }
    // Number -1 when the font embeds no program.
    const CPdfIndirectRef& GetEmbeddedFontFile() const { return m_embeddedFontFile; }
    const std::array<double, 6>& GetFontMatrix() const { return m_fontMatrix; }
    const std::array<double, 4>& GetFontBBox() const { return m_fontBBox; }
    double GetMissingWidth() const { return m_missingWidth; }
    double GetAscent() const { return m_ascent; }
    double GetDescent() const { return m_descent; }
    bool IsOk() const { return m_ok; }
    const std::string& GetEncodingName() const { return m_encodingName; }

protected:
    // Flags before a descriptor is read: Serif only.
    static constexpr int kDefaultFlags = 2;

    CPdfFont(CPdfDocument& document, const std::string& tag, const CPdfIndirectRef& reference,
             const std::string& baseFont, CPdfFontType type);

    // Flags, FontName, the embedded program, MissingWidth, Ascent, Descent and
    // FontBBox from the font descriptor of `fontDictionary`.
    void ReadFontDescriptor(CPdfDictionary& fontDictionary);
    // The decoded bytes of the embedded font program.
    std::unique_ptr<unsigned char[]> ReadEmbFontFile(int& length);
    // Reads the ToUnicode CMap of `fontDictionary` (codes of `bits` bits) into
    // `map`, or into a new map when `map` is null; returns the map (null when
    // there was none and the dictionary has no ToUnicode).
    CharCodeToUnicodePtr LoadToUnicode(CPdfDictionary& fontDictionary, int bits, CharCodeToUnicodePtr map);

    // Follows a chain of references (bounded); null when it ends nowhere.
    IPdfObject* Resolve(IPdfObject* value) const;

    CPdfDocument& m_document;
    std::string m_tag;
    CPdfIndirectRef m_id;
    std::string m_name;
    std::string m_writtenName;
    CPdfFontType m_type;
    int m_flags;
    std::string m_embeddedFontName;
    CPdfIndirectRef m_embeddedFontFile;
    std::array<double, 6> m_fontMatrix{1, 0, 0, 1, 0, 0};
    std::array<double, 4> m_fontBBox{};
    double m_missingWidth = 0;
    double m_ascent = 0.95;
    double m_descent = -0.35;
    bool m_ok = false;
    std::string m_encodingName;
};
