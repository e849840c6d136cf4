/*
 * Owns the wrapped stream for derived filters, deleting it on destruction, and throws on
 * repositioning unless a subclass overrides SetPos.
 */
#include "pdf/lowlevel/PdfFilterStream.h"

#include "pdf/base/PdfExcpt.h"

CPdfFilterStream::CPdfFilterStream(CPdfStream2* inner) : m_inner(inner) {}

CPdfFilterStream::~CPdfFilterStream()
{
    delete m_inner;
}

void CPdfFilterStream::SetPos(int, int)
{
    throw PdfExcpt("CPdfFilterStream::SetPos", "Internal: called setPos() on FilterStream");
}
