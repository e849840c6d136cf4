// Setting the tags of a document in a TrueType font the user picked.
#include "pdf/search/FontReplacement.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/ContentFontAccess.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/AfmMetrics.h"
#include "pdf/fonts/PdfFontSet.h"
#include "pdf/fonts/ReplacementFontObjects.h"
#include "pdf/fonts/TrueTypeEmbedding.h"
#include "pdf/objects/PdfIndirect.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfStream.h"
#include "pdf/search/PageFontNames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace {

const char* const kContext = "CPdfFontReplacement";
const char* const kStep = "Replacing the font of the tags";

// One occurrence of a tag in a page's text, as a search found it.
struct Occurrence {
    int page = 0;
    std::wstring text; // with its delimiters
    // -1 when the search result lists no location.
    int location = -1;
};

} // namespace

struct CPdfFontReplacement::Impl {
    Impl(CPdfDocument& document, AfmMetrics metrics, TrueTypeEmbedding embedding)
        : document(document), metrics(std::move(metrics)), embedding(std::move(embedding))
    {
    }

    // Held by reference: the document must outlive this object, because the destructor may still
    // have to take back entries in its pages.
    CPdfDocument& document;
    AfmMetrics metrics;
    // AddFont moves the font program out of it; the glyph table and the measurements stay readable
    // afterwards.
    TrueTypeEmbedding embedding;
    std::vector<Occurrence> occurrences;
    // Filled in by AddFont. ResourceNameOn and FontNamed both point at it, so Finish runs AddFont
    // before RegisterPages.
    CPdfIndirectRef fontRef;
    bool fontAdded = false;
    // The new font as the pages' text sees it, one per resource name used
    // (the sets go to the page contents, which keep them).
    std::map<std::string, CPdfFont*> fontsByName;
    // Occurrences given a font, taken back when the replacement does not finish.
    std::vector<Occurrence> registered;
    // Resource entries added, taken out again when the replacement does not finish.
    std::vector<std::pair<CPdfDictionary*, std::string>> addedEntries;
    // Once set, the destructor leaves the document alone. Finish also sets it after undoing its
    // own work.
    bool finished = false;
    int replaced = 0;

    CPdfPageContents& Pages() { return CPdfPageContents::Of(document); }

    void AddFont();
    std::string ResourceNameOn(CPdfDictionary& page);
    CPdfFont& FontNamed(const std::string& name);
    bool RegisterPages();
    void Undo();
};

namespace {

// A stream object holding `data`, compressed.
std::unique_ptr<CPdfStream> CompressedStream(std::string data)
{
    // The bytes go in marked as decoded, so that Deflate has plain data to compress.
    auto stream = std::make_unique<CPdfStream>();
    stream->SetData(std::move(data), true);
    stream->Deflate();
    return stream;
}

} // namespace

void CPdfFontReplacement::Impl::AddFont()
{
    // The font program is moved away further down, so a second run would have nothing left to
    // embed.
    if (fontAdded)
        return;
    // A subset's name carries its tag; the name is that of the AFM's rule.
    const std::string baseName = SubsetTag(embedding.fontProgram) + "+" + metrics.BaseFontName();
    // Codes the font has no glyph for have no width: the replacement of a
    // tag then leaves out a character it cannot draw instead of drawing
    // nothing in its place.
    std::array<int, 256> widths = metrics.widths;
    // The widths are changed in a copy, so the metrics keep the values they were read with. A code
    // with width 600 but no glyph ends up as 0 here.
    for (size_t code = 0; code < widths.size(); ++code) {
        if (!embedding.hasGlyph[code])
            widths[code] = 0;
    }

    // The length is taken before the program is moved and compressed, because Length1 states the
    // size of the decoded TrueType data.
    const std::size_t programLength = embedding.fontProgram.size();
    std::unique_ptr<CPdfStream> program = CompressedStream(std::move(embedding.fontProgram));
    program->GetDictionary().Attach("Length1",
                                    std::make_unique<CPdfNumeric>(static_cast<int>(programLength)));
    const CPdfIndirectRef programRef = document.AddNewObject(std::move(program));
    const CPdfIndirectRef toUnicodeRef =
        document.AddNewObject(CompressedStream(WinAnsiToUnicodeCMap(embedding.hasGlyph)));

    // The descriptor and the font get their numbers by hand because their text must contain them
    // before they are parsed. This has to follow both AddNewObject calls, which take numbers too:
    // if the highest number is then 40, the descriptor becomes 41 and the font 42. Nothing else
    // may be added to the document before both are in.
    const int descriptorNumber = document.GetMaxObjectNumber() + 1;
    const std::string descriptorText = FontDescriptorText(descriptorNumber, baseName, embedding.bbox);
    std::unique_ptr<CPdfIndirect> descriptor = CPdfIndirect::ParseFromBuf(
        descriptorNumber, 0, descriptorText.data(), static_cast<int>(descriptorText.size()));
    // The values measured from the TrueType file are attached after parsing, and FontFile2 ties
    // the descriptor to the embedded program.
    if (auto* dictionary = dynamic_cast<CPdfDictionary*>(descriptor->GetObject())) {
        dictionary->Attach("Flags", std::make_unique<CPdfNumeric>(embedding.flags));
        dictionary->Attach("ItalicAngle", std::make_unique<CPdfNumeric>(embedding.italicAngle));
        dictionary->Attach("Ascent", std::make_unique<CPdfNumeric>(embedding.ascent));
        dictionary->Attach("Descent", std::make_unique<CPdfNumeric>(embedding.descent));
        dictionary->Attach("CapHeight", std::make_unique<CPdfNumeric>(embedding.capHeight));
        dictionary->Attach("StemV", std::make_unique<CPdfNumeric>(embedding.stemV));
        dictionary->Set("FontFile2", programRef);
    }
    document.AddObject(std::move(descriptor));

    const int fontNumber = descriptorNumber + 1;
    const std::string fontText = TrueTypeFontText(fontNumber, "TS1", baseName, descriptorNumber, widths);
    std::unique_ptr<CPdfIndirect> font =
        CPdfIndirect::ParseFromBuf(fontNumber, 0, fontText.data(), static_cast<int>(fontText.size()));
    if (auto* dictionary = dynamic_cast<CPdfDictionary*>(font->GetObject()))
        dictionary->Set("ToUnicode", toUnicodeRef);
    document.AddObject(std::move(font));
    // The generation is 0, matching the one the font object was parsed with above.
    fontRef = CPdfIndirectRef(fontNumber, 0);
    fontAdded = true;
}

std::string CPdfFontReplacement::Impl::ResourceNameOn(CPdfDictionary& page)
{
    // Only a name added just now is recorded. When pages share a font dictionary, the second page
    // finds the name already there and addedTo is null, so Undo removes the entry once and never
    // removes one that existed before.
    PageFontName named = NameFontOnPage(document, page, fontRef, kContext);
    if (named.addedTo)
        addedEntries.emplace_back(named.addedTo, named.name);
    return named.name;
}

// Reads the new font back through a font dictionary holding just this one entry, so it is loaded
// the way a page's fonts are. The result is cached by name: pages that all call it TS1 share one
// font object.
CPdfFont& CPdfFontReplacement::Impl::FontNamed(const std::string& name)
{
    CPdfFont*& font = fontsByName[name];
    if (!font) {
        CPdfDictionary fonts;
        fonts.Set(name, fontRef);
        std::unique_ptr<CPdfFontSet> set = ContentFontAccess::MakeFontSet(document, fonts);
        font = ContentFontAccess::FindByTag(*set, name);
        if (!font)
            throw PdfExcpt(kContext, "The new font cannot be read back");
        // The set is handed over only after the font was found in it; the cached pointer depends
        // on the set staying alive there.
        Pages().KeepFonts(std::move(set));
    }
    return *font;
}

// Sorting brings the occurrences of a page together, so each page is named and reported once,
// while the stable sort keeps the order they were taken in within a page.
bool CPdfFontReplacement::Impl::RegisterPages()
{
    std::stable_sort(occurrences.begin(), occurrences.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.page < b.page; });
    // At least 1, so the percentage below never divides by zero. Page 3 of 12 reports 25, and a
    // page number beyond the count is capped at 100.
    const int pages = std::max(1, document.GetPageCount());
    for (size_t k = 0; k < occurrences.size();) {
        const int page = occurrences[k].page;
        size_t next = k;
        while (next < occurrences.size() && occurrences[next].page == page)
            ++next;
        // Cancelling stops before this page is touched; pages already done stay registered until
        // Finish calls Undo.
        if (!document.ReportProgress(kStep, static_cast<int>(100.0 * std::min(page, pages) / pages)))
            return false;
        // Occurrences on a page the document does not have are skipped and not counted.
        if (CPdfDictionary* dictionary = document.GetPage(page)) {
            CPdfFont& font = FontNamed(ResourceNameOn(*dictionary));
            for (size_t i = k; i < next; ++i) {
                const Occurrence& occurrence = occurrences[i];
                Pages().SetReplacementFont(page, occurrence.location, occurrence.text, font);
                registered.push_back(occurrence);
                ++replaced;
            }
        }
        k = next;
    }
    return true;
}

void CPdfFontReplacement::Impl::Undo()
{
    // The occurrences keep their own font and the resource names go again;
    // the font objects stay, unused.
    for (const Occurrence& occurrence : registered)
        Pages().ForgetReplacementFont(occurrence.page, occurrence.location, occurrence.text);
    // Both lists are emptied once worked through, so a repeated call finds nothing to do.
    registered.clear();
    for (auto& [fonts, name] : addedEntries)
        fonts->Remove(name);
    addedEntries.clear();
}

CPdfFontReplacement::CPdfFontReplacement(CPdfDocument& document, const std::string& trueTypePath,
                                         const std::string& metricsPath)
{
    // Both files are read before Impl exists, so a failure here leaves nothing to undo.
    document.IntegrityCheck();
    AfmMetrics metrics = ReadAfmMetrics(metricsPath);
    m_impl = std::make_unique<Impl>(document, std::move(metrics), EmbedTrueType(trueTypePath));
}

CPdfFontReplacement::~CPdfFontReplacement()
{
    if (m_impl && !m_impl->finished) {
        // An exception leaving a destructor would end the program, so a failed undo is swallowed.
        try {
            m_impl->Undo();
        } catch (...) {
            // Nothing more can be put back.
        }
    }
}

void CPdfFontReplacement::ReplaceFont(const CPdfSearchResult& result)
{
    if (result.scope != ScopeTextStreams || dynamic_cast<const CHyperlinkResult*>(&result))
        return;
    Occurrence occurrence;
    occurrence.page = result.page;
    // The delimiters are joined on again: brackets "[" and "]" around "name" give "[name]", the
    // form the page contents are later asked for.
    occurrence.text = result.openBracket + result.text + result.closeBracket;
    // Just the first location is kept; it identifies the occurrence together with page and text.
    occurrence.location = result.locations.empty() ? -1 : result.locations.front();
    if (occurrence.page > 0 && !occurrence.text.empty())
        m_impl->occurrences.push_back(std::move(occurrence));
}

bool CPdfFontReplacement::Finish()
{
    Impl& impl = *m_impl;
    impl.document.IntegrityCheck();
    try {
        // With no occurrences the font is not added, so the document gains no unused objects.
        if (impl.occurrences.empty()) {
            impl.finished = true;
            return true;
        }
        impl.AddFont();
        if (!impl.RegisterPages()) {
            impl.Undo();
            impl.finished = true;
            return false;
        }
    } catch (...) {
        // A failure halfway is undone before the exception goes on to the caller, so no page is
        // left partly switched.
        impl.Undo();
        impl.finished = true;
        throw;
    }
    impl.finished = true;
    return true;
}

int CPdfFontReplacement::GetReplacedCount() const
{
    return m_impl->replaced;
}
