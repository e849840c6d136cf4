#pragma once

#include "pdf/objects/PdfObject.h"

// The PDF null object.
class CPdfNull : public IPdfObject, public IPdfRenderable {
public:
    PdfObjectType GetType() const override { return PdfObjectType::Null; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;

    // Reads "null" at the start of buf.
    static std::unique_ptr<CPdfNull> ParseFromBuf(const char* buf, int length, int& consumed);
};
