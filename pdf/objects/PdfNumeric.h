#pragma once

#include "pdf/objects/PdfObject.h"
#include "pdf/objects/SmallObjectPool.h"

// A PDF number: either an integer or a real, never converted between the two
// by reading.
class CPdfNumeric : public IPdfObject, public IPdfRenderable, public CPooledObject {
public:
    CPdfNumeric() = default; // the integer 0
    explicit CPdfNumeric(int value) { SetInt(value); }
    explicit CPdfNumeric(double value) { SetReal(value); }

    PdfObjectType GetType() const override { return PdfObjectType::Numeric; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;
    void AppendRendering(std::string& out) const override;

    void SetInt(int value);
    void SetReal(double value);
    int GetInt() const { return m_intValue; }
    double GetReal() const { return m_realValue; }
    bool IsInteger() const { return m_isInteger; }

    // Reads a run of digits, signs and dots at the start of buf.
    static std::unique_ptr<CPdfNumeric> ParseFromBuf(const char* buf, int length, int& consumed);

    // Largest magnitude a real is written with; larger values are written as
    // this value, so the "%f" form stays within the rendering bound.
    static constexpr double kMaxRenderedReal = 3.402823e38;

private:
    int m_intValue = 0;
    double m_realValue = 0.0;
    bool m_isInteger = true;
};
