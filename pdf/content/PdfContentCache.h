#pragma once

#include "pdf/content/PdfContentStream.h"
#include "pdf/objects/PdfStream.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPdfDictionary;
class CPdfDocument;
class CPageFonts;

// The document's parsed and interpreted page content streams, at most one
// per page, so searches and replacements work on one copy of each page.
//
// An interpreted page holds one text item per shown character, so a large
// book cannot keep them all: the cache keeps every page that a replacement
// changed and, within a memory budget, the most recently used others. A
// page dropped from it is interpreted again from the run state it first
// started from, which gives the same items. What the later steps of a
// search need of a page (whether it has content, its words) is remembered
// for every page.
class CPdfContentCache {
public:
    // What is known of a page interpreted in this cycle.
    struct PageRecord {
        bool interpreted = false;
        bool hasContent = false;
        bool sorted = false; // its items were put in reading order
        // Screened instead of interpreted: what its codes can read, how
        // often at most (CPdfContentStream::ShowableCharacters).
        bool screened = false;
        CPdfContentStream::CharacterCounts showable;
        CPdfContentStream::RunState runAtStart;
        std::vector<TextWord> words;
    };

    // Unchanged pages kept beyond the newest one, in estimated bytes.
    // Unchanged pages kept beyond the newest one: at most this many.
    static constexpr size_t kUnchangedBudget = 2u << 20;
    static constexpr size_t kUnchangedCount = 16;

    explicit CPdfContentCache(CPdfDocument* document);
    ~CPdfContentCache();
    CPdfContentCache(const CPdfContentCache&) = delete;
    CPdfContentCache& operator=(const CPdfContentCache&) = delete;

    // The cached stream of a page, or nullptr.
    CPdfContentStream* Find(int page);
    // Takes a stream in; unchanged streams used longest ago leave to stay
    // within the budget (never the one added).
    CPdfContentStream* Add(std::unique_ptr<CPdfContentStream> stream);
    // Takes the page's stream out of the cache (its record stays).
    void Remove(int page);
    // Forgets the page altogether, its stream (changed or not) and its
    // record: its content or resources changed.
    void ForgetPage(int page);
    // Forgets the font sets that hold the font object, and the unchanged
    // pages read with them: the font changed. The changed pages keep their
    // set, which decodes the font's codes afresh.
    void ForgetFont(int objectNumber);
    void Clear();
    // Lets go of the unchanged pages' streams and the spare item storage;
    // the records stay, so a page read again gives what it gave.
    void DropUnchangedPages();
    int GetCount() const { return static_cast<int>(m_streams.size()); }
    CPdfContentStream* GetAt(int index) const;
    CPdfDocument* GetDocument() const { return m_document; }

    // Item storage of a stream that left the cache, for the next one read.
    std::vector<TextItem> TakeSpareItemStorage();

    const PageRecord* FindRecord(int page) const;
    PageRecord& GetRecord(int page);

    // The fonts of a page's Font resources. Pages whose resources name the
    // same font objects under the same names share one set: a book's pages
    // mostly do, and building fonts costs more than reading a page.
    std::shared_ptr<CPageFonts> GetFontSet(CPdfDocument& document, CPdfDictionary& fonts);

private:
    struct Entry {
        std::unique_ptr<CPdfContentStream> stream;
        size_t bytes = 0; // estimated size, taken when added
        unsigned long long lastUse = 0;
    };

    void KeepWithinBudget(const CPdfContentStream* added);
    void RemoveAt(size_t index);

    CPdfDocument* m_document;
    std::vector<Entry> m_streams;                         // in the order added
    std::unordered_map<int, CPdfContentStream*> m_byPage; // a book asks per page, often
    std::unordered_map<int, PageRecord> m_records;
    std::vector<TextItem> m_spareItems;
    std::map<std::string, std::shared_ptr<CPageFonts>> m_fontSets;
    unsigned long long m_useClock = 0;
};
