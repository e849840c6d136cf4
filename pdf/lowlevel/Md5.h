#pragma once

#include <cstddef>
#include <cstdint>

// MD5 (RFC 1321). The security handler hashes passwords and file IDs with it
// and derives per-object keys from the file key.
class CMd5 {
public:
    static constexpr int kDigestLength = 16;

    CMd5() { Init(); }

    void Init();
    void Update(const unsigned char* data, std::size_t length);
    // Writes the 16-byte digest and leaves the context ready for a new message.
    void Final(unsigned char out[kDigestLength]);

private:
    void Transform(const unsigned char block[64]);

    uint32_t m_state[4];
    uint64_t m_byteCount;
    unsigned char m_block[64];
};

// One-call MD5; `out` may be the same buffer as `data`.
void Md5(const unsigned char* data, int length, unsigned char out[CMd5::kDigestLength]);
