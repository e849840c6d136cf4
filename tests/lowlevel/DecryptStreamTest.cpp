#include "pdf/lowlevel/PdfDecryptStream.h"
#include "pdf/lowlevel/PdfMemoryStream.h"

#include "support/CipherOracle.h"

#include <gtest/gtest.h>

namespace {

// The object key as the PDF standard defines it, built here with OpenSSL.
Bytes OracleObjectKey(const Bytes& fileKey, int number, int generation, bool aes)
{
    Bytes material = fileKey;
    for (int shift : {0, 8, 16}) {
        material.push_back(static_cast<unsigned char>(number >> shift));
    }
    material.push_back(static_cast<unsigned char>(generation));
    material.push_back(static_cast<unsigned char>(generation >> 8));
    if (aes) {
        material.insert(material.end(), {'s', 'A', 'l', 'T'});
    }
    Bytes key = OracleMd5(material);
    key.resize(aes ? 16 : std::min<std::size_t>(fileKey.size() + 5, 16));
    return key;
}

// Everything a decrypt stream yields; PeekChar must agree with GetChar.
Bytes Decrypt(const Bytes& cipher, const Bytes& fileKey, int algorithm, int number, int generation)
{
    CPdfDecryptStream stream(new CPdfMemoryStream(cipher.data(), 0, static_cast<int>(cipher.size())),
                             fileKey.data(), algorithm, static_cast<int>(fileKey.size()), number, generation);
    Bytes out;
    for (;;) {
        const int peeked = stream.PeekChar();
        const int c = stream.GetChar();
        EXPECT_EQ(peeked, c);
        if (c == kEndOfData) {
            break;
        }
        out.push_back(static_cast<unsigned char>(c));
    }
    EXPECT_EQ(stream.GetChar(), kEndOfData) << "end of data is sticky";
    return out;
}

struct ObjectId {
    int number;
    int generation;
};

// Includes numbers beyond three bytes and generations beyond two: only the
// low bytes go into the key.
const ObjectId kObjects[] = {{1, 0}, {12, 0}, {300, 7}, {0x12345678, 0x1ffff}};

TEST(DecryptStreamTest, Rc4MatchesOpenSslForShortAndLongKeys)
{
    std::mt19937 rng(11);
    for (std::size_t keyLength : {5u, 7u, 16u}) {
        for (const ObjectId& id : kObjects) {
            const Bytes fileKey = RandomBytes(rng, keyLength);
            const Bytes plain = RandomBytes(rng, rng() % 700);
            const Bytes cipher = OracleRc4(OracleObjectKey(fileKey, id.number, id.generation, false), plain);
            ASSERT_EQ(Decrypt(cipher, fileKey, kCryptAlgorithmRc4, id.number, id.generation), plain)
                << "key length " << keyLength << ", object " << id.number;
        }
    }
}

TEST(DecryptStreamTest, AesCbcMatchesOpenSslForEveryPaddingLength)
{
    std::mt19937 rng(12);
    for (const ObjectId& id : kObjects) {
        // Lengths 0 to 48 give every padding length, whole padding blocks included.
        for (std::size_t length = 0; length <= 48; ++length) {
            const Bytes fileKey = RandomBytes(rng, 16);
            const Bytes plain = RandomBytes(rng, length);
            const Bytes cipher = OracleAesCbcPdf(OracleObjectKey(fileKey, id.number, id.generation, true),
                                                 RandomBytes(rng, 16), plain);
            ASSERT_EQ(Decrypt(cipher, fileKey, kCryptAlgorithmAes, id.number, id.generation), plain)
                << "length " << length << ", object " << id.number;
        }
    }
}

TEST(DecryptStreamTest, ResetStartsTheDecryptionOver)
{
    std::mt19937 rng(13);
    const Bytes fileKey = RandomBytes(rng, 16);
    const Bytes plain = RandomBytes(rng, 100);
    for (int algorithm : {kCryptAlgorithmRc4, kCryptAlgorithmAes}) {
        const Bytes objectKey = OracleObjectKey(fileKey, 5, 0, algorithm == kCryptAlgorithmAes);
        const Bytes cipher = algorithm == kCryptAlgorithmAes
                                 ? OracleAesCbcPdf(objectKey, RandomBytes(rng, 16), plain)
                                 : OracleRc4(objectKey, plain);
        CPdfDecryptStream stream(new CPdfMemoryStream(cipher.data(), 0, static_cast<int>(cipher.size())),
                                 fileKey.data(), algorithm, 16, 5, 0);
        for (int i = 0; i < 30; ++i) {
            stream.GetChar();
        }
        stream.Reset();
        Bytes again;
        for (int c = stream.GetChar(); c != kEndOfData; c = stream.GetChar()) {
            again.push_back(static_cast<unsigned char>(c));
        }
        EXPECT_EQ(again, plain) << "algorithm " << algorithm;
    }
}

// Damaged AES data: what comes out is bounded by the data and never read
// from outside the block (the sanitizer builds check the latter).
TEST(DecryptStreamTest, DamagedAesDataEndsCleanly)
{
    std::mt19937 rng(14);
    const Bytes fileKey = RandomBytes(rng, 16);
    const Bytes objectKey = OracleObjectKey(fileKey, 9, 0, true);
    const Bytes iv = RandomBytes(rng, 16);
    auto encryptRaw = [&](const Bytes& plain) { // CBC without padding, IV first
        Bytes out = iv;
        const Bytes body = OracleAesEncrypt(EVP_aes_128_cbc(), objectKey, iv, plain, false);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };

    struct Case {
        const char* what;
        unsigned char lastByte;
        std::size_t delivered; // of 32 plaintext bytes
    };
    // A padding value above 16 (or 0) is not padding: the block is kept whole.
    for (const Case& c : {Case{"padding 0", 0, 32}, Case{"padding 17", 17, 32}, Case{"padding 255", 255, 32},
                          Case{"padding 16", 16, 16}, Case{"padding 3", 3, 29}}) {
        Bytes plain = RandomBytes(rng, 32);
        plain.back() = c.lastByte;
        const Bytes out = Decrypt(encryptRaw(plain), fileKey, kCryptAlgorithmAes, 9, 0);
        EXPECT_EQ(out, Bytes(plain.begin(), plain.begin() + c.delivered)) << c.what;
    }

    // A trailing partial block delivers nothing; the whole block before it
    // is delivered as it stands, since it was not the last one.
    const Bytes plain = RandomBytes(rng, 32);
    Bytes cipher = encryptRaw(plain);
    cipher.resize(16 + 16 + 7);
    EXPECT_EQ(Decrypt(cipher, fileKey, kCryptAlgorithmAes, 9, 0), Bytes(plain.begin(), plain.begin() + 16));

    // Shorter than the IV, or only the IV: nothing.
    for (std::size_t length : {0u, 5u, 16u}) {
        const Bytes stub(cipher.begin(), cipher.begin() + length);
        EXPECT_TRUE(Decrypt(stub, fileKey, kCryptAlgorithmAes, 9, 0).empty()) << "length " << length;
    }
}

TEST(DecryptStreamTest, HidesItsSourceLikeAnyDecodingFilter)
{
    const Bytes data(10, 0);
    auto* inner = new CPdfMemoryStream(data.data(), 0, 10);
    const Bytes key(16, 1);
    CPdfDecryptStream stream(inner, key.data(), kCryptAlgorithmRc4, 16, 1, 0);
    EXPECT_EQ(stream.GetUnfilteredStream(), &stream);
    EXPECT_EQ(stream.GetRootStream(), inner);
    EXPECT_EQ(stream.GetInnerStream(), inner);
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_EQ(stream.CreateSubStream(0, 5, nullptr), nullptr);
    stream.SetPos(4, 0); // ignored: decrypted data cannot be positioned
    int count = 0;
    while (stream.GetChar() != kEndOfData) {
        ++count;
    }
    EXPECT_EQ(count, 10);
}

} // namespace
