/*
 * Compares the RC4 code with a reference cipher on random keys and data. Crypt works in place and
 * moves the keystream on, so the tests encrypt a copy of the data and build a new CRc4 for each
 * message.
 */
#include "pdf/lowlevel/Rc4.h"

#include "support/CipherOracle.h"

#include <gtest/gtest.h>

namespace {

TEST(Rc4Test, MatchesOpenSslForKeysOfOneTo256Bytes)
{
    std::mt19937 rng(4);
    for (std::size_t keyLength : {1u, 5u, 10u, 16u, 21u, 100u, 256u}) {
        for (int round = 0; round < 5; ++round) {
            const Bytes key = RandomBytes(rng, keyLength);
            const Bytes data = RandomBytes(rng, rng() % 3000);
            Bytes ours = data;
            CRc4 rc4(key.data(), static_cast<int>(key.size()));
            rc4.Crypt(ours.data(), ours.size());
            ASSERT_EQ(ours, OracleRc4(key, data)) << "key length " << keyLength;
        }
    }
}

TEST(Rc4Test, StatePersistsBetweenCallsAndPerByteKeystreamAgrees)
{
    std::mt19937 rng(5);
    const Bytes key = RandomBytes(rng, 16);
    const Bytes data = RandomBytes(rng, 1000);
    const Bytes expected = OracleRc4(key, data);

    Bytes pieces = data;
    CRc4 inPieces(key.data(), 16);
    // Pieces of 1, 400 and 599 bytes must continue one keystream; restarting it at any call would
    // spoil everything after the first byte.
    inPieces.Crypt(pieces.data(), 1);
    inPieces.Crypt(pieces.data() + 1, 400);
    inPieces.Crypt(pieces.data() + 401, pieces.size() - 401);
    EXPECT_EQ(pieces, expected);

    CRc4 byteWise(key.data(), 16);
    Bytes single(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        single[i] = data[i] ^ byteWise.NextKeyByte();
    }
    EXPECT_EQ(single, expected);
}

TEST(Rc4Test, EmptyKeyActsAsOneZeroByteInsteadOfFailing)
{
    const Bytes data(64, 0x5a);
    Bytes ours = data;
    // A null key pointer with length 0 has to be accepted. The braces in Bytes{0} below make a key
    // of one byte, not an empty one.
    CRc4 rc4(nullptr, 0);
    rc4.Crypt(ours.data(), ours.size());
    EXPECT_EQ(ours, OracleRc4(Bytes{0}, data));
}

} // namespace
