#pragma once

// OpenSSL as the reference implementation that our own MD5, RC4 and AES code
// is checked against. Test-only: the library itself never links OpenSSL;
// test programs that include this are linked with OpenSSL::Crypto in
// tests/CMakeLists.txt.

#define OPENSSL_SUPPRESS_DEPRECATED // RC4 has only the low-level API in the default provider
#include <openssl/evp.h>
#include <openssl/rc4.h>

#include <random>
#include <stdexcept>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes OracleMd5(const Bytes& data)
{
    Bytes digest(16);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
        length != 16) {
        throw std::runtime_error("EVP_Digest(md5) failed");
    }
    return digest;
}

inline Bytes OracleRc4(const Bytes& key, const Bytes& data)
{
    RC4_KEY state;
    RC4_set_key(&state, static_cast<int>(key.size()), key.data());
    Bytes out(data.size());
    RC4(&state, data.size(), data.data(), out.data());
    return out;
}

// AES-128 encryption of `data` with the given cipher (ECB without padding for
// single blocks, CBC with PKCS#7 padding for PDF streams).
inline Bytes OracleAesEncrypt(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& iv, const Bytes& data,
                              bool pad)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(data.size() + 32);
    int written = 0, tail = 0;
    const bool ok =
        EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data()) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0) == 1 &&
        EVP_EncryptUpdate(ctx, out.data(), &written, data.data(), static_cast<int>(data.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, out.data() + written, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        throw std::runtime_error("EVP AES encryption failed");
    }
    out.resize(static_cast<std::size_t>(written + tail));
    return out;
}

inline Bytes OracleAesEcbEncryptBlocks(const Bytes& key, const Bytes& blocks)
{
    return OracleAesEncrypt(EVP_aes_128_ecb(), key, {}, blocks, false);
}

// The layout of an AESV2 string or stream in a PDF: the IV, then the
// CBC ciphertext of the PKCS#7-padded plaintext.
inline Bytes OracleAesCbcPdf(const Bytes& key, const Bytes& iv, const Bytes& plain)
{
    Bytes out = iv;
    const Bytes body = OracleAesEncrypt(EVP_aes_128_cbc(), key, iv, plain, true);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes RandomBytes(std::mt19937& rng, std::size_t length)
{
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes out(length);
    for (auto& b : out) {
        b = static_cast<unsigned char>(byte(rng));
    }
    return out;
}
