#pragma once

#include "pdf/lowlevel/PdfStream2.h"

// Reads on from the current position of another stream, optionally limited
// to a number of bytes. The inner stream is borrowed.
class CPdfEmbedStream : public CPdfStream2 {
public:
    CPdfEmbedStream(CPdfStream2* inner, const CPdfObject2* dict, bool limited, int length);

    void Reset() override {}
    int GetChar() override;
    int PeekChar() override;
    int GetPos() override { return m_inner->GetPos(); }
    void SetPos(int, int) override {}
    int GetStart() override { return 0; }
    void ShiftStart(int) override {}
    int GetLength() override { return 0; }
    CPdfStream2* CreateSubStream(int, int, const CPdfObject2*) override { return nullptr; }
    CPdfStream2* GetRootStream() override { return this; }
    CPdfStream2* GetUnfilteredStream() override { return this; }

private:
    CPdfStream2* m_inner;
    bool m_limited;
    int m_remaining;
};
