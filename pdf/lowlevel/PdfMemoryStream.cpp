/*
 * Reads bytes from a caller's buffer between a start and an end pointer. Positions are offsets
 * from the buffer's beginning, not from m_start, in GetPos, SetPos and CreateSubStream alike.
 */
#include "pdf/lowlevel/PdfMemoryStream.h"

#include <algorithm>

CPdfMemoryStream::CPdfMemoryStream(const unsigned char* data, int start, int length, const CPdfObject2*)
    : m_data(data), m_start(start), m_length(length < 0 ? 0 : length), m_endPtr(data + start + m_length),
      m_readPtr(data + start)
{
}

void CPdfMemoryStream::Reset()
{
    m_readPtr = m_data + m_start;
}

int CPdfMemoryStream::GetChar()
{
    if (m_readPtr >= m_endPtr)
        return kEndOfData;
    return *m_readPtr++;
}

int CPdfMemoryStream::PeekChar()
{
    if (m_readPtr >= m_endPtr)
        return kEndOfData;
    return *m_readPtr;
}

// Origin 2 counts back from the end: with start 100 and length 50, a pos of 10 gives 140. Targets
// outside the data are clamped.
void CPdfMemoryStream::SetPos(int pos, int origin)
{
    long target = pos;
    if (origin == 2)
        target = static_cast<long>(m_start) + m_length - pos;
    target = std::clamp<long>(target, m_start, static_cast<long>(m_start) + m_length);
    m_readPtr = m_data + target;
}

void CPdfMemoryStream::ShiftStart(int delta)
{
    // Keep the data inside the buffer whatever the caller asks.
    delta = std::clamp(delta, -m_start, m_length);
    // Start and length change by opposite amounts, so m_endPtr stays right.
    m_start += delta;
    m_length -= delta;
    m_readPtr = m_data + m_start;
}

CPdfStream2* CPdfMemoryStream::CreateSubStream(int start, int length, const CPdfObject2* dict)
{
    // Length 0: the rest of this stream's data.
    if (length == 0)
        length = m_start + m_length - start;
    return new CPdfMemoryStream(m_data, start, length, dict);
}
