#pragma once

#include "pdf/lowlevel/Aes.h"
#include "pdf/lowlevel/PdfFilterStream.h"
#include "pdf/lowlevel/Rc4.h"

// Cipher codes handed from the security handler to the readers.
constexpr int kCryptAlgorithmRc4 = 0;
constexpr int kCryptAlgorithmAes = 1; // AES-128 in CBC mode, IV first (AESV2)

// Decrypts the strings or stream data of one object as they are read.
// Owns its inner stream. Ready to read on construction.
class CPdfDecryptStream : public CPdfFilterStream {
public:
    static constexpr int kMaxKeyLength = 16;

    // Takes ownership of `inner`. The object key is derived from the first
    // `keyLength` bytes of `fileKey` and the object's number and generation.
    CPdfDecryptStream(CPdfStream2* inner, const unsigned char* fileKey, int algorithm, int keyLength,
                      int objNum, int objGen);

    // Takes ownership of `inner`; uses `objectKey` as it stands, for callers
    // that have already derived the object's key.
    static CPdfDecryptStream* WithObjectKey(CPdfStream2* inner, int algorithm, const unsigned char* objectKey,
                                            int objectKeyLength);

    // The key that encrypts one object's strings and streams: MD5 of the file
    // key, the low three bytes of the number and the low two of the
    // generation (and "sAlT" for AES). Returns its length: keyLength + 5, at
    // most 16. `keyLength` is clamped to 0..16.
    static int MakeObjectKey(const unsigned char* fileKey, int keyLength, int algorithm, int objNum,
                             int objGen, unsigned char objectKey[kMaxKeyLength]);

    void Reset() override;
    int GetChar() override;
    int PeekChar() override;
    // Decrypted data has no positions of its own; asking to move is ignored.
    void SetPos(int, int) override {}

private:
    CPdfDecryptStream(CPdfStream2* inner, int algorithm);
    // Makes sure the next byte (if any) is ready; returns it without consuming.
    int Fill();
    bool FillAesBlock();

    int m_algorithm;
    unsigned char m_objectKey[kMaxKeyLength] = {};
    int m_objectKeyLength = 0;

    CRc4 m_rc4;
    int m_lookahead = kEndOfData;

    CAes128Decryptor m_aes;
    unsigned char m_chain[CAes128Decryptor::kBlockSize] = {};
    unsigned char m_block[CAes128Decryptor::kBlockSize] = {};
    int m_blockPos = 0; // next byte of m_block to deliver
    int m_blockEnd = 0; // bytes of m_block that are plaintext (padding removed)
};
