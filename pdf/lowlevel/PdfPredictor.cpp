#include "pdf/lowlevel/PdfPredictor.h"

#include <cstdlib>

#include "pdf/lowlevel/PdfStream2.h"

namespace {

// Largest row we decode. This layer predicts cross-reference and object
// streams, whose rows are a few bytes; hostile parameters must not make us
// allocate (and clear) megabytes for every stream.
constexpr long long kMaxRowBytes = 1 << 20;

} // namespace

CPdfPredictor::CPdfPredictor(CPdfStream2* source, int predictor, int columns, int colors,
                             int bitsPerComponent)
    : m_source(source), m_predictor(predictor), m_columns(columns), m_colors(colors),
      m_bitsPerComponent(bitsPerComponent)
{
    // Every row needs at least one data byte; other parameters (or ones whose
    // row would overflow) leave the data unpredicted.
    if (columns < 1 || colors < 1 || bitsPerComponent < 1 || bitsPerComponent > 16)
        return;
    const long long pixelBits = static_cast<long long>(colors) * bitsPerComponent;
    if (pixelBits > kMaxRowBytes * 8)
        return;
    const long long dataBytes = (static_cast<long long>(columns) * pixelBits + 7) / 8;
    const long long pixelBytes = (pixelBits + 7) / 8;
    if (dataBytes + pixelBytes > kMaxRowBytes)
        return;
    m_pixelBytes = static_cast<int>(pixelBytes);
    m_rowBytes = static_cast<int>(pixelBytes + dataBytes);
    m_row.assign(static_cast<size_t>(m_rowBytes), 0);
    m_previous.assign(static_cast<size_t>(m_rowBytes), 0);
    m_rowIndex = m_rowBytes;
    m_valid = true;
}

int CPdfPredictor::GetChar()
{
    if (m_rowIndex >= m_rowBytes && !DecodeRow())
        return kEndOfData;
    return m_row[m_rowIndex++];
}

int CPdfPredictor::PeekChar()
{
    if (m_rowIndex >= m_rowBytes && !DecodeRow())
        return kEndOfData;
    return m_row[m_rowIndex];
}

bool CPdfPredictor::DecodeRow()
{
    int method = m_predictor;
    if (m_predictor >= 10) {
        const int type = m_source->GetRawChar();
        if (type == kEndOfData)
            return false;
        method = 10 + type;
    }
    // The previous row moves aside (it supplies the upper and upper-left
    // bytes); this row is decoded over the one before it. The first pixel
    // bytes of both buffers stay zero.
    m_previous.swap(m_row);
    unsigned char* row = m_row.data();
    const unsigned char* previous = m_previous.data();
    const int pixelBytes = m_pixelBytes;
    for (int i = pixelBytes; i < m_rowBytes; ++i) {
        const int c = m_source->GetRawChar();
        if (c == kEndOfData)
            return false;
        const int upper = previous[i];
        const int left = row[i - pixelBytes];
        const int upperLeft = previous[i - pixelBytes];
        int value;
        switch (method) {
        case 11: // Sub
            value = left + c;
            break;
        case 12: // Up
            value = upper + c;
            break;
        case 13: // Average
            value = (left + upper) / 2 + c;
            break;
        case 14: { // Paeth
            const int p = left + upper - upperLeft;
            const int pa = std::abs(p - left);
            const int pb = std::abs(p - upper);
            const int pc = std::abs(p - upperLeft);
            if (pa <= pb && pa <= pc)
                value = left + c;
            else if (pb <= pc)
                value = upper + c;
            else
                value = upperLeft + c;
            break;
        }
        default:
            value = c;
            break;
        }
        row[i] = static_cast<unsigned char>(value);
    }
    if (m_predictor == 2)
        UndoTiff();
    m_rowIndex = pixelBytes;
    return true;
}

void CPdfPredictor::UndoTiff()
{
    unsigned char* row = m_row.data();
    if (m_bitsPerComponent == 8) {
        for (int i = m_pixelBytes + m_colors; i < m_rowBytes; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - m_colors]);
        return;
    }
    // Components of other widths: unpack most significant bit first, add the
    // corrected component one pixel to the left, pack back.
    const int bits = m_bitsPerComponent;
    const unsigned int mask = (1u << bits) - 1;
    const long long values = static_cast<long long>(m_columns) * m_colors;
    m_components.assign(static_cast<size_t>(m_colors), 0);
    // Read from a copy: packing writes behind the reading position.
    m_scratch.assign(m_row.begin(), m_row.end());
    const unsigned char* in = m_scratch.data();
    int inPos = m_pixelBytes;
    unsigned int inBuffer = 0;
    int inBits = 0;
    int outPos = m_pixelBytes;
    unsigned int outBuffer = 0;
    int outBits = 0;
    for (long long v = 0; v < values; ++v) {
        while (inBits < bits) {
            inBuffer = (inBuffer << 8) | in[inPos++];
            inBits += 8;
        }
        const unsigned int raw = (inBuffer >> (inBits - bits)) & mask;
        inBits -= bits;
        const size_t component = static_cast<size_t>(v % m_colors);
        const unsigned int corrected = (raw + m_components[component]) & mask;
        m_components[component] = corrected;
        outBuffer = (outBuffer << bits) | corrected;
        outBits += bits;
        while (outBits >= 8) {
            row[outPos++] = static_cast<unsigned char>(outBuffer >> (outBits - 8));
            outBits -= 8;
        }
    }
    if (outBits > 0)
        row[outPos] = static_cast<unsigned char>(outBuffer << (8 - outBits));
}
