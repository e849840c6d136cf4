// Feeds arbitrary bytes through our inflater and the row predictors.
// Layout of an input: one control byte (bit 0: compress the data with zlib
// first, so that valid streams are reached and checked against the input;
// bits 1-3 pick the predictor), then Columns, Colors and BitsPerComponent as
// one byte each, then the data.
#include "fuzz/targets/FuzzTargets.h"

#include "pdf/lowlevel/PdfFlateStream.h"
#include "pdf/lowlevel/PdfMemoryStream.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

int FuzzFlatePredictor(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 4;
    if (size < kHeader) {
        return 0;
    }
    static const int kPredictors[8] = {1, 2, 10, 11, 12, 13, 14, 15};
    const bool viaZlib = data[0] & 1;
    const int predictor = kPredictors[(data[0] >> 1) & 7];
    // Columns and colors up to 255, and the odd out-of-range value too.
    const int columns = data[1] == 255 ? -1 : data[1];
    const int colors = data[2] == 255 ? 1 << 30 : data[2];
    const int bits = data[3];
    const unsigned char* payload = data + kHeader;
    const size_t payloadSize = size - kHeader;

    std::vector<unsigned char> input(payload, payload + payloadSize);
    if (viaZlib) {
        uLongf compressedSize = compressBound(payloadSize);
        input.resize(compressedSize);
        if (compress2(input.data(), &compressedSize, payload, payloadSize, (data[0] >> 4) % 10) != Z_OK) {
            std::abort();
        }
        input.resize(compressedSize);
    }

    CPdfFlateStream stream(new CPdfMemoryStream(input.data(), 0, static_cast<int>(input.size())), predictor,
                           columns, colors, bits);
    std::vector<unsigned char> out;
    for (;;) {
        const int peeked = stream.PeekChar();
        const int c = stream.GetChar();
        if (peeked != c || c < kEndOfData || c > 255) {
            std::abort();
        }
        if (c == kEndOfData) {
            break;
        }
        out.push_back(static_cast<unsigned char>(c));
        // Deflate expands at most about 1032:1.
        if (out.size() > 1100 * input.size() + 1024) {
            std::abort();
        }
    }
    if (viaZlib && predictor == 1 && out != std::vector<unsigned char>(payload, payload + payloadSize)) {
        std::abort(); // zlib's own data must come back exactly
    }
    if (stream.GetChar() != kEndOfData) {
        std::abort(); // an ended stream stays ended
    }
    return 0;
}
