/*
 * Builds a composite (Type 0) font from its dictionary and then answers questions about codes,
 * widths and Unicode values. The constructor runs Build, whose Read steps fill the members and
 * raise PdfExcpt for a dictionary they cannot use, so a constructed font has passed them all. The
 * order matters: the descendant font sets the type, and its character collection is needed to
 * judge a missing ToUnicode map and to find the CMap. The width ranges are sorted once after
 * reading, and WidthOf relies on that order. The query methods treat a code as a CID directly and
 * give neutral results while there is no CMap.
 */
#include "pdf/fonts/PdfCIDFont.h"

#include <algorithm>

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/CMap.h"
#include "pdf/fonts/CharCodeToUnicode.h"
#include "pdf/fonts/PdfFontGlobals.h"
#include "pdf/fonts/PdfFontValues.h"

namespace {

const char* const kContext = "CPdfCIDFont";

// The bytes of a string, whether it was written literally or in hex.
std::string StringBytes(const CPdfString& value)
{
    std::string decoded;
    return std::string(value.Bytes(decoded));
}

} // namespace

// The base class gets the type Unknown because the real one stands in the descendant font;
// ReadDescendant sets it during Build.
CPdfCIDFont::CPdfCIDFont(CPdfDocument& document, const std::string& tag, const CPdfIndirectRef& reference,
                         CPdfDictionary& dictionary, const std::string& baseFont)
    : CPdfFont(document, tag, reference, baseFont, CPdfFontType::Unknown)
{
    Build(dictionary);
}

CPdfCIDFont::~CPdfCIDFont() = default;

void CPdfCIDFont::Build(CPdfDictionary& dictionary)
{
    // Assigned before the descriptor is read, so these defaults cannot overwrite anything taken
    // from it.
    m_ascent = 0.95;
    m_descent = -0.35;
    m_fontBBox = {0, 0, 0, 0};

    CPdfDictionary& descendant = ReadDescendant(dictionary);
    ReadFontDescriptor(descendant);
    ReadCollection(descendant);

    // ToUnicode comes from the outer dictionary, not the descendant, and is read with 16-bit
    // codes. Without it only two collections are accepted: "Adobe-Japan1" with no ToUnicode
    // raises, "Adobe-Identity" goes on. ReadCollection must have run by now.
    m_toUnicode = LoadToUnicode(dictionary, 16, nullptr);
    if (!m_toUnicode && m_collection != "Adobe-Identity" && m_collection != "Adobe-UCS")
        throw PdfExcpt(kContext, "Unknown character collection");

    ReadCMap(dictionary);
    if (m_type == CPdfFontType::CIDType2)
        ReadCIDToGIDMap(descendant);

    // Widths are given in thousandths and kept as fractions of the em, so a DW of 1000 becomes
    // 1.0. A missing or non-numeric DW leaves the initial default.
    if (const IPdfObject* dw = Resolve(descendant.Lookup("DW")); fontvalues::IsNumber(dw))
        m_defaultWidth = fontvalues::Integer(*dw) * 0.001;
    ReadWidths(descendant);
    ReadVerticalWidths(descendant);
    m_ok = true;
}

// Returns the first descendant font, the only element looked at, and sets m_type from its Subtype
// as a side effect.
CPdfDictionary& CPdfCIDFont::ReadDescendant(CPdfDictionary& dictionary)
{
    const CPdfArray* descendants = m_document.LookupArray(dictionary, "DescendantFonts");
    if (!descendants)
        throw PdfExcpt(kContext, "Missing DescendantFonts entry in type 0 font");
    IPdfObject* first = Resolve(descendants->GetAt(0));
    if (!first || first->GetType() != PdfObjectType::Dictionary)
        throw PdfExcpt(kContext, "Bad descendant font in type 0 font");
    CPdfDictionary& descendant = static_cast<CPdfDictionary&>(*first);

    const IPdfObject* subtype = Resolve(descendant.Lookup("Subtype"));
    if (!fontvalues::IsName(subtype))
        throw PdfExcpt(kContext, "Missing Subtype entry in type 0 descendant font");
    if (fontvalues::Name(*subtype) == "CIDFontType0")
        m_type = CPdfFontType::CIDType0;
    else if (fontvalues::Name(*subtype) == "CIDFontType2")
        m_type = CPdfFontType::CIDType2;
    else
        throw PdfExcpt(kContext, "Unknown type 0 descendant font type");
    return descendant;
}

void CPdfCIDFont::ReadCollection(CPdfDictionary& descendant)
{
    CPdfDictionary* info = m_document.LookupDictionary(descendant, "CIDSystemInfo");
    if (!info)
        throw PdfExcpt(kContext, "Missing CIDSystemInfo dictionary in type 0 descendant font");
    const CPdfString* registry = m_document.LookupString(*info, "Registry");
    const CPdfString* ordering = m_document.LookupString(*info, "Ordering");
    if (!registry || !ordering)
        throw PdfExcpt(kContext, "Invalid CIDSystemInfo dictionary in type 0 descendant font");
    // The registry and ordering joined by a hyphen, such as "Adobe" and "Identity" giving
    // "Adobe-Identity", the form Build compares against and ReadCMap passes on.
    m_collection = StringBytes(*registry) + "-" + StringBytes(*ordering);
}

void CPdfCIDFont::ReadCMap(CPdfDictionary& dictionary)
{
    const IPdfObject* encoding = Resolve(dictionary.Lookup("Encoding"));
    // Only a CMap given by name is accepted; an embedded CMap stream is not a name and raises
    // here.
    if (!fontvalues::IsName(encoding))
        throw PdfExcpt(kContext, "Missing or invalid Encoding entry in Type 0 font");
    m_cmap.reset(CPdfFontGlobals::FindCMap(m_collection, fontvalues::Name(*encoding)));
}

void CPdfCIDFont::ReadCIDToGIDMap(CPdfDictionary& descendant)
{
    // A mapping stream only matters for drawing glyphs; it is accepted unread.
    const IPdfObject* map = Resolve(descendant.Lookup("CIDToGIDMap"));
    // A name other than Identity is an error, while an absent entry passes.
    if (fontvalues::IsName(map) && fontvalues::Name(*map) != "Identity")
        throw PdfExcpt(kContext, "Invalid CIDToGIDMap entry in CID font");
}

// W mixes two forms: "first last width" for a range and "first [w w ...]" for consecutive CIDs.
// For example, [1 3 500 10 [600 700]] gives 1..3 at 0.5, 10..10 at 0.6 and 11..11 at 0.7.
void CPdfCIDFont::ReadWidths(CPdfDictionary& descendant)
{
    const CPdfArray* w = m_document.LookupArray(descendant, "W");
    if (!w)
        return;
    const int length = w->GetCount();
    int i = 0;
    // An entry needs at least two elements, so a single leftover one is ignored: [1 3 500 7] drops
    // the 7, but [1 3 500 7 9] raises because the last range has no width.
    while (i + 1 < length) {
        const IPdfObject* a = w->GetAt(i);
        const IPdfObject* b = w->GetAt(i + 1);
        if (fontvalues::IsNumber(a) && fontvalues::IsNumber(b) && i + 2 < length) {
            const IPdfObject* width = w->GetAt(i + 2);
            if (!fontvalues::IsNumber(width))
                throw PdfExcpt(kContext, "Bad widths array in type 0 font");
            m_widths.push_back(
                {fontvalues::Integer(*a), fontvalues::Integer(*b), fontvalues::Number(*width) * 0.001});
            i += 3;
        } else if (fontvalues::IsNumber(a) && b->GetType() == PdfObjectType::Array) {
            const CPdfArray& widths = static_cast<const CPdfArray&>(*b);
            // Counted in 64 bits so that stepping past the largest 32-bit CID does not overflow;
            // the stored value is clamped below.
            int64_t cid = fontvalues::Integer(*a);
            for (int j = 0; j < widths.GetCount(); ++j, ++cid) {
                const IPdfObject* width = widths.GetAt(j);
                if (!fontvalues::IsNumber(width))
                    throw PdfExcpt(kContext, "Bad widths array in type 0 font");
                const int32_t clamped = static_cast<int32_t>(std::min<int64_t>(cid, INT32_MAX));
                m_widths.push_back({clamped, clamped, fontvalues::Number(*width) * 0.001});
            }
            i += 2;
        } else {
            throw PdfExcpt(kContext, "Bad widths array in type 0 font");
        }
    }
    // WidthOf's binary search needs this order. The sort is stable, so of two ranges with the same
    // first CID the one later in the file stays last and is the one found.
    std::stable_sort(m_widths.begin(), m_widths.end(),
                     [](const WidthException& x, const WidthException& y) { return x.first < y.first; });
}

void CPdfCIDFont::ReadVerticalWidths(CPdfDictionary& descendant)
{
    // DW2 counts only with exactly two elements, and each number replaces its default
    // independently of the other.
    if (const CPdfArray* dw2 = m_document.LookupArray(descendant, "DW2"); dw2 && dw2->GetCount() == 2) {
        if (const IPdfObject* originY = dw2->GetAt(0); fontvalues::IsNumber(originY))
            m_defaultOriginY = fontvalues::Number(*originY) * 0.001;
        if (const IPdfObject* height = dw2->GetAt(1); fontvalues::IsNumber(height))
            m_defaultHeight = fontvalues::Number(*height) * 0.001;
    }

    const CPdfArray* w2 = m_document.LookupArray(descendant, "W2");
    if (!w2)
        return;
    const char* const kBadW2 = "Bad widths (W2) array in type 0 font";
    // Unlike DW2, a non-number inside W2 is an error.
    auto number = [&](const CPdfArray& array, int index) {
        const IPdfObject* value = array.GetAt(index);
        if (!fontvalues::IsNumber(value))
            throw PdfExcpt(kContext, kBadW2);
        return fontvalues::Number(*value);
    };
    const int length = w2->GetCount();
    int i = 0;
    while (i + 1 < length) {
        const IPdfObject* a = w2->GetAt(i);
        const IPdfObject* b = w2->GetAt(i + 1);
        // The range form takes five elements, two CIDs and three numbers, hence the check up to i
        // + 4.
        if (fontvalues::IsNumber(a) && fontvalues::IsNumber(b) && i + 4 < length) {
            m_verticalWidths.push_back({fontvalues::Integer(*a), fontvalues::Integer(*b),
                                        number(*w2, i + 2) * 0.001, number(*w2, i + 3) * 0.001,
                                        number(*w2, i + 4) * 0.001});
            i += 5;
        } else if (fontvalues::IsNumber(a) && b->GetType() == PdfObjectType::Array) {
            const CPdfArray& triples = static_cast<const CPdfArray&>(*b);
            int64_t cid = fontvalues::Integer(*a);
            // Each CID takes three numbers, so six numbers after 7 describe CIDs 7 and 8. An
            // incomplete group at the end is dropped without an error.
            for (int j = 0; j + 2 < triples.GetCount(); j += 3, ++cid) {
                const int32_t clamped = static_cast<int32_t>(std::min<int64_t>(cid, INT32_MAX));
                m_verticalWidths.push_back({clamped, clamped, number(triples, j) * 0.001,
                                            number(triples, j + 1) * 0.001, number(triples, j + 2) * 0.001});
            }
            i += 2;
        } else {
            throw PdfExcpt(kContext, kBadW2);
        }
    }
    std::stable_sort(
        m_verticalWidths.begin(), m_verticalWidths.end(),
        [](const VerticalException& x, const VerticalException& y) { return x.first < y.first; });
}

// Only one candidate range is tested. With ranges 1..3 and 10..11, CID 5 lands on 1..3, lies above
// its end and gets the default width. CIDs are compared in 64 bits so that large unsigned values
// do not turn negative.
double CPdfCIDFont::WidthOf(uint32_t cid) const
{
    // The exception with the largest first CID not above cid.
    auto it =
        std::upper_bound(m_widths.begin(), m_widths.end(), static_cast<int64_t>(cid),
                         [](int64_t value, const WidthException& entry) { return value < entry.first; });
    // At the beginning there is no candidate: the list is empty or each range starts above the
    // CID.
    if (it != m_widths.begin()) {
        --it;
        if (static_cast<int64_t>(cid) <= it->last)
            return it->width;
    }
    return m_defaultWidth;
}

// The byte arguments are ignored: the caller must have put the decoded two-byte value in `code`,
// which is read here as input. The advance is horizontal only, with dy and the origin zero.
// `unicode` may be null, which gives a count of 0.
int CPdfCIDFont::GetNextChar(const unsigned char*, int, uint32_t& code, uint32_t* unicode,
                             int unicodeCapacity, int& unicodeCount, double& dx, double& dy, double& originX,
                             double& originY) const
{
    dy = originX = originY = 0;
    if (!m_cmap) {
        code = 0;
        unicodeCount = 0;
        dx = 0;
        return 1;
    }
    unicodeCount = m_toUnicode && unicode ? m_toUnicode->GetUnicode(code, unicode, unicodeCapacity) : 0;
    dx = WidthOf(code);
    return 2;
}

// The return value is 1 in every case, so the answer lies in `code`: 0 when no code is found, and
// unchanged when there is no CMap.
int CPdfCIDFont::GetCodeForUnicode(uint32_t& code, uint32_t unicode) const
{
    if (!m_cmap)
        return 1;
    if (!m_toUnicode || !m_toUnicode->FindCode(code, unicode))
        code = 0;
    return 1;
}

// Returns 0 when no code has exactly these values, so a match on code 0 looks the same as no
// match.
uint32_t CPdfCIDFont::GetCodeForUnicodes(const uint32_t* unicode, int count) const
{
    uint32_t code = 0;
    if (!m_cmap || !m_toUnicode || !m_toUnicode->FindCodeForValues(code, unicode, count))
        return 0;
    return code;
}

// The width is a fraction of the em, so a W entry of 500 is returned as 0.5.
double CPdfCIDFont::GetCharWidth(uint32_t code) const
{
    return m_cmap ? WidthOf(code) : 0;
}
