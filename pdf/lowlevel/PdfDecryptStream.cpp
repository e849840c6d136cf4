/*
 * Decrypts an inner stream byte by byte with RC4 or AES-128 in CBC mode. Construction settles the
 * object key and then calls Reset, which rewinds the inner stream and prepares the cipher. Both
 * GetChar and PeekChar go through Fill, which readies one byte without consuming it; GetChar then
 * steps past it. RC4 holds that byte in m_lookahead, AES a decrypted block in m_block.
 */
#include "pdf/lowlevel/PdfDecryptStream.h"

#include "pdf/lowlevel/Md5.h"

#include <algorithm>
#include <cstring>

// A code other than AES selects RC4. The key is not set yet, so the callers of this constructor
// must set it and then call Reset.
CPdfDecryptStream::CPdfDecryptStream(CPdfStream2* inner, int algorithm)
    : CPdfFilterStream(inner),
      m_algorithm(algorithm == kCryptAlgorithmAes ? kCryptAlgorithmAes : kCryptAlgorithmRc4)
{
}

CPdfDecryptStream::CPdfDecryptStream(CPdfStream2* inner, const unsigned char* fileKey, int algorithm,
                                     int keyLength, int objNum, int objGen)
    : CPdfDecryptStream(inner, algorithm)
{
    m_objectKeyLength = MakeObjectKey(fileKey, keyLength, m_algorithm, objNum, objGen, m_objectKey);
    Reset();
}

CPdfDecryptStream* CPdfDecryptStream::WithObjectKey(CPdfStream2* inner, int algorithm,
                                                    const unsigned char* objectKey, int objectKeyLength)
{
    auto* stream = new CPdfDecryptStream(inner, algorithm);
    stream->m_objectKeyLength = std::clamp(objectKeyLength, 0, kMaxKeyLength);
    if (stream->m_objectKeyLength > 0) {
        std::memcpy(stream->m_objectKey, objectKey, stream->m_objectKeyLength);
    }
    stream->Reset();
    return stream;
}

int CPdfDecryptStream::MakeObjectKey(const unsigned char* fileKey, int keyLength, int algorithm, int objNum,
                                     int objGen, unsigned char objectKey[kMaxKeyLength])
{
    keyLength = std::clamp(keyLength, 0, kMaxKeyLength);
    // Room for the longest key, 5 bytes of number and generation and 4 of salt.
    unsigned char material[kMaxKeyLength + 9];
    if (keyLength > 0) {
        std::memcpy(material, fileKey, keyLength);
    }
    int length = keyLength;
    // Low byte first: object number 0x012345 adds 45, 23, 01.
    material[length++] = static_cast<unsigned char>(objNum);
    material[length++] = static_cast<unsigned char>(objNum >> 8);
    material[length++] = static_cast<unsigned char>(objNum >> 16);
    material[length++] = static_cast<unsigned char>(objGen);
    material[length++] = static_cast<unsigned char>(objGen >> 8);
    if (algorithm == kCryptAlgorithmAes) {
        for (unsigned char salt : {0x73, 0x41, 0x6c, 0x54}) {
            material[length++] = salt;
        }
    }
    // All 16 digest bytes are written, even when the returned length is smaller. A 5-byte file key
    // gives 10; a 16-byte one would give 21 and is capped at 16.
    Md5(material, length, objectKey);
    return std::min(keyLength + 5, kMaxKeyLength);
}

void CPdfDecryptStream::Reset()
{
    m_inner->Reset();
    if (m_algorithm == kCryptAlgorithmRc4) {
        // The key stream depends on position, so rewinding means setting the key afresh and
        // dropping a byte decrypted earlier.
        m_rc4.SetKey(m_objectKey, m_objectKeyLength);
        m_lookahead = kEndOfData;
        return;
    }
    // AES-128 always uses the full 16 bytes of the derived key.
    m_aes.SetKey(m_objectKey);
    // The first 16 bytes are the initialisation vector, which serves as the "previous ciphertext"
    // of the first block. Bytes absent from a short stream count as 0.
    for (unsigned char& byte : m_chain) {
        const int c = m_inner->GetChar();
        byte = static_cast<unsigned char>(c == kEndOfData ? 0 : c);
    }
    m_blockPos = m_blockEnd = 0;
}

bool CPdfDecryptStream::FillAesBlock()
{
    unsigned char cipher[CAes128Decryptor::kBlockSize];
    for (unsigned char& byte : cipher) {
        const int c = m_inner->GetChar();
        if (c == kEndOfData) {
            return false; // a partial block carries no data
        }
        byte = static_cast<unsigned char>(c);
    }
    m_aes.DecryptBlock(cipher, m_block);
    for (int i = 0; i < CAes128Decryptor::kBlockSize; ++i) {
        m_block[i] ^= m_chain[i];
    }
    // The ciphertext is kept for the next block's XOR, and only now, since the loop above still
    // needed the previous one.
    std::memcpy(m_chain, cipher, sizeof cipher);
    m_blockPos = 0;
    m_blockEnd = CAes128Decryptor::kBlockSize;
    // Peeking tells the last block apart without consuming the next one's first byte.
    if (m_inner->PeekChar() == kEndOfData) {
        // The last block ends in its padding length. A value above 16 is not
        // valid padding; the block is then delivered whole rather than
        // trimming past its start.
        const int padding = m_block[CAes128Decryptor::kBlockSize - 1];
        if (padding <= CAes128Decryptor::kBlockSize) {
            // A last byte of 5 leaves 11 bytes to deliver; 16 leaves none.
            m_blockEnd -= padding;
        }
    }
    return true;
}

int CPdfDecryptStream::Fill()
{
    if (m_algorithm == kCryptAlgorithmRc4) {
        if (m_lookahead == kEndOfData) {
            const int c = m_inner->GetChar();
            if (c != kEndOfData) {
                // One key byte is drawn per ciphertext byte. Keeping the result means repeated
                // peeks do not advance the key stream.
                m_lookahead = c ^ m_rc4.NextKeyByte();
            }
        }
        return m_lookahead;
    }
    if (m_blockPos >= m_blockEnd && !FillAesBlock()) {
        return kEndOfData;
    }
    // The second test matters after a fresh block that was nothing but padding: m_blockEnd is then
    // 0.
    return m_blockPos < m_blockEnd ? m_block[m_blockPos] : kEndOfData;
}

int CPdfDecryptStream::GetChar()
{
    const int c = Fill();
    if (c != kEndOfData) {
        if (m_algorithm == kCryptAlgorithmRc4) {
            m_lookahead = kEndOfData;
        } else {
            ++m_blockPos;
        }
    }
    return c;
}

int CPdfDecryptStream::PeekChar()
{
    return Fill();
}
