#pragma once

#include <cstdint>

// Holds the bytes of an embedded font program and reads them with bounds
// checks: a read outside the buffer yields 0 and clears `ok`, so a parser can
// run a sequence of reads and test once.
class CFoFiBase {
public:
    CFoFiBase(const CFoFiBase&) = delete;
    CFoFiBase& operator=(const CFoFiBase&) = delete;
    virtual ~CFoFiBase();

protected:
    // `freeData`: the reader owns the buffer (allocated with new[]) and frees it.
    CFoFiBase(const unsigned char* data, int length, bool freeData);

    int ReadByte(int64_t pos, bool& ok) const;
    int ReadU16(int64_t pos, bool& ok) const;
    uint32_t ReadUnsigned(int64_t pos, int size, bool& ok) const;
    // True when [pos, pos + size) lies inside the data.
    bool InRange(int64_t pos, int64_t size) const { return pos >= 0 && size >= 0 && pos + size <= m_length; }

    // Drops the first `count` bytes (a stray byte before a CFF header).
    void SkipStart(int count);

    const unsigned char* m_data; // current start
    int m_length;                // bytes from m_data on

private:
    const unsigned char* m_buffer; // as handed in
    bool m_freeData;
};
