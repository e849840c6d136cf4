/*
 * Declares a PDF boolean, one changeable bool that can be cloned, rendered and parsed; unlike
 * arrays and dictionaries it has no Crypt().
 */
#pragma once

#include "pdf/objects/PdfObject.h"

class CPdfBoolean : public IPdfObject, public IPdfRenderable {
public:
    // explicit keeps a plain bool from turning into an object unasked.
    explicit CPdfBoolean(bool value = true) : m_value(value) {}

    PdfObjectType GetType() const override { return PdfObjectType::Boolean; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;

    bool GetValue() const { return m_value; }
    void SetValue(bool value) { m_value = value; }

    // Reads "true" or "false" at the start of buf.
    static std::unique_ptr<CPdfBoolean> ParseFromBuf(const char* buf, int length, int& consumed);

private:
    bool m_value;
};
