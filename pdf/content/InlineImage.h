#pragma once

#include "pdf/content/PdfOperator.h"

#include <string>

// An inline image kept as the raw bytes between "BI" and "EI" (its
// dictionary, "ID" and the image data), so it is written back unchanged.
class CInlineImage : public CPdfOperator {
public:
    CInlineImage() : CPdfOperator("BI") {}
    CInlineImage(const CInlineImage& other) = default;

    // "BI", the data, "EI".
    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;
    void AppendRendering(std::string& out) const override;
    std::unique_ptr<CPdfOperator> Copy() const override;

    void SetData(const char* data, int length);
    const char* GetData() const { return m_data.data(); }
    int GetLength() const { return static_cast<int>(m_data.size()); }

private:
    std::string m_data;
};
