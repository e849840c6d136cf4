#pragma once

#include <cstdint>

// AES-128 block decryption (FIPS-197), using the equivalent inverse cipher so
// that each round is four table look-ups per column. PDF files encrypted with
// AESV2 use it in CBC mode; chaining is the caller's job.
class CAes128Decryptor {
public:
    static constexpr int kBlockSize = 16;
    static constexpr int kKeySize = 16;

    void SetKey(const unsigned char key[kKeySize]);
    // `in` and `out` may be the same buffer.
    void DecryptBlock(const unsigned char in[kBlockSize], unsigned char out[kBlockSize]) const;

private:
    static constexpr int kRounds = 10;
    // Round keys in the order decryption uses them, already passed through
    // InvMixColumns for the middle rounds.
    uint32_t m_roundKeys[4 * (kRounds + 1)] = {};
};
