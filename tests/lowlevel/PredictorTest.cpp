/*
 * Tests how the Flate stream undoes PNG and TIFF prediction. Each test makes predicted rows, by
 * hand or with the small encoders here, compresses them with zlib, and reads them back through
 * CPdfFlateStream with the matching predictor, columns, colors and bits. The encoders work from
 * the original image and the decoder from its own output, so a round trip succeeds only if both
 * form the same predictions. The last tests cover incomplete rows and extreme parameters.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "pdf/lowlevel/PdfFlateStream.h"
#include "pdf/lowlevel/PdfMemoryStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Compress(const Bytes& data)
{
    // Holds the capacity of the buffer on the way into compress2 and the real compressed length
    // afterwards, hence the resize.
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 6), Z_OK);
    out.resize(size);
    return out;
}

Bytes Decode(const Bytes& raw, int predictor, int columns, int colors, int bits)
{
    const Bytes compressed = Compress(raw);
    CPdfFlateStream flate(new CPdfMemoryStream(compressed.data(), 0, static_cast<int>(compressed.size())),
                          predictor, columns, colors, bits);
    Bytes out;
    // The size limit stops the loop if a stream never reports its end. It lies far above the raw
    // size, so such a runaway still fails the comparison in the test.
    for (int c = flate.GetChar(); c != kEndOfData && out.size() < 10 * raw.size() + 16; c = flate.GetChar())
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

// PNG row filters, as an encoder applies them (the reverse of decoding).
Bytes PngEncode(const Bytes& image, int rowBytes, int pixelBytes, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out;
    // The row above the first one counts as all zero.
    Bytes previous(static_cast<size_t>(rowBytes), 0);
    for (size_t start = 0; start < image.size(); start += static_cast<size_t>(rowBytes)) {
        // Each row gets its own random filter, so neighbouring rows mix types and a filter has to
        // work on top of rows decoded by another one.
        const int type = static_cast<int>(rng() % 5);
        out.push_back(static_cast<unsigned char>(type));
        for (int i = 0; i < rowBytes; ++i) {
            const int x = image[start + static_cast<size_t>(i)];
            // The left neighbour is a whole pixel away, not one byte: with 3 colors of 8 bits,
            // byte 5 is predicted from byte 2. The first pixel of a row has no left neighbour and
            // uses 0.
            const int a = i >= pixelBytes ? image[start + static_cast<size_t>(i - pixelBytes)] : 0;
            const int b = previous[static_cast<size_t>(i)];
            const int c = i >= pixelBytes ? previous[static_cast<size_t>(i - pixelBytes)] : 0;
            int predicted = 0;
            switch (type) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                // The sum is taken in int and must not wrap at 256: 200 and 100 average to 150,
                // while a byte sum would give 22.
                predicted = (a + b) / 2;
                break;
            case 4: {
                // Paeth picks the neighbour closest to a + b - c, and ties go to a, then b, then
                // c. For a = 50, b = 60, c = 52 the estimate is 58, the distances are 8, 2 and 6,
                // and b is chosen.
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                break;
            }
            // The difference wraps modulo 256, so 5 predicted as 10 is stored as 251, and adding
            // 10 gives 5 again.
            out.push_back(static_cast<unsigned char>(x - predicted));
        }
        // Keeps the unfiltered row, since the decoder predicts from rows it has already restored.
        previous.assign(image.begin() + static_cast<long>(start),
                        image.begin() + static_cast<long>(start) + rowBytes);
    }
    return out;
}

Bytes RandomImage(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<unsigned char>(rng() % 7 * 37); // some repetition, like real images
    return out;
}

// TIFF horizontal differencing of `bits`-wide components, packed MSB first.
Bytes TiffEncode(const Bytes& image, int columns, int colors, int bits)
{
    // Rows start on a byte boundary: six 5-bit values need 30 bits and take 4 bytes.
    const int rowBytes = (columns * colors * bits + 7) / 8;
    const unsigned mask = (1u << bits) - 1;
    Bytes out;
    for (size_t start = 0; start < image.size(); start += static_cast<size_t>(rowBytes)) {
        std::vector<unsigned> values;
        for (int v = 0; v < columns * colors; ++v) {
            unsigned value = 0;
            for (int b = 0; b < bits; ++b) {
                const int bit = v * bits + b;
                // Goes bit by bit because a component may straddle bytes; with 5 bits, the second
                // value covers bits 5 to 9. Bit 0 is the top bit of byte 0.
                value = (value << 1) | ((image[start + static_cast<size_t>(bit / 8)] >> (7 - bit % 8)) & 1);
            }
            values.push_back(value);
        }
        Bytes row(static_cast<size_t>(rowBytes), 0);
        for (int v = 0; v < columns * colors; ++v) {
            // Subtracts the same color component of the pixel before, which lies `colors` values
            // back.
            const unsigned left = v >= colors ? values[static_cast<size_t>(v - colors)] : 0;
            // The mask wraps the difference to the component width: with 5 bits, 3 - 10 becomes
            // 25, and 25 + 10 is 3 again modulo 32.
            const unsigned diff = (values[static_cast<size_t>(v)] - left) & mask;
            for (int b = 0; b < bits; ++b) {
                const int bit = v * bits + b;
                if ((diff >> (bits - 1 - b)) & 1)
                    row[static_cast<size_t>(bit / 8)] |= static_cast<unsigned char>(0x80 >> (bit % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace

TEST(Predictor, PngUpRowsOfFourColumns)
{
    // The usual cross-reference stream: /Columns 4 /Predictor 12.
    const Bytes raw = {2, 1, 0, 16, 0, 2, 0, 0, 0x10, 0, 2, 0, 0, 0x10, 0};
    // Filter 2 adds the byte above, so the third column grows from 16 to 32 and then 48.
    const Bytes expected = {1, 0, 16, 0, 1, 0, 32, 0, 1, 0, 48, 0};
    EXPECT_EQ(Decode(raw, 12, 4, 1, 8), expected);
    // Type 0 copies the raw bytes.
    EXPECT_EQ(Decode({0, 9, 8, 7, 6}, 12, 4, 1, 8), Bytes({9, 8, 7, 6}));
}

TEST(Predictor, PngFiltersRoundTrip)
{
    struct Case {
        int columns, colors, bits;
    };
    for (const Case c : {Case{17, 3, 8}, Case{5, 1, 8}, Case{9, 4, 16}, Case{30, 1, 1}, Case{7, 3, 4}}) {
        // Rounded up to at least one byte: a 1-bit pixel still uses the byte before it, and three
        // 4-bit components use a distance of 2.
        const int pixelBytes = (c.colors * c.bits + 7) / 8;
        const int rowBytes = (c.columns * c.colors * c.bits + 7) / 8;
        const Bytes image = RandomImage(static_cast<size_t>(rowBytes) * 23, 11);
        const Bytes encoded = PngEncode(image, rowBytes, pixelBytes, 12);
        // Every predictor from 10 to 15 must give the same image, because the filter is taken from
        // the tag byte of each row and not from this number.
        for (int predictor = 10; predictor <= 15; ++predictor)
            EXPECT_EQ(Decode(encoded, predictor, c.columns, c.colors, c.bits), image)
                << predictor << " " << c.columns << "x" << c.colors << "x" << c.bits;
    }
}

TEST(Predictor, TiffRoundTrip)
{
    struct Case {
        int columns, colors, bits;
    };
    for (const Case c :
         {Case{10, 3, 8}, Case{13, 1, 1}, Case{7, 2, 2}, Case{9, 3, 4}, Case{5, 3, 16}, Case{6, 1, 5}}) {
        const int rowBytes = (c.columns * c.colors * c.bits + 7) / 8;
        Bytes image = RandomImage(static_cast<size_t>(rowBytes) * 9, 21);
        // The unused low bits of each row's last byte come back as zero.
        const int spare = rowBytes * 8 - c.columns * c.colors * c.bits;
        // TiffEncode leaves the spare bits zero, so the image must have them cleared before it is
        // compared. For 13 one-bit columns, 3 bits are spare and the mask is 0xF8.
        for (size_t row = 0; row < 9; ++row)
            image[(row + 1) * static_cast<size_t>(rowBytes) - 1] &= static_cast<unsigned char>(0xFF << spare);
        EXPECT_EQ(Decode(TiffEncode(image, c.columns, c.colors, c.bits), 2, c.columns, c.colors, c.bits),
                  image)
            << c.columns << "x" << c.colors << "x" << c.bits;
    }
}

TEST(Predictor, RowCutShortIsNotDelivered)
{
    // The second row adds 1 to each byte of the first. The third has only two of its four bytes,
    // so neither of them may come out.
    const Bytes raw = {2, 1, 2, 3, 4, 2, 1, 1, 1, 1, 2, 5, 5};
    EXPECT_EQ(Decode(raw, 12, 4, 1, 8), Bytes({1, 2, 3, 4, 2, 3, 4, 5}));
    EXPECT_TRUE(Decode({2}, 12, 4, 1, 8).empty());
}

TEST(Predictor, AnyParametersAreSafe)
{
    const Bytes raw = RandomImage(3000, 31);
    // Products of these overflow an int, for example 65536 columns times 65536 colors, so the row
    // size cannot simply be multiplied out in that type.
    const int values[] = {INT_MIN, -1, 0, 1, 3, 17, 1 << 16, INT_MAX};
    for (int predictor : {2, 12}) {
        for (int columns : values) {
            for (int colors : values) {
                for (int bits : {INT_MIN, 0, 1, 8, 16, 17, INT_MAX}) {
                    const Bytes out = Decode(raw, predictor, columns, colors, bits);
                    // Prediction can keep the length or drop tag bytes and incomplete rows, but it
                    // must never add output.
                    ASSERT_LE(out.size(), raw.size());
                }
            }
        }
    }
    // Parameters that give no row mean no prediction at all.
    EXPECT_EQ(Decode(raw, 12, 0, 1, 8), raw);
    EXPECT_EQ(Decode(raw, 2, 4, 1, 0), raw);
}
