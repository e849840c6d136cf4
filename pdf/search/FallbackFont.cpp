// A composite font drawing the characters the tags' fonts lack.
#include "pdf/search/FallbackFont.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/PdfFontSet.h"
#include "pdf/fonts/ReplacementFontObjects.h"
#include "pdf/fonts/TrueTypeEmbedding.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirect.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfStream.h"
#include "pdf/objects/PdfString.h"
#include "pdf/search/PageFontNames.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const char* const kContext = "CPdfFallbackFont";

// The descriptor flags that differ from a simple font's: the glyphs are
// reached by id, not through a standard Latin encoding.
constexpr int kSymbolic = 4;
constexpr int kNonsymbolic = 32;

std::unique_ptr<CPdfName> Name(std::string_view name)
{
    return std::make_unique<CPdfName>(name);
}

std::unique_ptr<CPdfString> Text(std::string_view text)
{
    return std::make_unique<CPdfString>(text.data(), static_cast<int>(text.size()));
}

std::unique_ptr<CPdfArray> Numbers(std::initializer_list<int> values)
{
    auto array = std::make_unique<CPdfArray>();
    for (const int value : values)
        array->Attach(std::make_unique<CPdfNumeric>(value));
    return array;
}

// A /W array: each run of consecutive glyph ids as "first [w1 w2 ...]".
std::unique_ptr<CPdfArray> WidthsArray(const std::vector<std::uint16_t>& glyphs, const CGlyphIdFont& font)
{
    auto widths = std::make_unique<CPdfArray>();
    // Ids 5, 6 and 9 give 5 [w5 w6] 9 [w9]. The ids should be ascending, since a run grows only
    // while the next id is exactly one higher; unordered ids would break into many short runs.
    for (size_t i = 0; i < glyphs.size();) {
        auto run = std::make_unique<CPdfArray>();
        const size_t first = i;
        // The body runs before the test, so a run always holds at least its first glyph and i
        // always advances.
        do {
            run->Attach(std::make_unique<CPdfNumeric>(font.AdvanceOf(glyphs[i])));
            ++i;
        } while (i < glyphs.size() && glyphs[i] == glyphs[i - 1] + 1);
        widths->Attach(std::make_unique<CPdfNumeric>(static_cast<int>(glyphs[first])));
        widths->Attach(std::move(run));
    }
    return widths;
}

// A stream object holding `data`, compressed.
std::unique_ptr<CPdfStream> CompressedStream(std::string data)
{
    auto stream = std::make_unique<CPdfStream>();
    stream->SetData(std::move(data), true);
    stream->Deflate();
    return stream;
}

// Looks the object up by number at the time of use instead of keeping a pointer from when it was
// added. Throws when the number leads to nothing or to something other than a dictionary, so
// callers need no null check.
CPdfDictionary& DictionaryOf(CPdfDocument& document, int number)
{
    CPdfIndirect* object = document.FindObject(number);
    auto* dictionary = object ? dynamic_cast<CPdfDictionary*>(object->GetObject()) : nullptr;
    if (!dictionary)
        throw PdfExcpt(kContext, "The fallback font's objects are gone");
    return *dictionary;
}

} // namespace

CPdfFallbackFont::CPdfFallbackFont(CPdfDocument& document, const std::string& path)
    : m_document(document), m_font(std::make_unique<CGlyphIdFont>(path))
{
}

CPdfFallbackFont::~CPdfFallbackFont() = default;

const std::string& CPdfFallbackFont::FamilyName() const
{
    return m_font->FamilyName();
}

// Returns an empty glyph, with no font set, once Finish has run, when the file lacks the
// character, or when the page does not exist. A glyph is recorded as drawn only after the page has
// its font, so the subset made by Finish holds just what was handed out.
FallbackGlyph CPdfFallbackFont::GlyphFor(int page, const CPdfFont*, std::uint32_t character)
{
    FallbackGlyph glyph;
    // Glyph 0 is the missing-glyph shape in a TrueType file, so it can also stand for "nothing to
    // give" after Finish.
    const std::uint16_t id = m_finished ? 0 : m_font->GlyphFor(character);
    if (id == 0)
        return glyph;
    glyph.font = FontOnPage(page);
    if (!glyph.font)
        return glyph;
    // With /Identity-H and an /Identity glyph map, the character code, the CID and the glyph id
    // are one number, so no translation is needed.
    glyph.code = id;
    // Advances are in thousandths of the font size: 556 becomes 0.556.
    glyph.width = m_font->AdvanceOf(id) / 1000.0;
    m_drawn.emplace(id, character); // a glyph drawn for two characters reads as the first
    return glyph;
}

// Adds the descendant font and the Type0 font over it, once per document. Both carry the plain
// PostScript name and have no descriptor or font program yet; Finish supplies those.
void CPdfFallbackFont::AddFontObjects()
{
    if (m_type0Number != 0)
        return;
    const std::string& name = m_font->Description().postScriptName;
    // Until Finish the descendant carries the width of every glyph, so that
    // the font a page reads meanwhile measures any code drawn in it.
    std::vector<std::uint16_t> every(static_cast<size_t>(std::min(m_font->GlyphCount(), 0x10000)));
    // The count is capped at 65536, so the highest id is 65535 and the cast to 16 bits loses
    // nothing.
    for (size_t id = 0; id < every.size(); ++id)
        every[id] = static_cast<std::uint16_t>(id);

    auto systemInfo = std::make_unique<CPdfDictionary>();
    systemInfo->Attach("Registry", Text("Adobe"));
    systemInfo->Attach("Ordering", Text("Identity"));
    systemInfo->Attach("Supplement", std::make_unique<CPdfNumeric>(0));
    auto cidFont = std::make_unique<CPdfDictionary>();
    cidFont->Attach("Type", Name("Font"));
    cidFont->Attach("Subtype", Name("CIDFontType2"));
    cidFont->Attach("BaseFont", Name(name));
    cidFont->Attach("CIDSystemInfo", std::move(systemInfo));
    cidFont->Attach("DW", std::make_unique<CPdfNumeric>(1000));
    cidFont->Attach("W", WidthsArray(every, *m_font));
    cidFont->Attach("CIDToGIDMap", Name("Identity"));
    // The descendant goes in first because the Type0 dictionary needs its reference.
    const CPdfIndirectRef cidFontRef = m_document.AddNewObject(std::move(cidFont));

    auto descendants = std::make_unique<CPdfArray>();
    descendants->Add(cidFontRef);
    auto type0 = std::make_unique<CPdfDictionary>();
    type0->Attach("Type", Name("Font"));
    type0->Attach("Subtype", Name("Type0"));
    type0->Attach("BaseFont", Name(name));
    type0->Attach("Encoding", Name("Identity-H"));
    type0->Attach("DescendantFonts", std::move(descendants));
    // This number doubles as the mark that the objects exist, so it is set only after both have
    // been added; an exception before this point leaves it 0.
    m_type0Number = m_document.AddNewObject(std::move(type0)).GetNumber();
    m_cidFontNumber = cidFontRef.GetNumber();
}

// Gives the page the fallback font under a resource name and returns the font object read back
// from the document, remembered per page so that the work is done once. A page that does not exist
// yields null before any font object is added, and is not remembered.
CPdfFont* CPdfFallbackFont::FontOnPage(int page)
{
    const auto known = m_fontOfPage.find(page);
    if (known != m_fontOfPage.end())
        return known->second;
    CPdfDictionary* dictionary = m_document.GetPage(page);
    if (!dictionary)
        return nullptr;
    // Must come before the naming below, which refers to the Type0 object by its number.
    AddFontObjects();
    const std::string name = ResourceNameOn(*dictionary);
    // The font as the page's text sees it: its items refer to it, so the
    // page contents keep it alive.
    CPdfDictionary fonts;
    // A temporary resource dictionary with this single entry makes the font set load only the
    // fallback font, not the page's other fonts.
    fonts.Set(name, CPdfIndirectRef(m_type0Number, 0));
    std::unique_ptr<CPdfFontSet> set = ContentFontAccess::MakeFontSet(m_document, fonts);
    CPdfFont* font = ContentFontAccess::FindByTag(*set, name);
    if (!font)
        throw PdfExcpt(kContext, "The fallback font cannot be read back");
    // The set owns the font, so it is handed over before the raw pointer is remembered; if it were
    // dropped at the end of this function, m_fontOfPage would hold a dangling pointer.
    CPdfPageContents::Of(m_document).KeepFonts(std::move(set));
    m_fontOfPage.emplace(page, font);
    return font;
}

std::string CPdfFallbackFont::ResourceNameOn(CPdfDictionary& page)
{
    // The font job's font may hold the first name.
    return NameFontOnPage(m_document, page, CPdfIndirectRef(m_type0Number, 0), kContext).name;
}

void CPdfFallbackFont::Finish()
{
    if (m_finished)
        return;
    // Set before the early return below, so that GlyphFor stops giving glyphs even when none had
    // been drawn.
    m_finished = true;
    if (m_type0Number == 0 || m_drawn.empty())
        return;
    // The map iterates in ascending id order without duplicates, which gives WidthsArray the order
    // it needs to form runs.
    std::vector<std::uint16_t> glyphs;
    for (const auto& [id, character] : m_drawn)
        glyphs.push_back(id);
    std::string program = m_font->Subset(glyphs);
    const TrueTypeEmbedding& facts = m_font->Description();
    // The tag is computed from the subset program, so this has to happen before the program is
    // moved into its stream.
    const std::string baseName = SubsetTag(program) + "+" + facts.postScriptName;

    // /Length1 is the size of the font program before compression, so it is taken here, while the
    // string still holds the data.
    const auto programLength = static_cast<int>(program.size());
    std::unique_ptr<CPdfStream> programStream = CompressedStream(std::move(program));
    programStream->GetDictionary().Attach("Length1", std::make_unique<CPdfNumeric>(programLength));
    const CPdfIndirectRef programRef = m_document.AddNewObject(std::move(programStream));
    const CPdfIndirectRef toUnicodeRef =
        m_document.AddNewObject(CompressedStream(GlyphIdToUnicodeCMap(m_drawn)));

    auto descriptor = std::make_unique<CPdfDictionary>();
    descriptor->Attach("Type", Name("FontDescriptor"));
    descriptor->Attach("FontName", Name(baseName));
    // The two flags exclude each other, so one is cleared as the other is set: 34 (nonsymbolic and
    // serif) becomes 6 (symbolic and serif).
    descriptor->Attach("Flags", std::make_unique<CPdfNumeric>((facts.flags & ~kNonsymbolic) | kSymbolic));
    descriptor->Attach("FontBBox", Numbers({facts.bbox[0], facts.bbox[1], facts.bbox[2], facts.bbox[3]}));
    descriptor->Attach("ItalicAngle", std::make_unique<CPdfNumeric>(facts.italicAngle));
    descriptor->Attach("Ascent", std::make_unique<CPdfNumeric>(facts.ascent));
    descriptor->Attach("Descent", std::make_unique<CPdfNumeric>(facts.descent));
    descriptor->Attach("CapHeight", std::make_unique<CPdfNumeric>(facts.capHeight));
    descriptor->Attach("StemV", std::make_unique<CPdfNumeric>(facts.stemV));
    descriptor->Set("FontFile2", programRef);
    const CPdfIndirectRef descriptorRef = m_document.AddNewObject(std::move(descriptor));

    // The existing dictionaries are completed in place. Their object numbers stay the same, so the
    // references already placed in page resources lead to the finished font.
    CPdfDictionary& cidFont = DictionaryOf(m_document, m_cidFontNumber);
    cidFont.Attach("BaseFont", Name(baseName));
    // Replaces the widths of every glyph with those of the drawn ones; other ids now fall back to
    // the /DW of 1000.
    cidFont.Attach("W", WidthsArray(glyphs, *m_font));
    cidFont.Set("FontDescriptor", descriptorRef);
    CPdfDictionary& type0 = DictionaryOf(m_document, m_type0Number);
    type0.Attach("BaseFont", Name(baseName));
    type0.Set("ToUnicode", toUnicodeRef);
    // Pages read with the unfinished font read it again.
    m_document.FontChanged(m_type0Number);
}
