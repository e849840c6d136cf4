/*
 * Decrypts single 16-byte AES-128 blocks with look-up tables that are computed at run time. The
 * first call to Tables builds the S-box, its inverse and the four inverse round tables, and later
 * calls share them unchanged. SetKey expands the key and stores the round keys in reverse order,
 * with the middle ones transformed to suit the tables. DecryptBlock then walks those keys from
 * front to back, so SetKey has to run before it. State words hold one column each, with row 0 in
 * the top byte.
 */
#include "pdf/lowlevel/Aes.h"

namespace {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
unsigned char GfMul(unsigned char a, unsigned char b)
{
    // Shift-and-add: each set bit of b adds (XORs) the current multiple of a, which doubles per
    // step. A bit shifted out of the top is folded back with 0x1b, so GfMul(0x80, 2) gives 0x1b.
    unsigned char product = 0;
    while (b != 0) {
        if (b & 1) {
            product ^= a;
        }
        a = static_cast<unsigned char>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
        b >>= 1;
    }
    return product;
}

inline uint32_t RotateRight(uint32_t value, int count)
{
    // A count of 0 does occur (table 0 below) and needs its own case, because shifting a 32-bit
    // value by 32 is undefined.
    return count == 0 ? value : (value >> count) | (value << (32 - count));
}

// The S-boxes and the inverse round tables, derived once from the field
// arithmetic rather than typed in.
struct AesTables {
    unsigned char sbox[256];
    unsigned char inverseSbox[256];
    uint32_t inverseRound[4][256];

    AesTables()
    {
        for (int x = 0; x < 256; ++x) {
            unsigned char inverse = 0;
            // Searches for the multiplicative inverse by trial. Zero has none, so the loop is
            // skipped for it and inverse stays 0.
            for (int y = 1; y < 256 && x != 0; ++y) {
                if (GfMul(static_cast<unsigned char>(x), static_cast<unsigned char>(y)) == 1) {
                    inverse = static_cast<unsigned char>(y);
                    break;
                }
            }
            unsigned char s = inverse;
            unsigned char affine = 0x63;
            // The affine step XORs 0x63 with the inverse and its four left rotations. For x = 1
            // the inverse is 1, the rotations combine to 0x1f, and sbox[1] becomes 0x7c; for x = 0
            // only 0x63 remains.
            for (int shift = 0; shift < 5; ++shift) {
                affine ^= s;
                s = static_cast<unsigned char>((s << 1) | (s >> 7));
            }
            sbox[x] = affine;
            inverseSbox[affine] = static_cast<unsigned char>(x);
        }
        // A separate loop, since inverseSbox is filled in S-box output order and is complete only
        // once the first loop has ended.
        for (int x = 0; x < 256; ++x) {
            const unsigned char s = inverseSbox[x];
            const uint32_t column = uint32_t(GfMul(s, 0x0e)) << 24 | uint32_t(GfMul(s, 0x09)) << 16 |
                                    uint32_t(GfMul(s, 0x0d)) << 8 | uint32_t(GfMul(s, 0x0b));
            // The tables for rows 1 to 3 are the row 0 column rotated by one more byte each. For x
            // = 0x7c, s is 1, so table 0 holds 0x0e090d0b and table 1 holds 0x0b0e090d.
            for (int t = 0; t < 4; ++t) {
                inverseRound[t][x] = RotateRight(column, 8 * t);
            }
        }
    }
};

const AesTables& Tables()
{
    static const AesTables tables;
    return tables;
}

uint32_t SubWord(const AesTables& t, uint32_t word)
{
    return uint32_t(t.sbox[word >> 24]) << 24 | uint32_t(t.sbox[(word >> 16) & 0xff]) << 16 |
           uint32_t(t.sbox[(word >> 8) & 0xff]) << 8 | uint32_t(t.sbox[word & 0xff]);
}

// InvMixColumns of one column: the inverse round tables include InvSubBytes,
// so the S-box is applied first to cancel it.
uint32_t InverseMixColumn(const AesTables& t, uint32_t word)
{
    return t.inverseRound[0][t.sbox[word >> 24]] ^ t.inverseRound[1][t.sbox[(word >> 16) & 0xff]] ^
           t.inverseRound[2][t.sbox[(word >> 8) & 0xff]] ^ t.inverseRound[3][t.sbox[word & 0xff]];
}

inline uint32_t LoadWord(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void StoreWord(unsigned char* p, uint32_t word)
{
    p[0] = static_cast<unsigned char>(word >> 24);
    p[1] = static_cast<unsigned char>(word >> 16);
    p[2] = static_cast<unsigned char>(word >> 8);
    p[3] = static_cast<unsigned char>(word);
}

} // namespace

void CAes128Decryptor::SetKey(const unsigned char key[kKeySize])
{
    const AesTables& t = Tables();
    uint32_t schedule[4 * (kRounds + 1)];
    for (int i = 0; i < 4; ++i) {
        schedule[i] = LoadWord(key + 4 * i);
    }
    uint32_t roundConstant = 0x01;
    for (int i = 4; i < 4 * (kRounds + 1); ++i) {
        uint32_t word = schedule[i - 1];
        if (i % 4 == 0) {
            // The first word of each round key rotates left by one byte, goes through the S-box
            // and takes the round constant in its top byte. The constant doubles in the field, so
            // it runs 0x01, 0x02 up to 0x80, then 0x1b and 0x36.
            word = SubWord(t, (word << 8) | (word >> 24)) ^ (roundConstant << 24);
            roundConstant = GfMul(static_cast<unsigned char>(roundConstant), 2);
        }
        schedule[i] = schedule[i - 4] ^ word;
    }
    for (int round = 0; round <= kRounds; ++round) {
        for (int column = 0; column < 4; ++column) {
            // Round 0 of decryption takes schedule words 40 to 43, the last encryption key, and
            // round 10 takes words 0 to 3. Those two stay untransformed because they are added
            // outside the table rounds.
            const uint32_t word = schedule[4 * (kRounds - round) + column];
            const bool middleRound = round != 0 && round != kRounds;
            m_roundKeys[4 * round + column] = middleRound ? InverseMixColumn(t, word) : word;
        }
    }
}

void CAes128Decryptor::DecryptBlock(const unsigned char in[kBlockSize], unsigned char out[kBlockSize]) const
{
    const AesTables& t = Tables();
    const uint32_t* key = m_roundKeys;
    uint32_t s[4];
    for (int c = 0; c < 4; ++c) {
        s[c] = LoadWord(in + 4 * c) ^ key[c];
    }
    for (int round = 1; round < kRounds; ++round) {
        key += 4;
        // A column draws on all four old columns, so results collect in next and s is replaced
        // only when the round is done.
        uint32_t next[4];
        for (int c = 0; c < 4; ++c) {
            // InvShiftRows: row r of column c comes from column c - r.
            next[c] = t.inverseRound[0][s[c] >> 24] ^ t.inverseRound[1][(s[(c + 3) % 4] >> 16) & 0xff] ^
                      t.inverseRound[2][(s[(c + 2) % 4] >> 8) & 0xff] ^
                      t.inverseRound[3][s[(c + 1) % 4] & 0xff] ^ key[c];
        }
        for (int c = 0; c < 4; ++c) {
            s[c] = next[c];
        }
    }
    // The final round has no InvMixColumns step, so it uses the plain inverse S-box in place of
    // the combined tables.
    key += 4;
    uint32_t last[4];
    for (int c = 0; c < 4; ++c) {
        last[c] = (uint32_t(t.inverseSbox[s[c] >> 24]) << 24 |
                   uint32_t(t.inverseSbox[(s[(c + 3) % 4] >> 16) & 0xff]) << 16 |
                   uint32_t(t.inverseSbox[(s[(c + 2) % 4] >> 8) & 0xff]) << 8 |
                   uint32_t(t.inverseSbox[s[(c + 1) % 4] & 0xff])) ^
                  key[c];
    }
    for (int c = 0; c < 4; ++c) {
        StoreWord(out + 4 * c, last[c]);
    }
}
