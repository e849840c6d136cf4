/*
 * Compares the MD5 code with a reference digest of the same bytes. The one-shot function is run
 * over many input lengths and the incremental context over random slices, and a last test lets the
 * digest land on top of its own input.
 */
#include "pdf/lowlevel/Md5.h"

#include "support/CipherOracle.h"

#include <gtest/gtest.h>

namespace {

Bytes OurMd5(const Bytes& data)
{
    Bytes digest(16);
    Md5(data.data(), static_cast<int>(data.size()), digest.data());
    return digest;
}

TEST(Md5Test, MatchesOpenSslOnRandomInputsOfEveryPaddingCase)
{
    std::mt19937 rng(1321);
    // Every length up to three blocks covers the 55/56/63/64 padding borders.
    for (std::size_t length = 0; length <= 200; ++length) {
        const Bytes data = RandomBytes(rng, length);
        ASSERT_EQ(OurMd5(data), OracleMd5(data)) << "length " << length;
    }
    for (std::size_t length : {1000u, 4096u, 100000u}) {
        const Bytes data = RandomBytes(rng, length);
        ASSERT_EQ(OurMd5(data), OracleMd5(data)) << "length " << length;
    }
}

TEST(Md5Test, IncrementalUpdatesInRandomPiecesGiveTheOneShotDigest)
{
    std::mt19937 rng(7);
    CMd5 md5;
    for (int round = 0; round < 50; ++round) {
        const Bytes data = RandomBytes(rng, rng() % 500);
        std::size_t pos = 0;
        while (pos < data.size()) {
            // A piece can be 0 bytes long, so Update must accept an empty piece without changing
            // the digest. When the data itself is empty the loop is skipped and Final digests no
            // input.
            const std::size_t piece = std::min<std::size_t>(rng() % 90, data.size() - pos);
            md5.Update(data.data() + pos, piece);
            pos += piece;
        }
        Bytes digest(16);
        md5.Final(digest.data()); // also readies the context for the next round
        ASSERT_EQ(digest, OracleMd5(data)) << "round " << round;
    }
}

TEST(Md5Test, OutputMayOverwriteInput)
{
    // The key derivation hashes a key in place fifty times over.
    Bytes buffer = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r'};
    // Computed first because the call below overwrites the first 16 of these 18 bytes, which is
    // also why only 16 are compared.
    const Bytes expected = OracleMd5(buffer);
    Md5(buffer.data(), static_cast<int>(buffer.size()), buffer.data());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 16), expected);
}

} // namespace
