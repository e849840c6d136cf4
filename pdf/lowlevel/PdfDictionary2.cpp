/*
 * Maps keys to objects under a manual reference count. Lookup resolves a stored reference through
 * the xref, LookupRaw copies the value as it is, and both fill and return the caller's object.
 */
#include "pdf/lowlevel/PdfDictionary2.h"

CPdfDictionary2::CPdfDictionary2(IPdfObjectFetcher* xref) : m_xref(xref) {}

void CPdfDictionary2::Release()
{
    if (--m_refCount == 0)
        delete this;
}

void CPdfDictionary2::Add(const std::string& key, const CPdfObject2& value)
{
    // emplace leaves an existing entry alone; assigning through operator[] would let the last
    // value win.
    m_entries.emplace(key, value);
}

CPdfObject2& CPdfDictionary2::Lookup(const std::string& key, CPdfObject2& out) const
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return out.InitNull();
    return it->second.Resolve(m_xref, out);
}

CPdfObject2& CPdfDictionary2::LookupRaw(const std::string& key, CPdfObject2& out) const
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return out.InitNull();
    out = it->second;
    return out;
}
