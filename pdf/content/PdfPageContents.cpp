// A document's pages as parsed and interpreted content streams.
#include "pdf/content/PdfPageContents.h"

#include "pdf/fonts/PdfFontSet.h"

#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/TagCharacters.h"
#include "pdf/document/PdfDocument.h"

#include <algorithm>
#include <optional>

CPdfPageContents::CPdfPageContents(CPdfDocument& document) : m_document(document), m_contentCache(&document)
{
    // Text runs carry over from page to page, never from one document (or
    // one loading of it) into the next.
    CPdfContentStream::ResetRunTracking();
}

CPdfPageContents::~CPdfPageContents()
{
    // The run state is thread_local and would outlive this object.
    CPdfContentStream::ResetRunTracking();
}

CPdfPageContents& CPdfPageContents::Of(CPdfDocument& document)
{
    // The cast gives null both for no page data and for data of another type; either way a new
    // object is made and handed to the document, which then owns it.
    if (auto* contents = dynamic_cast<CPdfPageContents*>(document.GetPageData()))
        return *contents;
    auto contents = std::make_unique<CPdfPageContents>(document);
    CPdfPageContents& made = *contents;
    document.SetPageData(std::move(contents));
    return made;
}

std::unique_ptr<CPdfContentStream> CPdfPageContents::CreatePageContentStream(CPdfDictionary& page, int number)
{
    m_document.IntegrityCheck();
    try {
        std::string bytes = m_document.ReadPageContent(page);
        // Null stands for a page without content; GetPageContentStream records it as hasContent =
        // false and does not read the page again.
        if (bytes.empty())
            return nullptr;
        auto stream = CPdfContentStream::ParseFromBuf(bytes.data(), static_cast<int>(bytes.size()), number);
        bytes = std::string(); // the operators hold all that is needed now
        stream->ProcessedContent(m_document);
        return stream;
    } catch (PdfExcpt& e) {
        e.WithPage(number);
        throw;
    }
}

CPdfContentStream* CPdfPageContents::GetPageContentStream(int page)
{
    m_document.IntegrityCheck();
    if (CPdfContentStream* cached = m_contentCache.Find(page))
        return cached;
    CPdfDictionary* dictionary = m_document.GetPage(page);
    if (!dictionary)
        return nullptr;
    const CPdfContentCache::PageRecord* known = m_contentCache.FindRecord(page);
    if (known && known->interpreted && !known->hasContent)
        return nullptr;

    // Text runs carry over from page to page in the order pages are first
    // read. A page read again starts from where it first started and leaves
    // the run state as it found it, so dropping a page from the cache never
    // changes what any page gives.
    const bool again = known && known->interpreted;
    const CPdfContentStream::RunState before = CPdfContentStream::GetRunTracking();
    if (again)
        CPdfContentStream::SetRunTracking(known->runAtStart);
    std::unique_ptr<CPdfContentStream> stream;
    try {
        if (const CPdfStream* rendered = m_contentPipeline.FindRendered(page)) {
            // Changed earlier in this cycle and not written back yet.
            std::string bytes;
            rendered->AppendDecodedData(bytes);
            stream = CPdfContentStream::ParseFromBuf(bytes.data(), static_cast<int>(bytes.size()), page);
            stream->ProcessedContent(m_document);
        } else if (m_screened && m_screened->GetPage() == page) {
            stream = std::move(m_screened);
            stream->ProcessedContent(m_document);
        } else {
            stream = CreatePageContentStream(*dictionary, page);
        }
    } catch (PdfExcpt& e) {
        if (again)
            CPdfContentStream::SetRunTracking(before);
        e.WithPage(page);
        m_document.AddFileOffset(e);
        throw;
    } catch (...) {
        if (again)
            CPdfContentStream::SetRunTracking(before);
        throw;
    }
    if (again)
        CPdfContentStream::SetRunTracking(before);

    CPdfContentCache::PageRecord& record = m_contentCache.GetRecord(page);
    if (!again) {
        record.interpreted = true;
        record.runAtStart = before;
        record.hasContent = stream != nullptr;
        if (stream)
            stream->GetWords(record.words);
    }
    if (!stream)
        return nullptr;
    if (record.sorted)
        stream->SortTextItems();
    return m_contentCache.Add(std::move(stream));
}

bool CPdfPageContents::MayHoldCharacters(int page, std::wstring_view characters)
{
    m_document.IntegrityCheck();
    if (m_contentCache.Find(page))
        return true;
    const CPdfContentCache::PageRecord* known = m_contentCache.FindRecord(page);
    if (known && known->interpreted)
        return known->hasContent;
    CPdfDictionary* dictionary = m_document.GetPage(page);
    if (!dictionary)
        return false;
    if (!known || !known->screened) {
        // Changed pages are held interpreted; a page not yet read is
        // parsed, and screened unless its fonts cannot tell.
        if (m_contentPipeline.FindRendered(page))
            return GetPageContentStream(page) != nullptr;
        std::unique_ptr<CPdfContentStream> stream;
        std::optional<CPdfContentStream::CharacterCounts> showable;
        try {
            std::string bytes = m_document.ReadPageContent(*dictionary);
            if (!bytes.empty()) {
                stream = CPdfContentStream::ParseFromBuf(bytes.data(), static_cast<int>(bytes.size()), page);
                bytes = std::string();
                // A page passed by costs its parse: it counts towards the
                // document's time budget as an interpreted one does.
                m_document.GetWorkMeter().Spend("CPdfPageContents::MayHoldCharacters",
                                                PdfBudget::Kind::ContentOperators, stream->GetOperatorCount());
                if (!m_screenTables)
                    m_screenTables = std::make_unique<CPdfContentStream::ScreenTables>();
                showable = stream->ShowableCharacters(m_document, *m_screenTables);
            }
        } catch (PdfExcpt& e) {
            e.WithPage(page);
            m_document.AddFileOffset(e);
            throw;
        }
        if (stream && !showable)
            return GetPageContentStream(page) != nullptr;
        CPdfContentCache::PageRecord& record = m_contentCache.GetRecord(page);
        if (!stream) {
            // Empty content: what interpreting it would have recorded.
            record.interpreted = true;
            record.runAtStart = CPdfContentStream::GetRunTracking();
            record.hasContent = false;
            return false;
        }
        record.screened = true;
        record.hasContent = true;
        record.showable = std::move(*showable);
        m_screened = std::move(stream);
        // The page's shown text is passed by: the run of the next page read
        // cannot continue one on this page.
        CPdfContentStream::BreakRunTracking();
        known = &record;
    }
    // Each character as often as `characters` holds it: a tag's two
    // delimiters are two occurrences.
    std::wstring needed(characters);
    std::sort(needed.begin(), needed.end());
    for (size_t i = 0; i < needed.size();) {
        const wchar_t c = needed[i];
        size_t times = 0;
        for (; i < needed.size() && needed[i] == c; ++i)
            ++times;
        if (IsWhiteSpaceUnit(c))
            continue;
        if (c > 0xFFFF)
            return false;
        const auto found = std::lower_bound(known->showable.begin(), known->showable.end(),
                                            std::make_pair(static_cast<char16_t>(c), std::uint32_t{0}));
        if (found == known->showable.end() || found->first != static_cast<char16_t>(c) || found->second < times)
            return false;
    }
    return true;
}

bool CPdfPageContents::PageHasContent(int page)
{
    m_document.IntegrityCheck();
    if (m_contentCache.Find(page))
        return true;
    const CPdfContentCache::PageRecord* known = m_contentCache.FindRecord(page);
    if (known && (known->interpreted || known->screened))
        return known->hasContent;
    return GetPageContentStream(page) != nullptr;
}

bool CPdfPageContents::GetPageWords(int page, std::vector<TextWord>& words)
{
    if (!PageHasContent(page))
        return false;
    const CPdfContentCache::PageRecord* known = m_contentCache.FindRecord(page);
    // PageHasContent has usually interpreted the page by now, so its words come from the record;
    // the stream is asked only when there is no such record.
    if (known && known->interpreted) {
        words = known->words;
    } else if (CPdfContentStream* stream = GetPageContentStream(page)) {
        stream->GetWords(words);
    }
    return true;
}

void CPdfPageContents::SetReplacementFont(int page, int location, const std::wstring& text, CPdfFont& font)
{
    // Only the address is kept, so the font must outlive the entry. A second font for the same
    // page, location and text replaces the first.
    m_replacementFonts[{page, location, text}] = &font;
}

void CPdfPageContents::ForgetReplacementFont(int page, int location, const std::wstring& text)
{
    m_replacementFonts.erase({page, location, text});
}

CPdfFont* CPdfPageContents::GetReplacementFont(int page, int location, const std::wstring& text) const
{
    // Asked once per tag: without a font job there is nothing to look up,
    // and the key would copy the tag.
    if (m_replacementFonts.empty())
        return nullptr;
    const auto found = m_replacementFonts.find({page, location, text});
    return found == m_replacementFonts.end() ? nullptr : found->second;
}

void CPdfPageContents::KeepFonts(std::unique_ptr<CPdfFontSet> fonts)
{
    // Takes the set over, so its fonts live on after the caller lets go of it.
    m_keptFonts.push_back(std::move(fonts));
}

void CPdfPageContents::PageChanged(int page)
{
    m_screened.reset();
    m_contentCache.ForgetPage(page);
}

void CPdfPageContents::FontChanged(int objectNumber)
{
    m_screened.reset();
    m_contentCache.ForgetFont(objectNumber);
}

void CPdfPageContents::ReleaseReadPages()
{
    m_screened.reset();
    m_screenTables.reset();
    m_contentCache.DropUnchangedPages();
}

void CPdfPageContents::ClearContentCache()
{
    m_screened.reset();
    m_screenTables.reset();
    m_contentPipeline.Clear();
    m_contentCache.Clear();
}
