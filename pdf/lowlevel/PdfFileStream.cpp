/*
 * Reads a stretch of a file through a 256-byte buffer. m_bufferPos is the file offset of the
 * buffer's first byte, and the read position is that plus the distance to m_readPtr. Moving only
 * empties the buffer; the next read calls Refill, which seeks to m_bufferPos itself.
 */
#include "pdf/lowlevel/PdfFileStream.h"

CPdfFileStream::CPdfFileStream(std::FILE* file, int start, int length, const CPdfObject2* dict)
    : CPdfStream2(dict), m_file(file), m_start(start), m_length(length)
{
    SetPos(start, 0);
}

void CPdfFileStream::Reset()
{
    SetPos(m_start, 0);
}

void CPdfFileStream::EmptyBuffer(long position)
{
    m_bufferPos = position;
    m_readPtr = m_endPtr = m_buffer;
}

bool CPdfFileStream::Refill()
{
    // Steps past the bytes just used, then empties the buffer so that a failed refill still leaves
    // GetPos correct.
    m_bufferPos += m_endPtr - m_buffer;
    m_readPtr = m_endPtr = m_buffer;
    const long end = static_cast<long>(m_start) + m_length;
    if (m_length != 0 && m_bufferPos >= end)
        return false;
    long count = kBufferSize;
    // Stops at the end of the stretch: with start 100 and length 300, the second refill begins at
    // 356 and asks for 44 bytes.
    if (m_length != 0 && m_bufferPos + kBufferSize > end)
        count = end - m_bufferPos;
    if (m_bufferPos < 0 || std::fseek(m_file, m_bufferPos, SEEK_SET) != 0)
        return false;
    const size_t got = std::fread(m_buffer, 1, static_cast<size_t>(count), m_file);
    m_endPtr = m_buffer + got;
    return got > 0;
}

int CPdfFileStream::GetChar()
{
    if (m_readPtr >= m_endPtr && !Refill())
        return kEndOfData;
    return *m_readPtr++;
}

int CPdfFileStream::PeekChar()
{
    if (m_readPtr >= m_endPtr && !Refill())
        return kEndOfData;
    return *m_readPtr;
}

int CPdfFileStream::GetPos()
{
    return static_cast<int>(m_bufferPos + (m_readPtr - m_buffer));
}

void CPdfFileStream::SetPos(int pos, int origin)
{
    if (origin == 2) {
        // Positions before the beginning of a short file land on its first byte.
        if (std::fseek(m_file, -static_cast<long>(pos), SEEK_END) != 0)
            std::fseek(m_file, 0, SEEK_SET);
    } else {
        std::fseek(m_file, pos < 0 ? 0 : pos, SEEK_SET);
    }
    const long position = std::ftell(m_file);
    EmptyBuffer(position < 0 ? 0 : position);
}

void CPdfFileStream::ShiftStart(int delta)
{
    m_start += delta;
    EmptyBuffer(m_start);
}

CPdfStream2* CPdfFileStream::CreateSubStream(int start, int length, const CPdfObject2* dict)
{
    return new CPdfFileStream(m_file, start, length, dict);
}
