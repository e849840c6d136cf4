#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

class CPdfContentStream;
class CPdfDocument;

// The document's parsed and interpreted page content streams, at most one
// per page, so searches and replacements work on one copy of each page.
class CPdfContentCache {
public:
    explicit CPdfContentCache(CPdfDocument* document);
    ~CPdfContentCache();
    CPdfContentCache(const CPdfContentCache&) = delete;
    CPdfContentCache& operator=(const CPdfContentCache&) = delete;

    // The cached stream of a page, or nullptr.
    CPdfContentStream* Find(int page) const;
    CPdfContentStream* Add(std::unique_ptr<CPdfContentStream> stream);
    void Clear();
    int GetCount() const { return static_cast<int>(m_streams.size()); }
    CPdfContentStream* GetAt(int index) const;
    CPdfDocument* GetDocument() const { return m_document; }

private:
    CPdfDocument* m_document;
    std::vector<std::unique_ptr<CPdfContentStream>> m_streams; // in the order added
    std::unordered_map<int, CPdfContentStream*> m_byPage;      // a book asks per page, often
};
