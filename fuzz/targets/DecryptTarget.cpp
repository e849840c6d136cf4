// Feeds arbitrary bytes through the decrypting byte stream, RC4 and AES alike.
// Layout of an input: one control byte (bit 0: AES; bits 1-4: key length - 1),
// 16 key bytes, 3 object-number bytes, 2 generation bytes, then the data.
#include "fuzz/targets/FuzzTargets.h"

#include "pdf/lowlevel/PdfDecryptStream.h"
#include "pdf/lowlevel/PdfMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int FuzzDecrypt(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 1 + 16 + 3 + 2;
    if (size < kHeader) {
        return 0;
    }
    const int algorithm = (data[0] & 1) ? kCryptAlgorithmAes : kCryptAlgorithmRc4;
    const int keyLength = 1 + ((data[0] >> 1) & 15);
    const unsigned char* key = data + 1;
    const int number = data[17] | data[18] << 8 | data[19] << 16;
    const int generation = data[20] | data[21] << 8;
    const int length = static_cast<int>(size - kHeader);

    CPdfDecryptStream stream(new CPdfMemoryStream(data + kHeader, 0, length), key, algorithm, keyLength,
                             number, generation);
    int delivered = 0;
    for (;;) {
        const int peeked = stream.PeekChar();
        const int c = stream.GetChar();
        if (peeked != c || c < kEndOfData || c > 255) {
            std::abort();
        }
        if (c == kEndOfData) {
            break;
        }
        ++delivered;
    }
    // Decryption never adds bytes: RC4 keeps the length, AES drops the IV and padding.
    if (delivered > length || (algorithm == kCryptAlgorithmRc4 && delivered != length)) {
        std::abort();
    }
    stream.Reset();
    int again = 0;
    while (stream.GetChar() != kEndOfData) {
        ++again;
    }
    if (again != delivered) {
        std::abort();
    }
    return 0;
}
