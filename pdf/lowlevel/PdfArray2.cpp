/*
 * Keeps a list of objects under a manual reference count. Both getters fill and return the
 * caller's object; Get resolves a stored reference through the xref, while GetRaw copies the entry
 * as it is.
 */
#include "pdf/lowlevel/PdfArray2.h"

CPdfArray2::CPdfArray2(IPdfObjectFetcher* xref) : m_xref(xref) {}

void CPdfArray2::Release()
{
    if (--m_refCount == 0)
        delete this;
}

void CPdfArray2::Add(const CPdfObject2& element)
{
    m_elements.push_back(element);
}

CPdfObject2& CPdfArray2::Get(int index, CPdfObject2& out) const
{
    if (index < 0 || index >= GetCount())
        return out.InitNull();
    return m_elements[index].Resolve(m_xref, out);
}

CPdfObject2& CPdfArray2::GetRaw(int index, CPdfObject2& out) const
{
    if (index < 0 || index >= GetCount())
        return out.InitNull();
    out = m_elements[index];
    return out;
}
