// The parts of a font read from its descriptor and from the streams it
// names: the embedded font program and the ToUnicode map.

#include <cstring>

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/CharCodeToUnicode.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFontValues.h"

namespace {

const char* const kDescriptorContext = "CPdfFont::ReadFontDescriptor";
const char* const kFontFileContext = "CPdfFont::ReadEmbFontFile";
const char* const kTypeMismatch = "Mismatch between font type and embedded font file";
const char* const kUnknownFontFile = "Unknown embedded font type";

// Lookups here can yield the reference itself, which is what m_embeddedFontFile stores so that the
// program is fetched only when needed. Null and direct values give null.
const CPdfIndirectRef* AsReference(const IPdfObject* value)
{
    if (value && value->GetType() == PdfObjectType::IndirectRef)
        return static_cast<const CPdfIndirectRef*>(value);
    return nullptr;
}

} // namespace

// Overrides the metrics the caller has already set, leaving alone those the descriptor lacks. It
// may also refine m_type, so code that chooses a font program reader by type has to run after it.
// A program that does not fit the font type raises PdfExcpt.
void CPdfFont::ReadFontDescriptor(CPdfDictionary& fontDictionary)
{
    // Reset before the early return, so a font without a descriptor still has defined values.
    // Object number -1 means no embedded program, and the encoding code tests for it before
    // reading one.
    m_flags = kDefaultFlags;
    m_embeddedFontFile = CPdfIndirectRef(-1, -1);
    m_missingWidth = 0;

    CPdfDictionary* descriptor = m_document.LookupDictionary(fontDictionary, "FontDescriptor");
    if (!descriptor)
        return;

    if (const IPdfObject* flags = descriptor->Lookup("Flags"); fontvalues::IsNumber(flags))
        m_flags = fontvalues::Integer(*flags);
    // A simple font may later replace this with the name found inside the program itself.
    if (const IPdfObject* fontName = descriptor->Lookup("FontName"); fontvalues::IsName(fontName))
        m_embeddedFontName = fontvalues::Name(*fontName);

    // The first reference found wins, in the order FontFile, FontFile2, FontFile3. Later keys are
    // then skipped together with their type checks, so a Type1 font with both FontFile and
    // FontFile2 uses the first and does not throw.
    bool haveFile = false;
    if (const CPdfIndirectRef* file = AsReference(descriptor->Lookup("FontFile"))) {
        if (m_type != CPdfFontType::Type1)
            throw PdfExcpt(kDescriptorContext, kTypeMismatch);
        m_embeddedFontFile.AssignRef(*file);
        haveFile = true;
    }
    if (const CPdfIndirectRef* file = AsReference(descriptor->Lookup("FontFile2")); file && !haveFile) {
        // A TrueType program can serve a simple font or a CID font, hence two accepted types.
        if (m_type != CPdfFontType::TrueType && m_type != CPdfFontType::CIDType2)
            throw PdfExcpt(kDescriptorContext, kTypeMismatch);
        m_embeddedFontFile.AssignRef(*file);
        haveFile = true;
    }
    if (const CPdfIndirectRef* file = AsReference(descriptor->Lookup("FontFile3")); file && !haveFile) {
        IPdfObject* value = Resolve(descriptor->Lookup("FontFile3"));
        // If the reference does not lead to a stream, the font counts as having no embedded
        // program and nothing is raised.
        if (value && value->GetType() == PdfObjectType::Stream) {
            // A program without a Subtype cannot be told apart from an
            // unknown one.
            const IPdfObject* subtypeValue =
                static_cast<CPdfStream*>(value)->GetDictionary().Lookup("Subtype");
            const std::string subtype =
                fontvalues::IsName(subtypeValue) ? fontvalues::Name(*subtypeValue) : "";
            if (subtype == "Type1") {
                if (m_type != CPdfFontType::Type1)
                    throw PdfExcpt(kDescriptorContext, kTypeMismatch);
            } else if (subtype == "Type1C") {
                // The font dictionary says Type1 for both formats, so the stream's Subtype
                // decides. The encoding code relies on this change to pick the CFF reader instead
                // of the Type 1 reader.
                if (m_type == CPdfFontType::Type1)
                    m_type = CPdfFontType::Type1C;
                else if (m_type != CPdfFontType::Type1C)
                    throw PdfExcpt(kDescriptorContext, kTypeMismatch);
            } else if (subtype == "TrueType") {
                if (m_type != CPdfFontType::TrueType)
                    throw PdfExcpt(kDescriptorContext, kTypeMismatch);
            } else if (subtype == "CIDFontType0C") {
                if (m_type != CPdfFontType::CIDType0)
                    throw PdfExcpt(kDescriptorContext, kTypeMismatch);
                m_type = CPdfFontType::CIDType0C;
            } else {
                throw PdfExcpt(kDescriptorContext, kUnknownFontFile);
            }
            // Assigned only after the checks have passed.
            m_embeddedFontFile.AssignRef(*file);
        }
    }

    // Kept in thousandths, unlike the metrics below; ReadWidths does the scaling.
    if (const IPdfObject* missingWidth = descriptor->Lookup("MissingWidth");
        fontvalues::IsNumber(missingWidth))
        m_missingWidth = fontvalues::Number(*missingWidth);
    // Zero counts as not given and keeps the earlier value, such as the 0.95 default of a simple
    // font.
    if (const IPdfObject* ascent = descriptor->Lookup("Ascent"); fontvalues::IsNumber(ascent)) {
        if (const double value = fontvalues::Number(*ascent); value != 0)
            m_ascent = value * 0.001;
    }
    if (const IPdfObject* descent = descriptor->Lookup("Descent"); fontvalues::IsNumber(descent)) {
        // Descent is stored as negative whichever sign the file uses: both 212 and -212 become
        // -0.212.
        if (const double value = fontvalues::Number(*descent); value != 0)
            m_descent = value > 0 ? -value * 0.001 : value * 0.001;
    }
    if (const CPdfArray* box = m_document.LookupArray(*descriptor, "FontBBox")) {
        // Missing or non-numeric corners keep their earlier values. For Type 3 fonts, Build later
        // overwrites these with the font's own unscaled box.
        for (int i = 0; i < 4 && i < box->GetCount(); ++i) {
            if (const IPdfObject* element = box->GetAt(i); fontvalues::IsNumber(element))
                m_fontBBox[static_cast<size_t>(i)] = fontvalues::Number(*element) * 0.001;
        }
    }
}

// Returns a copy of the decoded program that the caller owns. The callers among the simple font's
// methods first check that the object number is not -1.
std::unique_ptr<unsigned char[]> CPdfFont::ReadEmbFontFile(int& length)
{
    length = 0;
    IPdfObject* value = Resolve(m_document.ResolveReference(m_embeddedFontFile));
    if (!value || value->GetType() != PdfObjectType::Stream) {
        // Clearing the reference before throwing makes later callers see a font without a program
        // instead of failing again.
        m_embeddedFontFile.SetNumber(-1);
        throw PdfExcpt(kFontFileContext, kUnknownFontFile);
    }
    CPdfStream& stream = static_cast<CPdfStream&>(*value);
    if (!stream.IsDecoded())
        stream.Inflate();
    length = stream.GetDataLength();
    // The extra byte holds a terminating zero, which length does not count; it also keeps the
    // allocation non-empty for an empty stream.
    auto bytes = std::make_unique<unsigned char[]>(static_cast<size_t>(length) + 1);
    std::memcpy(bytes.get(), stream.GetData(), static_cast<size_t>(length));
    bytes[static_cast<size_t>(length)] = 0;
    return bytes;
}

// Takes ownership of the map and hands it back, unchanged when the font has no ToUnicode stream.
// Simple fonts pass the map built from glyph names and 8 bits, the size of their codes.
CharCodeToUnicodePtr CPdfFont::LoadToUnicode(CPdfDictionary& fontDictionary, int bits,
                                             CharCodeToUnicodePtr map)
{
    CPdfStream* stream = m_document.LookupStream(fontDictionary, "ToUnicode");
    if (!stream)
        return map;
    if (!stream->IsDecoded())
        stream->Inflate();
    const char* text = stream->GetData();
    const size_t length = static_cast<size_t>(stream->GetDataLength());
    // Merging lets the stream add to the values derived from glyph names; only a caller without a
    // map gets one built from the stream alone.
    if (map)
        map->MergeCMapText(text, length, bits);
    else
        map.reset(CCharCodeToUnicode::FromCMapText(text, length, bits));
    return map;
}
