#pragma once

#include <cstddef>

// RC4 stream cipher. Encryption and decryption are the same operation; the
// state persists between calls so a message may be processed in pieces.
class CRc4 {
public:
    CRc4() = default;
    CRc4(const unsigned char* key, int keyLength) { SetKey(key, keyLength); }

    // A key of length 0 (or less) is taken as the single byte 0: RC4 needs at
    // least one key byte and a bad file must not make us divide by zero.
    void SetKey(const unsigned char* key, int keyLength);
    void Crypt(unsigned char* data, std::size_t length);
    unsigned char NextKeyByte();

private:
    unsigned char m_state[256] = {};
    unsigned char m_i = 0;
    unsigned char m_j = 0;
};
