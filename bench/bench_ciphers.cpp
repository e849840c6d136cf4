// Our MD5, RC4 and AES-128 (CBC decryption, as AESV2 files use it) against
// OpenSSL on the same bytes. Before anything is timed, each of ours is
// checked against OpenSSL's output: a fast wrong answer must not count.
// bench/run reads the JSON output (--benchmark_out) for its ratios.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "pdf/lowlevel/Aes.h"
#include "pdf/lowlevel/Md5.h"
#include "pdf/lowlevel/Rc4.h"

namespace {

using Bytes = std::vector<unsigned char>;

// 1 MiB is 65536 whole AES blocks of 16 bytes. The size must stay a multiple of 16, because CBC
// runs here without padding.
constexpr size_t kDataSize = 1 << 20;
const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const unsigned char kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Built on the first call and shared afterwards. The fixed seed gives the same bytes on every run,
// so timings stay comparable.
const Bytes& Data()
{
    static const Bytes data = [] {
        std::mt19937 engine(11);
        Bytes bytes(kDataSize);
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(engine());
        return bytes;
    }();
    return data;
}

// ---- Ours ------------------------------------------------------------------

void OurMd5(const Bytes& in, unsigned char out[16])
{
    CMd5 md5;
    md5.Update(in.data(), in.size());
    md5.Final(out);
}

// Works in place, since RC4 only XORs a key stream over the data. A new CRc4 per call makes the
// key setup part of the timed work.
void OurRc4(Bytes& data)
{
    CRc4 rc4(kKey, 16);
    rc4.Crypt(data.data(), data.size());
}

// CBC decryption block by block, the way the decrypting byte stream chains it.
void OurAesCbcDecrypt(const Bytes& cipher, Bytes& plain)
{
    CAes128Decryptor aes;
    aes.SetKey(kKey);
    plain.resize(cipher.size());
    // Points at the previous ciphertext block, with the IV standing in before the first. It points
    // into cipher, so plain must be a different vector: decrypting in place would overwrite the
    // block that the next XOR needs.
    const unsigned char* previous = kIv;
    // Takes whole blocks only. With 40 bytes it decrypts the blocks at 0 and 16 and leaves the
    // last 8 bytes undecrypted.
    for (size_t at = 0; at + 16 <= cipher.size(); at += 16) {
        aes.DecryptBlock(&cipher[at], &plain[at]);
        for (int k = 0; k < 16; ++k)
            plain[at + k] ^= previous[k];
        previous = &cipher[at];
    }
}

// ---- OpenSSL ---------------------------------------------------------------

void OpenSslMd5(const Bytes& in, unsigned char out[16])
{
    unsigned int length = 0;
    EVP_Digest(in.data(), in.size(), out, &length, EVP_md5(), nullptr);
}

// RC4 lives in OpenSSL 3's legacy provider.
const EVP_CIPHER* OpenSslRc4Cipher()
{
    // Loading a provider explicitly stops OpenSSL from loading the default one by itself, so both
    // are loaded here; with legacy alone, the AES and MD5 calls would find no implementation. The
    // fetch gives null when RC4 is unavailable, which OpenSslCrypt reports as false.
    static const EVP_CIPHER* cipher = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        return EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    }();
    return cipher;
}

bool OpenSslCrypt(const EVP_CIPHER* cipher, bool encrypt, const Bytes& in, Bytes& out)
{
    if (cipher == nullptr)
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // One spare block, because an update may write up to a block more than it is given. The vector
    // is cut to the real length below.
    out.resize(in.size() + 16);
    int length = 0;
    int tail = 0;
    // The steps run in order and stop at the first failure. With padding off, the output is as
    // long as the input, so it can be compared directly with ours; AES input must then be whole
    // blocks, or the final step fails.
    const bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, kKey, kIv, encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                    EVP_CipherUpdate(ctx, out.data(), &length, in.data(), static_cast<int>(in.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx, out.data() + length, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(length + tail));
    return ok;
}

// OpenSSL does the encrypting, so the check tests our decryption against independent ciphertext,
// and both AES benchmarks decrypt the same bytes.
const Bytes& AesCipherText()
{
    static const Bytes cipher = [] {
        Bytes out;
        OpenSslCrypt(EVP_aes_128_cbc(), true, Data(), out);
        return out;
    }();
    return cipher;
}

// ---- Oracle check ----------------------------------------------------------

bool OutputsMatchOpenSsl()
{
    // Failures are collected instead of returned at once, so one run names every cipher that
    // differs.
    bool ok = true;
    unsigned char ours[16], theirs[16];
    OurMd5(Data(), ours);
    OpenSslMd5(Data(), theirs);
    if (std::memcmp(ours, theirs, 16) != 0) {
        std::fprintf(stderr, "MD5 differs from OpenSSL\n");
        ok = false;
    }
    Bytes rc4 = Data();
    OurRc4(rc4);
    Bytes rc4Oracle;
    // The call must come first: it fills rc4Oracle before the comparison reads it.
    if (!OpenSslCrypt(OpenSslRc4Cipher(), true, Data(), rc4Oracle) || rc4 != rc4Oracle) {
        std::fprintf(stderr, "RC4 differs from OpenSSL (or OpenSSL has no RC4)\n");
        ok = false;
    }
    Bytes plain;
    OurAesCbcDecrypt(AesCipherText(), plain);
    if (plain != Data()) {
        std::fprintf(stderr, "AES-128-CBC decryption differs from OpenSSL\n");
        ok = false;
    }
    return ok;
}

// ---- Benchmarks --------------------------------------------------------------

void Md5Ours(benchmark::State& state)
{
    unsigned char digest[16];
    // Data() was already built by the check in main, so generating it is not timed.
    for (auto _ : state) {
        OurMd5(Data(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void Md5OpenSsl(benchmark::State& state)
{
    unsigned char digest[16];
    for (auto _ : state) {
        OpenSslMd5(Data(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void Rc4Ours(benchmark::State& state)
{
    // Copied once, outside the timing. Each pass applies the same key stream to the last result,
    // so the buffer alternates between ciphertext and plain text while the amount of work stays
    // the same.
    Bytes data = Data();
    for (auto _ : state) {
        OurRc4(data);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void Rc4OpenSsl(benchmark::State& state)
{
    // Kept across iterations, so its memory is allocated in the first pass and reused later.
    Bytes out;
    for (auto _ : state) {
        OpenSslCrypt(OpenSslRc4Cipher(), true, Data(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void AesOurs(benchmark::State& state)
{
    Bytes plain;
    for (auto _ : state) {
        OurAesCbcDecrypt(AesCipherText(), plain);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void AesOpenSsl(benchmark::State& state)
{
    Bytes plain;
    for (auto _ : state) {
        OpenSslCrypt(EVP_aes_128_cbc(), false, AesCipherText(), plain);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

BENCHMARK(Md5Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Md5OpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(Rc4Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Rc4OpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(AesOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(AesOpenSsl)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // This also fills the shared plain and cipher buffers before the timing starts. On a mismatch
    // no benchmark runs and the exit code is 1.
    if (!OutputsMatchOpenSsl())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
