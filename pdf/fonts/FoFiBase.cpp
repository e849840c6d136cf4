/*
 * Reads big-endian numbers from a font's bytes; the read methods test InRange first, and SkipStart
 * moves the start that their positions count from.
 */
#include "pdf/fonts/FoFiBase.h"

CFoFiBase::CFoFiBase(const unsigned char* data, int length, bool freeData)
    : m_data(data), m_length(data && length > 0 ? length : 0), m_buffer(data), m_freeData(freeData)
{
}

CFoFiBase::~CFoFiBase()
{
    if (m_freeData) {
        // Frees the pointer as handed in: SkipStart may have moved m_data, and delete[] needs the
        // original address.
        delete[] m_buffer;
    }
}

void CFoFiBase::SkipStart(int count)
{
    if (count > 0 && count <= m_length) {
        m_data += count;
        m_length -= count;
    }
}

int CFoFiBase::ReadByte(int64_t pos, bool& ok) const
{
    if (!InRange(pos, 1)) {
        ok = false;
        return 0;
    }
    return m_data[pos];
}

int CFoFiBase::ReadU16(int64_t pos, bool& ok) const
{
    if (!InRange(pos, 2)) {
        ok = false;
        return 0;
    }
    return (m_data[pos] << 8) | m_data[pos + 1];
}

uint32_t CFoFiBase::ReadUnsigned(int64_t pos, int size, bool& ok) const
{
    // A size of 0 reads nothing and leaves `ok` alone.
    if (size <= 0) {
        return 0;
    }
    if (size > 4 || !InRange(pos, size)) {
        ok = false;
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | m_data[pos + i];
    }
    return value;
}
