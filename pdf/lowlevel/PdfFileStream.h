#pragma once

#include <cstdio>

#include "pdf/lowlevel/PdfStream2.h"

// A stretch of an open file (or all of it), read through a small buffer.
// Every refill seeks before reading, so several streams may share the file
// handle as long as they are read in turn. The stream never closes the file.
class CPdfFileStream : public CPdfStream2 {
public:
    // `length` 0 means up to the end of the file.
    CPdfFileStream(std::FILE* file, int start, int length, const CPdfObject2* dict);

    void Reset() override;
    int GetChar() override;
    int PeekChar() override;
    int GetPos() override;
    void SetPos(int pos, int origin) override;
    int GetStart() override { return m_start; }
    void ShiftStart(int delta) override;
    int GetLength() override { return m_length; }
    CPdfStream2* CreateSubStream(int start, int length, const CPdfObject2* dict) override;
    CPdfStream2* GetRootStream() override { return this; }
    CPdfStream2* GetUnfilteredStream() override { return this; }

private:
    static constexpr int kBufferSize = 256;

    bool Refill();
    void EmptyBuffer(long position);

    std::FILE* m_file;
    int m_start;
    int m_length;
    long m_bufferPos = 0;
    unsigned char m_buffer[kBufferSize] = {};
    unsigned char* m_readPtr = m_buffer;
    unsigned char* m_endPtr = m_buffer;
};
