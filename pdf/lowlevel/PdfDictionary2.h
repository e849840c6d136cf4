#pragma once

#include <map>
#include <string>

#include "pdf/lowlevel/PdfObject2.h"

class IPdfObjectFetcher;

// Reference-counted dictionary of the light object model, ordered by key
// (bytewise). A key is stored once: the first value added wins.
class CPdfDictionary2 {
public:
    explicit CPdfDictionary2(IPdfObjectFetcher* xref = nullptr);
    CPdfDictionary2(const CPdfDictionary2&) = delete;
    CPdfDictionary2& operator=(const CPdfDictionary2&) = delete;

    void AddRef() { ++m_refCount; }
    void Release();

    // Stores a copy unless the key is already present.
    void Add(const std::string& key, const CPdfObject2& value);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Value with references resolved through the xref; absent keys give Null.
    CPdfObject2& Lookup(const std::string& key, CPdfObject2& out) const;
    // Value as stored; absent keys give Null.
    CPdfObject2& LookupRaw(const std::string& key, CPdfObject2& out) const;
    bool Has(const std::string& key) const { return m_entries.count(key) != 0; }
    const std::map<std::string, CPdfObject2>& GetEntries() const { return m_entries; }

    IPdfObjectFetcher* GetXRef() const { return m_xref; }
    void SetXRef(IPdfObjectFetcher* xref) { m_xref = xref; }

private:
    ~CPdfDictionary2() = default;

    int m_refCount = 1;
    IPdfObjectFetcher* m_xref;
    std::map<std::string, CPdfObject2> m_entries;
};
