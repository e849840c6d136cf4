#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "pdf/base/PdfExcpt.h"
#include "pdf/lowlevel/PdfFlateStream.h"
#include "pdf/lowlevel/PdfMemoryStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Deflate(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<unsigned char*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// What zlib makes of the data: the oracle for our inflater.
Bytes ZlibInflate(const Bytes& compressed)
{
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    Bytes out;
    unsigned char buffer[65536];
    z.next_in = const_cast<unsigned char*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof(buffer);
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof(buffer) - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    return out;
}

Bytes Inflate(const Bytes& compressed, int predictor = 1, int columns = 1, int colors = 1, int bits = 8)
{
    CPdfFlateStream flate(new CPdfMemoryStream(compressed.data(), 0, static_cast<int>(compressed.size())),
                          predictor, columns, colors, bits);
    Bytes out;
    for (int c = flate.GetChar(); c != kEndOfData; c = flate.GetChar())
        out.push_back(static_cast<unsigned char>(c));
    // Once ended, a stream stays ended.
    EXPECT_EQ(flate.GetChar(), kEndOfData);
    return out;
}

Bytes RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<unsigned char>(rng());
    return out;
}

// Text-like data with many repeats: what content streams look like.
Bytes ContentLike(size_t size, unsigned seed)
{
    static const char* const kWords[] = {
        "BT ",       "ET\n", "/F1 12 Tf ", "(Hello) Tj ",      "72 712 Td ",
        "0 0 1 rg ", "q ",   "Q\n",        "[(A)-120(B)] TJ ", "1 0 0 1 50 50 cm "};
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < size)
        text += kWords[rng() % 10];
    return Bytes(text.begin(), text.begin() + static_cast<long>(size));
}

} // namespace

TEST(FlateStream, MatchesZlibAtEveryLevel)
{
    const std::vector<Bytes> inputs = {RandomBytes(100000, 1), ContentLike(200000, 2), Bytes(70000, 'x'),
                                       Bytes(), Bytes(1, 'a')};
    for (const Bytes& data : inputs) {
        for (int level = 0; level <= 9; ++level) {
            const Bytes compressed = Deflate(data, level);
            ASSERT_EQ(Inflate(compressed), ZlibInflate(compressed))
                << "level " << level << " size " << data.size();
            ASSERT_EQ(Inflate(compressed), data);
        }
    }
}

TEST(FlateStream, FixedAndDynamicBlocks)
{
    const Bytes data = ContentLike(50000, 3);
    for (int strategy : {Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED}) {
        const Bytes compressed = Deflate(data, 6, strategy);
        EXPECT_EQ(Inflate(compressed), data) << "strategy " << strategy;
    }
}

// Writes deflate bits least significant first; Huffman codes go most
// significant bit first.
class BitWriter {
public:
    BitWriter() : m_out{0x78, 0x01} {}
    void Bits(int value, int count)
    {
        for (int i = 0; i < count; ++i)
            Bit((value >> i) & 1);
    }
    void Code(int code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }
    void AlignAndAppend(const Bytes& bytes)
    {
        m_used = 0;
        m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    }
    const Bytes& Get() const { return m_out; }

private:
    void Bit(int bit)
    {
        if (m_used % 8 == 0) {
            m_out.push_back(0);
            m_used = 0;
        }
        m_out.back() |= static_cast<unsigned char>(bit << m_used++);
    }
    Bytes m_out;
    int m_used = 0;
};

// Canonical Huffman codes (RFC 1951, 3.2.2) for the given lengths.
std::vector<int> CanonicalCodes(const std::vector<int>& lengths)
{
    int count[16] = {};
    for (int l : lengths)
        ++count[l];
    count[0] = 0;
    int next[16] = {};
    for (int bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<int> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i])
            codes[i] = next[lengths[i]]++;
    return codes;
}

TEST(FlateStream, StoredBlockAfterCompressedBlockKeepsBufferedBytes)
{
    // A dynamic block whose end-of-block code (1 bit) is much shorter than
    // its longest code (15 bits): the decoder has whole bytes of the next,
    // stored block in its bit buffer when that block starts.
    std::vector<int> lit(257, 0);
    lit[256] = 1;
    for (int i = 0; i < 14; ++i)
        lit['a' + i] = 2 + i;
    lit['o'] = 15;
    const std::vector<int> litCodes = CanonicalCodes(lit);

    BitWriter w;
    w.Bits(0, 1); // not final
    w.Bits(2, 2); // dynamic
    w.Bits(257 - 257, 5);
    w.Bits(1 - 1, 5);
    w.Bits(19 - 4, 4);
    for (int i = 0; i < 19; ++i) // code-length code: symbols 0..15 with 4 bits each
        w.Bits(i < 3 ? 0 : 4, 3);
    for (int l : lit) // symbol s has the 4-bit code s
        w.Code(l, 4);
    w.Code(1, 4); // the one distance code, length 1
    const std::string text = "onmlkjihgfedcba";
    for (char c : text)
        w.Code(litCodes[static_cast<unsigned char>(c)], lit[static_cast<unsigned char>(c)]);
    w.Code(litCodes[256], 1);
    w.Bits(1, 1); // final
    w.Bits(0, 2); // stored
    const Bytes stored = {'X', 'Y', 'Z'};
    w.AlignAndAppend({3, 0, 0xFC, 0xFF, 'X', 'Y', 'Z'});

    Bytes expected(text.begin(), text.end());
    expected.insert(expected.end(), stored.begin(), stored.end());
    ASSERT_EQ(ZlibInflate(w.Get()), expected); // the fixture is valid deflate
    EXPECT_EQ(Inflate(w.Get()), expected);
}

TEST(FlateStream, LargeStoredBlockArrivesInOrder)
{
    const Bytes data = RandomBytes(40000, 4);
    // One stored block of 40000 bytes, written by hand (zlib splits them).
    Bytes compressed = {0x78, 0x01, 0x01, 0x40, 0x9C, 0xBF, 0x63};
    compressed.insert(compressed.end(), data.begin(), data.end());
    EXPECT_EQ(Inflate(compressed), data);
}

TEST(FlateStream, OverlappingMatchRepeatsOneByte)
{
    const Bytes data(259, 'z'); // a literal, then distance 1 length 258
    const Bytes compressed = Deflate(data, 9, Z_FIXED);
    EXPECT_EQ(Inflate(compressed), data);
}

TEST(FlateStream, DamagedDataEndsTheStream)
{
    const Bytes data = ContentLike(60000, 5);
    const Bytes compressed = Deflate(data, 9);

    struct Case {
        const char* name;
        Bytes input;
    };
    const std::vector<Case> noOutput = {
        {"empty", {}},
        {"one header byte", {0x78}},
        {"not deflate", {0x79, 0x9C, 0x01}},
        {"bad FCHECK", {0x78, 0x9D, 0x01, 0x00}},
        {"FDICT", {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}},
        {"block type 3", {0x78, 0x01, 0x07}},
    };
    for (const Case& c : noOutput)
        EXPECT_TRUE(Inflate(c.input).empty()) << c.name;

    // Truncated inside a block: a prefix of the data, then the end.
    for (size_t cut : {size_t(3), compressed.size() / 3, compressed.size() / 2, compressed.size() - 5}) {
        const Bytes truncated(compressed.begin(), compressed.begin() + static_cast<long>(cut));
        const Bytes out = Inflate(truncated);
        ASSERT_LE(out.size(), data.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin())) << "cut " << cut;
        if (cut > compressed.size() / 2) {
            EXPECT_GT(out.size(), 0u);
        }
    }
}

TEST(FlateStream, FixedBlockSpecialSymbols)
{
    // Fixed codes, written LSB first. Literal 'A' (0x41 -> code 0x71, 8 bits),
    // then symbol 286 (code 0xC6, 8 bits) with distance code 0 (5 bits): copies
    // 258 bytes at distance 1; then end of block.
    auto emit = [](std::vector<int>& bits, int code, int length) {
        for (int i = length - 1; i >= 0; --i) // Huffman codes go MSB first
            bits.push_back((code >> i) & 1);
    };
    auto pack = [](const std::vector<int>& bits) {
        Bytes out = {0x78, 0x01};
        for (size_t i = 0; i < bits.size(); ++i) {
            if (i % 8 == 0)
                out.push_back(0);
            out.back() |= static_cast<unsigned char>(bits[i] << (i % 8));
        }
        return out;
    };
    std::vector<int> bits = {1, 1, 0}; // BFINAL, type 1
    emit(bits, 0x30 + 'A', 8);
    emit(bits, 0xC0 + (286 - 280), 8);
    emit(bits, 0, 5);
    emit(bits, 0, 7); // 256
    EXPECT_EQ(Inflate(pack(bits)), Bytes(259, 'A'));

    // Distance code 30 cannot occur: the stream ends after the literal.
    bits = {1, 1, 0};
    emit(bits, 0x30 + 'A', 8);
    emit(bits, 0x01 + (257 - 257), 7); // length 3
    emit(bits, 30, 5);
    emit(bits, 0, 7);
    EXPECT_EQ(Inflate(pack(bits)), Bytes(1, 'A'));
}

TEST(FlateStream, ResetStartsOver)
{
    const Bytes data = ContentLike(5000, 6);
    const Bytes compressed = Deflate(data, 6);
    CPdfFlateStream flate(new CPdfMemoryStream(compressed.data(), 0, static_cast<int>(compressed.size())), 1,
                          1, 1, 8);
    for (int i = 0; i < 100; ++i)
        flate.GetChar();
    flate.Reset();
    EXPECT_EQ(flate.PeekChar(), data[0]);
    EXPECT_EQ(flate.GetChar(), data[0]);
    EXPECT_EQ(flate.GetChar(), data[1]);
    EXPECT_THROW(flate.SetPos(0, 0), PdfExcpt);
}
