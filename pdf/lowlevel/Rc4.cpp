#include "pdf/lowlevel/Rc4.h"

#include <utility>

void CRc4::SetKey(const unsigned char* key, int keyLength)
{
    static const unsigned char kZero = 0;
    if (keyLength <= 0 || key == nullptr) {
        key = &kZero;
        keyLength = 1;
    }
    for (int i = 0; i < 256; ++i) {
        m_state[i] = static_cast<unsigned char>(i);
    }
    unsigned char j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<unsigned char>(j + m_state[i] + key[i % keyLength]);
        std::swap(m_state[i], m_state[j]);
    }
    m_i = 0;
    m_j = 0;
}

unsigned char CRc4::NextKeyByte()
{
    m_i = static_cast<unsigned char>(m_i + 1);
    m_j = static_cast<unsigned char>(m_j + m_state[m_i]);
    std::swap(m_state[m_i], m_state[m_j]);
    return m_state[static_cast<unsigned char>(m_state[m_i] + m_state[m_j])];
}

void CRc4::Crypt(unsigned char* data, std::size_t length)
{
    // The indexes live in locals: `data` may alias the state as far as the
    // compiler knows, which would make it store and reload the members for
    // every byte.
    unsigned char i = m_i;
    unsigned char j = m_j;
    unsigned char* state = m_state;
    for (std::size_t k = 0; k < length; ++k) {
        i = static_cast<unsigned char>(i + 1);
        const unsigned char si = state[i];
        j = static_cast<unsigned char>(j + si);
        const unsigned char sj = state[j];
        state[i] = sj;
        state[j] = si;
        data[k] ^= state[static_cast<unsigned char>(si + sj)];
    }
    m_i = i;
    m_j = j;
}
