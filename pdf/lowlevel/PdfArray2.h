#pragma once

#include <vector>

#include "pdf/lowlevel/PdfObject2.h"

class IPdfObjectFetcher;

// Reference-counted array of the light object model. Created with a count
// of 1; Release() at 0 destroys it.
class CPdfArray2 {
public:
    explicit CPdfArray2(IPdfObjectFetcher* xref = nullptr);
    CPdfArray2(const CPdfArray2&) = delete;
    CPdfArray2& operator=(const CPdfArray2&) = delete;

    void AddRef() { ++m_refCount; }
    void Release();

    // Appends a copy.
    void Add(const CPdfObject2& element);
    int GetCount() const { return static_cast<int>(m_elements.size()); }
    // Element with references resolved through the xref; an index out of
    // range yields Null.
    CPdfObject2& Get(int index, CPdfObject2& out) const;
    // Element as stored.
    CPdfObject2& GetRaw(int index, CPdfObject2& out) const;

    IPdfObjectFetcher* GetXRef() const { return m_xref; }
    void SetXRef(IPdfObjectFetcher* xref) { m_xref = xref; }

private:
    ~CPdfArray2() = default;

    int m_refCount = 1;
    IPdfObjectFetcher* m_xref;
    std::vector<CPdfObject2> m_elements;
};
