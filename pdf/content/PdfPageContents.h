#pragma once

#include "pdf/content/PageContentPipeline.h"
#include "pdf/content/PdfContentCache.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/document/PdfPageData.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class CPdfDictionary;
class CPdfDocument;
class CPdfFont;
class CPdfFontSet;
struct TextWord;

// A document's pages as parsed and interpreted content: the cache of
// content streams, the record of what each page read holds, and the pages a
// replacement changed, compressed on the side until they are written back.
// Held by the document (its page data), so it goes when the document is
// closed or loaded again.
class CPdfPageContents : public IPdfPageData {
public:
    explicit CPdfPageContents(CPdfDocument& document);
    ~CPdfPageContents() override;
    CPdfPageContents(const CPdfPageContents&) = delete;
    CPdfPageContents& operator=(const CPdfPageContents&) = delete;

    // The document's page contents, made on first use.
    static CPdfPageContents& Of(CPdfDocument& document);

    CPdfDocument& GetDocument() const { return m_document; }

    // The page's parsed and interpreted content, cached; nullptr when the
    // page has no content.
    CPdfContentStream* GetPageContentStream(int page);
    // Extracts, parses and interprets a page's content (not cached);
    // nullptr when the content is empty.
    std::unique_ptr<CPdfContentStream> CreatePageContentStream(CPdfDictionary& page, int number);
    // Whether the page has content, and the words of its text: remembered
    // for every page read in this cycle, so later steps need not read the
    // page again.
    bool PageHasContent(int page);
    // Whether the page's text could hold every one of `characters` (white
    // space always counts as held): false only when no code of its shown
    // strings decodes to one of them in any of its fonts, so that a search
    // for text holding them can pass the page by without interpreting it.
    // A page screened so is remembered for this cycle; one that cannot be
    // screened (composite fonts) is interpreted, and true.
    bool MayHoldCharacters(int page, std::wstring_view characters);
    bool GetPageWords(int page, std::vector<TextWord>& words);
    // Forgets every page read, and the changed pages not yet written back.
    void ClearContentCache();
    // Lets go of the text items of the unchanged pages read, keeping what is
    // known of them: once a search is done the pages it read last are the
    // ones a replacement, going from the first page, would reach last.
    void ReleaseReadPages();
    // What the document tells of its edits: the page, or the pages read
    // with the font, are read again when next asked for.
    void PageChanged(int page) override;
    void FontChanged(int objectNumber) override;
    CPdfContentCache& GetContentCache() { return m_contentCache; }

    // Renders a page a replacement has finished with; it is stored by
    // WriteBackContentStreams (so a cancelled replacement changes nothing).
    void RenderChangedPage(CPdfContentStream& stream);
    // Stores the pages a replacement changed in the document: their shown
    // strings rebuilt from the text items, rendered.
    void WriteBackContentStreams();

    // ---- Tags set in another font ----------------------------------------
    // The font a replacement draws the new text of an occurrence in: the
    // tag `text` (with its delimiters) at `location` of page `page`'s text,
    // as a search found it. Kept until the document is closed; a later call
    // for the same occurrence wins.
    void SetReplacementFont(int page, int location, const std::wstring& text, CPdfFont& font);
    void ForgetReplacementFont(int page, int location, const std::wstring& text);
    // nullptr when the occurrence keeps its own font.
    CPdfFont* GetReplacementFont(int page, int location, const std::wstring& text) const;
    // Keeps fonts made for SetReplacementFont alive as long as these contents.
    void KeepFonts(std::unique_ptr<CPdfFontSet> fonts);

private:
    CPdfDocument& m_document;
    // Before the cache: its pages' items may point into these fonts.
    std::vector<std::unique_ptr<CPdfFontSet>> m_keptFonts;
    std::map<std::tuple<int, int, std::wstring>, CPdfFont*> m_replacementFonts;
    CPdfContentCache m_contentCache;
    // The page screened last, parsed: the page a search goes on to read.
    std::unique_ptr<CPdfContentStream> m_screened;
    // The screen's counts, from the first page screened until the search's
    // pages are let go.
    std::unique_ptr<CPdfContentStream::ScreenTables> m_screenTables;
    CPageContentPipeline m_contentPipeline; // pages compressed on the side
};
