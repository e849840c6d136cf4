/*
 * Checks AES-128 decryption against a fixed vector, against 200 rounds of oracle-encrypted random
 * data, and with output written over input. The generators have fixed seeds, so a failing round
 * comes back on the next run.
 */
#include "pdf/lowlevel/Aes.h"

#include "support/CipherOracle.h"

#include <gtest/gtest.h>

namespace {

// The size of cipher must be a multiple of 16, because a shorter tail would still be handed over
// as a full block. Blocks are decrypted independently, with no chaining between them.
Bytes DecryptBlocks(const Bytes& key, const Bytes& cipher)
{
    CAes128Decryptor aes;
    aes.SetKey(key.data());
    Bytes plain(cipher.size());
    for (std::size_t i = 0; i < cipher.size(); i += 16) {
        aes.DecryptBlock(cipher.data() + i, plain.data() + i);
    }
    return plain;
}

TEST(AesTest, Fips197AppendixC1Vector)
{
    Bytes key(16), expected(16);
    for (int i = 0; i < 16; ++i) {
        key[i] = static_cast<unsigned char>(i);
        expected[i] = static_cast<unsigned char>(0x11 * i);
    }
    const Bytes cipher = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                          0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    EXPECT_EQ(DecryptBlocks(key, cipher), expected);
}

TEST(AesTest, DecryptsWhatOpenSslEncryptsForRandomKeys)
{
    std::mt19937 rng(197);
    for (int round = 0; round < 200; ++round) {
        const Bytes key = RandomBytes(rng, 16);
        const Bytes plain = RandomBytes(rng, 16 * (1 + rng() % 8));
        ASSERT_EQ(DecryptBlocks(key, OracleAesEcbEncryptBlocks(key, plain)), plain) << "round " << round;
    }
}

TEST(AesTest, InPlaceDecryption)
{
    std::mt19937 rng(3);
    const Bytes key = RandomBytes(rng, 16);
    const Bytes plain = RandomBytes(rng, 16);
    Bytes block = OracleAesEcbEncryptBlocks(key, plain);
    CAes128Decryptor aes;
    aes.SetKey(key.data());
    // Source and destination are the same 16 bytes, so the decryptor must not overwrite input it
    // still needs.
    aes.DecryptBlock(block.data(), block.data());
    EXPECT_EQ(block, plain);
}

} // namespace
