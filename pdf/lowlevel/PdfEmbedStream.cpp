/*
 * Forwards reads to a borrowed stream, counting down a byte allowance when limited. Peeking leaves
 * the allowance alone, and one of 0 or less reads as end of data.
 */
#include "pdf/lowlevel/PdfEmbedStream.h"

CPdfEmbedStream::CPdfEmbedStream(CPdfStream2* inner, const CPdfObject2* dict, bool limited, int length)
    : CPdfStream2(dict), m_inner(inner), m_limited(limited), m_remaining(length)
{
}

int CPdfEmbedStream::GetChar()
{
    if (m_limited) {
        if (m_remaining <= 0)
            return kEndOfData;
        --m_remaining;
    }
    return m_inner->GetChar();
}

int CPdfEmbedStream::PeekChar()
{
    if (m_limited && m_remaining <= 0)
        return kEndOfData;
    return m_inner->PeekChar();
}
