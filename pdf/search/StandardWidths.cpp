// Standard widths for codes a non-embedded standard font's /Widths leave at 0.
#include "pdf/search/StandardWidths.h"

#include "pdf/content/PdfContentStream.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFont8Bit.h"
#include "pdf/fonts/StandardFonts.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfNumeric.h"

#include <memory>

namespace {

// As many as the font set follows from a Font resource entry.
constexpr int kMaxReferenceHops = 32;

IPdfObject* Resolved(CPdfDocument& document, IPdfObject* value)
{
    for (int hop = 0; value && value->GetType() == PdfObjectType::IndirectRef; ++hop) {
        if (hop == kMaxReferenceHops)
            return nullptr;
        value = document.ResolveReference(static_cast<const CPdfIndirectRef&>(*value));
    }
    return value;
}

// The dictionary the font was built from: its object, or for a font written
// directly into the page's Font resources, the entry there.
CPdfDictionary* FontDictionary(CPdfDocument& document, int page, const CPdfFont& font)
{
    IPdfObject* value = nullptr;
    if (font.GetId().GetNumber() != -1) {
        value = document.ResolveReference(font.GetId());
    } else {
        CPdfDictionary* pageDictionary = document.GetPage(page);
        CPdfDictionary* resources = pageDictionary ? document.GetResources(*pageDictionary) : nullptr;
        CPdfDictionary* fonts = resources ? document.LookupDictionary(*resources, "Font") : nullptr;
        value = fonts ? fonts->Lookup(font.GetTag()) : nullptr;
    }
    value = Resolved(document, value);
    return value && value->GetType() == PdfObjectType::Dictionary ? static_cast<CPdfDictionary*>(value)
                                                                  : nullptr;
}

// /FirstChar or /LastChar as the font model reads it: outside 0 to 255 it
// is `fallback`.
int CharBound(CPdfDocument& document, const CPdfDictionary& dictionary, const char* key, int fallback)
{
    const CPdfNumeric* number = document.LookupNumeric(dictionary, key);
    if (!number)
        return fallback;
    const double value = number->IsInteger() ? number->GetInt() : number->GetReal();
    return value >= 0 && value <= 255 ? static_cast<int>(value) : fallback;
}

std::unique_ptr<CPdfNumeric> Width(int value)
{
    return std::make_unique<CPdfNumeric>(value);
}

// The code's range in /Widths as the font model reads it: /FirstChar and
// /LastChar (0 and 255 when missing or outside), /LastChar cut to the
// array's end.
struct WidthsRange {
    int first = 0;
    int last = 255;
};

WidthsRange RangeOf(CPdfDocument& document, const CPdfDictionary& dictionary, const CPdfArray& widths)
{
    WidthsRange range{CharBound(document, dictionary, "FirstChar", 0),
                      CharBound(document, dictionary, "LastChar", 255)};
    if (widths.GetCount() < range.last - range.first + 1)
        range.last = range.first + widths.GetCount() - 1; // the rest reads the missing width
    return range;
}

// The width /Widths gives the code (1/1000 units): a number other than 0
// within the range; false when there is none.
bool WidthsGive(const CPdfArray& widths, const WidthsRange& range, int code, double& given)
{
    if (code < range.first || code > range.last)
        return false;
    const IPdfObject* element = widths.GetAt(code - range.first);
    if (!element || element->GetType() != PdfObjectType::Numeric)
        return false;
    const auto& number = static_cast<const CPdfNumeric&>(*element);
    given = number.IsInteger() ? number.GetInt() : number.GetReal();
    return given != 0.0;
}

// Writes `width` for `code` into /Widths, whose range it widens when the
// code lies outside.
void WriteWidth(CPdfDictionary& dictionary, CPdfArray& widths, const WidthsRange& range, int code, int width)
{
    const bool shared = dictionary.Lookup("Widths")->GetType() != PdfObjectType::Array;
    if (code < range.first) {
        CPdfArray grown;
        grown.Attach(Width(width));
        for (int between = code + 1; between < range.first; ++between)
            grown.Attach(Width(0));
        for (int i = 0; i < widths.GetCount(); ++i)
            grown.Add(*widths.GetAt(i));
        // The fonts sharing an indirect array read it from their own
        // /FirstChar: this one takes a copy that starts earlier.
        if (shared)
            dictionary.Attach("Widths", std::make_unique<CPdfArray>(std::move(grown)));
        else
            widths = std::move(grown);
        dictionary.Attach("FirstChar", Width(code));
        dictionary.Attach("LastChar", Width(range.last));
        return;
    }

    const int index = code - range.first;
    // Elements beyond /LastChar stay as they are (a shared array may need
    // them); codes this font never used may read them now.
    while (widths.GetCount() <= index)
        widths.Attach(Width(0));
    if (code > range.last)
        dictionary.Attach("LastChar", Width(code));
    if (IPdfObject* element = widths.GetAt(index); element->GetType() == PdfObjectType::Numeric) {
        static_cast<CPdfNumeric*>(element)->SetInt(width);
        return;
    }
    // Not a number (the font model read none): the element is replaced.
    CPdfArray rebuilt;
    for (int i = 0; i < widths.GetCount(); ++i) {
        if (i == index)
            rebuilt.Attach(Width(width));
        else
            rebuilt.Add(*widths.GetAt(i));
    }
    widths = std::move(rebuilt);
}

} // namespace

bool GiveStandardWidth(CPdfContentStream& stream, CPdfFont& font, std::uint32_t code, double& width)
{
    auto* simple = dynamic_cast<CPdf8BitFont*>(&font);
    CPdfDocument* document = stream.GetDocument();
    if (!simple || !document || code > 255 || simple->GetType() == CPdfFontType::Type3 ||
        simple->GetEmbeddedFontFile().GetNumber() != -1)
        return false;
    // The font model has put the standard name in place of a common one.
    const StandardFontMetrics* metrics = FindStandardFont(simple->GetName());
    const char* glyph = simple->GetCharName(code);
    int standard = 0;
    if (!metrics || !glyph || !metrics->FindWidth(glyph, standard) || standard == 0)
        return false;
    CPdfDictionary* dictionary = FontDictionary(*document, stream.GetPage(), *simple);
    // Without /Widths the font model took the standard widths already.
    CPdfArray* widths = dictionary ? document->LookupArray(*dictionary, "Widths") : nullptr;
    if (!widths)
        return false;
    const WidthsRange range = RangeOf(*document, *dictionary, *widths);
    double given = 0.0;
    if (WidthsGive(*widths, range, static_cast<int>(code), given)) {
        // Given since the font was read, through another font sharing the
        // array, or by the producer: the font only has to follow.
        if (simple->GetCharWidth(code) == given * 0.001)
            return false;
    } else {
        WriteWidth(*dictionary, *widths, range, static_cast<int>(code), standard);
        given = standard;
    }

    width = given * 0.001;
    simple->SetCharWidth(code, width);
    // The page in edit was read with the font; it keeps its items, and
    // counts as changed before the font change is told so that the cache
    // keeps it: the replacement that asked for the code changes it anyway.
    stream.MarkTextChanged();
    if (simple->GetId().GetNumber() != -1)
        document->FontChanged(simple->GetId().GetNumber());
    return true;
}
