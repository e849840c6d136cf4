#pragma once

#include <vector>

class CPdfStream2;

// Undoes PNG (10 to 15) and TIFF (2) row prediction on the raw output of a
// flate stream, one row at a time.
class CPdfPredictor {
public:
    // `source` is read through GetRawChar() and must outlive the predictor.
    CPdfPredictor(CPdfStream2* source, int predictor, int columns, int colors, int bitsPerComponent);

    // False when the parameters give no usable row; the stream then does
    // without prediction.
    bool IsValid() const { return m_valid; }
    int GetChar();
    int PeekChar();

private:
    bool DecodeRow();
    void UndoTiff();

    CPdfStream2* m_source;
    int m_predictor;
    int m_columns;
    int m_colors;
    int m_bitsPerComponent;
    int m_pixelBytes = 0;
    int m_rowBytes = 0;
    std::vector<unsigned char> m_row;
    std::vector<unsigned char> m_previous;
    std::vector<unsigned char> m_scratch;
    std::vector<unsigned int> m_components;
    int m_rowIndex = 0;
    bool m_valid = false;
};
