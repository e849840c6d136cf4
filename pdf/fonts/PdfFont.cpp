/*
 * Holds what simple and composite fonts share: the initial state, the following of references and
 * the choice of concrete class. FromDictionary reads BaseFont and Subtype, then hands the
 * dictionary to the chosen constructor, which does the remaining reading. Resolve serves the
 * derived classes while they read.
 */
#include "pdf/fonts/PdfFont.h"

#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfCIDFont.h"
#include "pdf/fonts/PdfFont8Bit.h"
#include "pdf/fonts/PdfFontValues.h"
#include "pdf/objects/PdfDictionary.h"

namespace {

// Reference chains longer than this are treated as broken (and loops end).
constexpr int kMaxReferenceHops = 32;

} // namespace

// Both names start as BaseFont, and an embedded file number of -1 means no program.
CPdfFont::CPdfFont(CPdfDocument& document, const std::string& tag, const CPdfIndirectRef& reference,
                   const std::string& baseFont, CPdfFontType type)
    : m_document(document), m_tag(tag), m_id(reference.GetNumber(), reference.GetGeneration()),
      m_name(baseFont), m_writtenName(baseFont), m_type(type), m_flags(kDefaultFlags),
      m_embeddedFontFile(-1, -1)
{
}

CPdfFont::~CPdfFont() = default;

// Follows up to 32 references; if the result is still a reference, it returns null, which also
// ends a cycle. A null or direct value comes back unchanged.
IPdfObject* CPdfFont::Resolve(IPdfObject* value) const
{
    for (int hop = 0; value && value->GetType() == PdfObjectType::IndirectRef; ++hop) {
        if (hop == kMaxReferenceHops)
            return nullptr;
        value = m_document.ResolveReference(static_cast<const CPdfIndirectRef&>(*value));
    }
    return value;
}

std::unique_ptr<CPdfFont> CPdfFont::FromDictionary(CPdfDocument& document, const std::string& tag,
                                                   const CPdfIndirectRef& reference,
                                                   CPdfDictionary& dictionary)
{
    std::string baseFont;
    if (const IPdfObject* value = dictionary.Lookup("BaseFont"); fontvalues::IsName(value))
        baseFont = fontvalues::Name(*value);

    std::string subtype;
    if (const IPdfObject* value = dictionary.Lookup("Subtype"); fontvalues::IsName(value))
        subtype = fontvalues::Name(*value);

    // Type0 passes no type, because the descendant decides it.
    if (subtype == "Type0")
        return std::make_unique<CPdfCIDFont>(document, tag, reference, dictionary, baseFont);

    // A missing or unrecognised Subtype is no error: it still builds an 8-bit font, with type
    // Unknown.
    CPdfFontType type = CPdfFontType::Unknown;
    if (subtype == "Type1" || subtype == "MMType1")
        type = CPdfFontType::Type1;
    else if (subtype == "Type1C")
        type = CPdfFontType::Type1C;
    else if (subtype == "Type3")
        type = CPdfFontType::Type3;
    else if (subtype == "TrueType")
        type = CPdfFontType::TrueType;
    return std::make_unique<CPdf8BitFont>(document, tag, reference, dictionary, type, baseFont);
}
