/*
 * Holds what the byte streams share: a dictionary copy, a reference count that ends in
 * self-deletion, and a GetRawChar that throws unless overridden.
 */
#include "pdf/lowlevel/PdfStream2.h"

#include "pdf/base/PdfExcpt.h"

CPdfStream2::CPdfStream2(const CPdfObject2* dict)
{
    if (dict)
        m_dict = *dict;
}

CPdfStream2::~CPdfStream2() = default;

void CPdfStream2::AddRef()
{
    ++m_refCount;
}

void CPdfStream2::Release()
{
    // The object may be gone after this.
    if (--m_refCount == 0)
        delete this;
}

int CPdfStream2::GetRawChar()
{
    throw PdfExcpt("CPdfStream2::GetRawChar", "Internal: called GetRawChar() on non-predictor stream");
}

CPdfDictionary2* CPdfStream2::GetDict()
{
    return m_dict.IsDict() ? m_dict.GetDict() : nullptr;
}
