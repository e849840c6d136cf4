#pragma once

#include "pdf/document/PdfDocument.h"
#include "pdf/search/FallbackFontChoice.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class IPdfDocumentCallback;

// The delimiter pairs tags are written between, in the order they are
// searched for: -8-Your Name-8-, {--Website--}, 8-Affiliate-8.
struct TagDelimiterPair {
    const char* openBracket;
    const char* closeBracket;
};
inline constexpr TagDelimiterPair kTagDelimiterPairs[] = {{"-8-", "-8-"}, {"{--", "--}"}, {"8-", "-8"}};

// What a branded file names as its producer.
inline constexpr const char* kBrandedProducer = "Tessaril Zereduvav";

// One search request per delimiter pair, over every page.
std::vector<CPdfSearchRequest> TagSearchRequests();

// The branding road on one file: load, find the tags, make the requests
// from the values given, replace and save. The steps run apart: a front end
// shows the tags found and waits for their values before it brands.
class CTagBranding {
public:
    // The callback answers the password question and hears of progress
    // (and may cancel); may be null.
    explicit CTagBranding(IPdfDocumentCallback* callback = nullptr);

    // Loads the file. False, with nothing loaded, when the user cancelled or
    // gave no password for a protected file; errors raise PdfExcpt.
    bool Load(const std::string& path);
    // Finds every tag of every delimiter pair: page text, link targets and
    // addresses written as text. False when cancelled. Each search reads the
    // pages afresh, so a search of the same text finds the same results in
    // the same order.
    bool Search();
    const CPdfSearchResults& GetResults() const { return m_results; }
    // Whether the results went with a Brand whose replacement was cancelled
    // before it changed the document: Search() finds them again, the same,
    // before requests can be made.
    bool SearchNeeded() const { return m_resultsReleased; }

    // One request for each (result index, value) pair, in the order given.
    // An index beyond the results is a logic error, and so is asking while
    // SearchNeeded(). After a Brand that replaced, none: the document holds
    // the replacements already.
    std::vector<CPdfReplacementRequest>
    MakeRequests(const std::vector<std::pair<std::size_t, const std::wstring*>>& values) const;
    // One request for each result whose tag text the map gives a value, in
    // result order; the tag texts of the results it gives none are appended
    // to `unmatched` when asked for. None after a Brand that replaced; a
    // logic error while SearchNeeded().
    std::vector<CPdfReplacementRequest> MakeRequests(const std::map<std::wstring, std::wstring>& valuesByTag,
                                                     std::vector<std::wstring>* unmatched = nullptr) const;

    // Names the producer, replaces, compresses the streams and saves; the
    // target is replaced only once the new file is complete. `cancelled`, if
    // given, is asked between the steps; false when it said so. The results
    // go when replacing begins: they describe the text before it, and the
    // pages' work needs their memory (a book's results are megabytes). The
    // requests are released once replaced, before the save needs its
    // memory: hand them over (std::move) rather than copy them. A Brand
    // after one that replaced saves the document as it is; after one
    // cancelled while replacing, the document is as it was and the results
    // must be searched for again (SearchNeeded).
    bool Brand(std::vector<CPdfReplacementRequest> requests, const std::string& outputPath,
               const std::function<bool()>& cancelled = {});

    // Where the characters of values that a tag's font cannot draw are
    // drawn from; without a chooser they are left out.
    void SetFallbackFontChooser(FallbackFontChooser chooser) { m_fallbackChooser = std::move(chooser); }
    // After Brand: one entry per tag whose values needed the fallback font
    // or lost characters, in the order the tags were met.
    const std::vector<FallbackUse>& GetFallbackUses() const { return m_fallbackUses; }

    CPdfDocument& GetDocument() { return m_document; }
    const CPdfDocument& GetDocument() const { return m_document; }

private:
    void RefuseWhileSearchNeeded() const;

    CPdfDocument m_document;
    CPdfSearchResults m_results;
    bool m_replaced = false;        // the document holds a Brand's replacements
    bool m_resultsReleased = false; // let go by a Brand cancelled while replacing
    FallbackFontChooser m_fallbackChooser;
    std::vector<FallbackUse> m_fallbackUses;
};
