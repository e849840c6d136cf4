#pragma once

#include "pdf/lowlevel/PdfStream2.h"

// A stream over a buffer that the creator keeps alive and frees; nothing is
// copied. A memory stream has no dictionary.
class CPdfMemoryStream : public CPdfStream2 {
public:
    CPdfMemoryStream(const unsigned char* data, int start, int length, const CPdfObject2* dict = nullptr);

    void Reset() override;
    int GetChar() override;
    int PeekChar() override;
    CPdfDictionary2* GetDict() override { return nullptr; }
    int GetPos() override { return static_cast<int>(m_readPtr - m_data); }
    void SetPos(int pos, int origin) override;
    int GetStart() override { return m_start; }
    void ShiftStart(int delta) override;
    int GetLength() override { return m_length; }
    CPdfStream2* CreateSubStream(int start, int length, const CPdfObject2* dict) override;
    CPdfStream2* GetRootStream() override { return this; }
    CPdfStream2* GetUnfilteredStream() override { return this; }

private:
    const unsigned char* m_data;
    int m_start;
    int m_length;
    const unsigned char* m_endPtr;
    const unsigned char* m_readPtr;
};
