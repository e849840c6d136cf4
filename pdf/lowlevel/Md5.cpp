/*
 * Computes MD5 digests from input that may arrive in pieces of any size. Update gathers bytes into
 * 64-byte blocks and passes each full one to Transform, which folds it into the four state words.
 * Final pads the message through Update itself, writes the state out and calls Init, so the same
 * object can start again. The byte count serves both as the message length and, modulo 64, as the
 * fill level of m_block, so the two cannot drift apart.
 */
#include "pdf/lowlevel/Md5.h"

#include <cstring>

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32_t RotateLeft(uint32_t value, int count)
{
    // The counts come from kShift and lie between 4 and 23, so neither shift reaches the undefined
    // width of 32.
    return (value << count) | (value >> (32 - count));
}

} // namespace

void CMd5::Init()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_byteCount = 0;
}

void CMd5::Transform(const unsigned char block[64])
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        // Words are assembled low byte first whatever the byte order of the host.
        words[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
                   uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t mix;
        int word;
        if (i < 16) {
            mix = (b & c) | (~b & d);
            word = i;
        } else if (i < 32) {
            mix = (d & b) | (~d & c);
            // Each group of 16 steps visits every word once in its own order: the second starts 1,
            // 6, 11, the third 5, 8, 11 and the fourth 0, 7, 14.
            word = (5 * i + 1) % 16;
        } else if (i < 48) {
            mix = b ^ c ^ d;
            word = (3 * i + 5) % 16;
        } else {
            mix = c ^ (b | ~d);
            word = (7 * i) % 16;
        }
        const uint32_t next = b + RotateLeft(a + mix + kSine[i] + words[word], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding to the old state, rather than replacing it, chains this block to those before it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CMd5::Update(const unsigned char* data, std::size_t length)
{
    if (length == 0) {
        return; // `data` may then be null (an empty file ID, say)
    }
    // The fill level has to be taken before the count grows.
    std::size_t used = m_byteCount % 64;
    m_byteCount += length;
    if (used != 0) {
        const std::size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(m_block + used, data, take);
        data += take;
        length -= take;
        used += take;
        // Still short of a block: the bytes wait in m_block for the next call.
        if (used < 64) {
            return;
        }
        Transform(m_block);
    }
    // m_block is empty from here on, so whole blocks are hashed straight from the input, and a
    // tail of up to 63 bytes goes to the start of m_block.
    while (length >= 64) {
        Transform(data);
        data += 64;
        length -= 64;
    }
    if (length != 0) {
        std::memcpy(m_block, data, length);
    }
}

void CMd5::Final(unsigned char out[kDigestLength])
{
    // Taken before padding, because the Update calls below also advance m_byteCount.
    const uint64_t bitCount = m_byteCount * 8;
    static const unsigned char kPadding[64] = {0x80};
    const std::size_t used = m_byteCount % 64;
    // Pads to 56 modulo 64, leaving 8 bytes for the length. With 3 bytes used it adds 53; with 56
    // used there is no room left, so it adds 64 and fills a further block. The amount is between 1
    // and 64, so the 0x80 marker is always added and kPadding is long enough.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i) {
        lengthBytes[i] = static_cast<unsigned char>(bitCount >> (8 * i));
    }
    // These 8 bytes complete the block, so Transform has run on everything before the state is
    // read.
    Update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[4 * i + j] = static_cast<unsigned char>(m_state[i] >> (8 * j));
        }
    }
    Init();
}

void Md5(const unsigned char* data, int length, unsigned char out[CMd5::kDigestLength])
{
    CMd5 md5;
    // A negative length counts as empty input.
    md5.Update(data, length > 0 ? static_cast<std::size_t>(length) : 0);
    md5.Final(out); // the digest is written only after all input has been read
}
