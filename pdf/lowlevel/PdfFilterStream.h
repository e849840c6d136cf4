#pragma once

#include "pdf/lowlevel/PdfStream2.h"

// Base of the decoding streams. Owns its inner stream: destroying the filter
// deletes the inner stream directly (a whole chain goes with its outermost
// stream). The defaults below are those of a filter that hides its source's
// extent (decryption); the flate stream forwards more of them.
class CPdfFilterStream : public CPdfStream2 {
public:
    // Takes ownership of `inner`.
    explicit CPdfFilterStream(CPdfStream2* inner);
    ~CPdfFilterStream() override;

    void Close() override { m_inner->Close(); }
    CPdfDictionary2* GetDict() override { return m_inner->GetDict(); }
    int GetPos() override { return m_inner->GetPos(); }
    // Decoded data cannot be positioned: raises PdfExcpt.
    void SetPos(int pos, int origin) override;
    int GetStart() override { return 0; }
    void ShiftStart(int) override {}
    int GetLength() override { return 0; }
    CPdfStream2* CreateSubStream(int, int, const CPdfObject2*) override { return nullptr; }
    CPdfStream2* GetRootStream() override { return m_inner->GetRootStream(); }
    CPdfStream2* GetUnfilteredStream() override { return this; }

    virtual CPdfStream2* GetInnerStream() { return m_inner; }

protected:
    CPdfStream2* m_inner;
};
