#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/lowlevel/PdfFilterStream.h"

class CPdfPredictor;

// Our own inflater (RFC 1950/1951) with optional PNG/TIFF row prediction.
// It decodes into a 32 KiB window one symbol or match at a time. Damaged
// data is never reported: the stream just ends, and the bytes delivered
// before the damage stand.
class CPdfFlateStream : public CPdfFilterStream {
public:
    // Takes ownership of `inner`. Reads the two header bytes at once.
    CPdfFlateStream(CPdfStream2* inner, int predictor, int columns, int colors, int bitsPerComponent);
    ~CPdfFlateStream() override;

    void Reset() override;
    int GetChar() override;
    int GetRawChar() override;
    int PeekChar() override;
    int GetStart() override { return m_inner->GetStart(); }
    void ShiftStart(int delta) override { m_inner->ShiftStart(delta); }
    int GetLength() override { return m_inner->GetLength(); }
    CPdfStream2* GetUnfilteredStream() override { return m_inner->GetUnfilteredStream(); }

    // One decoding table entry: code length and symbol.
    struct HuffEntry {
        unsigned short length;
        unsigned short symbol;
    };
    // 2^maxLength entries indexed by the next maxLength input bits.
    struct HuffTable {
        const HuffEntry* entries = nullptr;
        int maxLength = 0;
    };
    // Fills `table` from `count` code lengths, using `storage` for its
    // entries. False for an over-subscribed code.
    static bool BuildTable(const int* lengths, int count, std::vector<HuffEntry>& storage, HuffTable& table);

private:
    static constexpr int kWindowSize = 32768;
    static constexpr int kWindowMask = kWindowSize - 1;

    // Bytes decoded ahead of the reader at most; leaves room in the window
    // for one more match so undelivered bytes are never overwritten.
    static constexpr int kDecodeAhead = 16384;

    // Raw (unpredicted) byte, with or without consuming it, once the fast
    // run of ready bytes is used up.
    int ReadRaw(bool consume);
    // Folds the bytes taken from the fast run back into index and count.
    void SyncRun();
    void DecodeMore();
    bool DecodeCompressed();
    void CopyStored();
    bool StartBlock();
    bool ReadDynamicTables();
    bool ReadBits(int count, int& value);
    int ReadSymbol(const HuffTable& table);
    int ReadAlignedByte();
    void FreeDynamicTables();
    void EndData();

    std::unique_ptr<CPdfPredictor> m_predictor;
    std::unique_ptr<unsigned char[]> m_window;
    int m_index = 0;
    int m_ready = 0;
    // Ready bytes that lie in one piece of the window, handed out without
    // any bookkeeping; empty when a predictor reads the stream.
    const unsigned char* m_runPos = nullptr;
    const unsigned char* m_runEnd = nullptr;
    uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;
    int m_codeLengths[318] = {};
    HuffTable m_litTable;
    HuffTable m_distTable;
    std::vector<HuffEntry> m_litStorage;
    std::vector<HuffEntry> m_distStorage;
    bool m_compressedBlock = false;
    int m_storedRemaining = 0;
    bool m_endOfBlock = true;
    bool m_endOfData = true;
};
