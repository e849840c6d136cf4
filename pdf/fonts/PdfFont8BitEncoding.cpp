// How a simple font's codes get their glyph names and Unicode values: the
// base encoding (named, from the embedded program, or the font's default),
// the Differences over it, then the glyph list and the ToUnicode map.

#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/CharCodeToUnicode.h"
#include "pdf/fonts/Encodings.h"
#include "pdf/fonts/FoFiType1.h"
#include "pdf/fonts/FoFiType1C.h"
#include "pdf/fonts/PdfFont8Bit.h"
#include "pdf/fonts/PdfFontGlobals.h"
#include "pdf/fonts/PdfFontValues.h"
#include "pdf/fonts/StandardFonts.h"

void CPdf8BitFont::SetOwnedName(int code, const std::string& name)
{
    const size_t index = static_cast<size_t>(code);
    m_ownedNames[index] = name;
    m_glyphNames[index] = m_ownedNames[index].c_str();
    m_ownedName[index] = true;
}

bool CPdf8BitFont::ReadFontFileEncoding(std::array<std::string, 256>& names, std::array<bool, 256>& hasName)
{
    const bool type1 = m_type == CPdfFontType::Type1;
    if ((!type1 && m_type != CPdfFontType::Type1C) || m_embeddedFontFile.GetNumber() == -1)
        return false;

    int length = 0;
    std::unique_ptr<unsigned char[]> bytes = ReadEmbFontFile(length);
    const char* fileName = nullptr;
    const char* const* encoding = nullptr;
    std::unique_ptr<CFoFiType1> type1Reader;
    std::unique_ptr<CFoFiType1C> cffReader;
    if (type1) {
        type1Reader = CFoFiType1::FromBytes(bytes.get(), length);
        fileName = type1Reader->GetFontName();
        encoding = type1Reader->GetEncoding();
    } else if ((cffReader = CFoFiType1C::FromBytes(bytes.get(), length))) {
        fileName = cffReader->GetFontName();
        encoding = cffReader->GetEncoding();
    }
    if (fileName && *fileName)
        m_embeddedFontName = fileName;
    if (!encoding)
        return false;
    // The reader goes away with the file bytes: keep copies of its names.
    for (size_t code = 0; code < 256; ++code) {
        if (encoding[code]) {
            names[code] = encoding[code];
            hasName[code] = true;
        }
    }
    return true;
}

const std::unordered_set<std::string>& CPdf8BitFont::ProgramGlyphNames()
{
    if (m_programGlyphNames)
        return *m_programGlyphNames;
    m_programGlyphNames.emplace();
    const bool type1 = m_type == CPdfFontType::Type1;
    if ((!type1 && m_type != CPdfFontType::Type1C) || m_embeddedFontFile.GetNumber() == -1)
        return *m_programGlyphNames;
    try {
        int length = 0;
        const std::unique_ptr<unsigned char[]> bytes = ReadEmbFontFile(length);
        std::vector<std::string> names;
        if (type1) {
            if (!CFoFiType1::FromBytes(bytes.get(), length)->GetGlyphNames(names))
                names.clear();
        } else if (const auto reader = CFoFiType1C::FromBytes(bytes.get(), length)) {
            names = reader->GetGlyphNames();
        }
        m_programGlyphNames->insert(names.begin(), names.end());
    } catch (const PdfExcpt&) {
        // An unreadable program tells nothing of its glyphs.
    }
    return *m_programGlyphNames;
}

bool CPdf8BitFont::ProgramHasGlyph(uint32_t code)
{
    const char* name = GetCharName(code);
    if (!name)
        return true;
    const std::unordered_set<std::string>& names = ProgramGlyphNames();
    return names.empty() || names.count(name) != 0;
}

void CPdf8BitFont::ReadEncoding(CPdfDictionary& dictionary, const StandardFontMetrics* standardFont)
{
    std::string candidate;
    CPdfDictionary* encodingDictionary = m_document.LookupDictionary(dictionary, "Encoding");
    if (encodingDictionary) {
        if (const IPdfObject* base = Resolve(encodingDictionary->Lookup("BaseEncoding"));
            fontvalues::IsName(base))
            candidate = fontvalues::Name(*base);
    } else if (const IPdfObject* name = Resolve(dictionary.Lookup("Encoding")); fontvalues::IsName(name)) {
        candidate = fontvalues::Name(*name);
    }

    const char* const* baseEncoding = nullptr;
    if (candidate == "MacRomanEncoding" || candidate == "MacExpertEncoding" ||
        candidate == "WinAnsiEncoding" || candidate == "StandardEncoding") {
        baseEncoding = FindBaseEncoding(candidate);
        m_hasEncoding = true;
        m_encodingName = candidate;
    }

    // The program is read for its name even when the dictionary names the
    // encoding.
    std::array<std::string, 256> fileNames;
    std::array<bool, 256> fileHasName{};
    const bool fromFontFile = ReadFontFileEncoding(fileNames, fileHasName) && !baseEncoding;

    if (!baseEncoding && !fromFontFile) {
        if (standardFont) {
            baseEncoding = standardFont->defaultEncoding;
            m_hasEncoding = true;
            m_encodingName = "StandardEncoding";
        } else if (m_type == CPdfFontType::TrueType) {
            baseEncoding = kWinAnsiEncoding;
            m_encodingName = "WinAnsiEncoding";
        } else {
            baseEncoding = kStandardEncoding;
            m_encodingName = "StandardEncoding";
        }
    }

    if (fromFontFile) {
        for (int code = 0; code < 256; ++code) {
            if (fileHasName[static_cast<size_t>(code)])
                SetOwnedName(code, fileNames[static_cast<size_t>(code)]);
        }
        if (m_type == CPdfFontType::Type1C) {
            for (size_t code = 0; code < 256; ++code) {
                if (!m_glyphNames[code])
                    m_glyphNames[code] = kStandardEncoding[code];
            }
        }
    } else {
        for (size_t code = 0; code < 256; ++code)
            m_glyphNames[code] = baseEncoding[code];
    }

    if (encodingDictionary)
        ApplyDifferences(*encodingDictionary);
}

void CPdf8BitFont::ApplyDifferences(CPdfDictionary& encoding)
{
    const CPdfArray* differences = m_document.LookupArray(encoding, "Differences");
    if (!differences)
        return;
    m_hasEncoding = true;
    int64_t code = 0; // wide: a large start code may still be counted up
    for (int i = 0; i < differences->GetCount(); ++i) {
        const IPdfObject* element = differences->GetAt(i);
        if (fontvalues::IsNumber(element)) {
            code = fontvalues::Integer(*element);
        } else if (fontvalues::IsName(element)) {
            if (code >= 0 && code <= 255)
                SetOwnedName(static_cast<int>(code), fontvalues::Name(*element));
            ++code;
        } else {
            throw PdfExcpt("CPdf8BitFont", "Wrong type in font encoding resource differences");
        }
    }
}

// Type 3 fonts of bitmap glyphs (what TeX tools write for fonts they have no
// outlines of) name each glyph after its code: pdfTeX "a36", dvipdfmx "x24"
// (hex) for code 36. Such a name says nothing of the character, but these
// fonts keep the codes of printable ASCII for their own characters, as
// viewers assume; only a name that repeats its own code counts, so that no
// other font is misread.
static bool NamesItsOwnAsciiCode(std::string_view name, size_t code)
{
    if (code < 0x21 || code > 0x7E)
        return false;
    size_t letters = 0;
    while (letters < name.size() && letters < 2 && std::isalpha(static_cast<unsigned char>(name[letters])))
        ++letters;
    const std::string_view digits = name.substr(letters);
    if (letters == 0 || digits.empty() || digits.size() > 3)
        return false;
    const bool hex = letters == 1 && name[0] == 'x';
    size_t number = 0;
    for (const char c : digits) {
        const int digit = CPdfLexer::HexValue(static_cast<unsigned char>(c));
        if (digit < 0 || (!hex && digit > 9))
            return false;
        number = number * (hex ? 16 : 10) + static_cast<size_t>(digit);
    }
    return number == code;
}

void CPdf8BitFont::BuildToUnicode(CPdfDictionary& dictionary)
{
    // Most names give one value; ligature names ("f_f_i") give several,
    // which the map keeps apart from the array.
    uint32_t values[256] = {};
    struct Ligature {
        uint32_t code;
        int count;
        uint32_t values[CPdfFontGlobals::kMaxGlyphNameValues];
    };
    std::vector<Ligature> ligatures;
    for (size_t code = 0; code < 256; ++code) {
        if (!m_glyphNames[code])
            continue;
        Ligature named{static_cast<uint32_t>(code), 0, {}};
        named.count = CPdfFontGlobals::GlyphNameToUnicodes(m_glyphNames[code], named.values,
                                                           CPdfFontGlobals::kMaxGlyphNameValues);
        if (named.count == 0 && m_type == CPdfFontType::Type3 &&
            NamesItsOwnAsciiCode(m_glyphNames[code], code))
            values[code] = static_cast<uint32_t>(code);
        else if (named.count == 1)
            values[code] = named.values[0];
        else if (named.count > 1)
            ligatures.push_back(named);
    }
    m_toUnicode.reset(CCharCodeToUnicode::FromUnicodeArray(values));
    for (const Ligature& ligature : ligatures)
        m_toUnicode->SetEntry(ligature.code, ligature.values, ligature.count);
    m_toUnicode = LoadToUnicode(dictionary, 8, std::move(m_toUnicode));
}
