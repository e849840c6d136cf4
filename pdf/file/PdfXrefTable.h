#pragma once

#include "pdf/objects/PdfObject.h"

#include <vector>

// One line of a written cross-reference table.
struct XrefTableEntry {
    int offset = 0;
    int generation = 0;
    char kind = 'f'; // 'n' in use, 'f' free
};

// A run of consecutive object numbers in a written table.
struct XrefSubsection {
    int first = 0;
    int count = 0;
    std::vector<XrefTableEntry> entries;
};

// The cross-reference table the document writer emits ("xref" ... entries).
// Not to be confused with CPdfXRef, the reader of a file's tables.
class CPdfXref : public IPdfObject, public IPdfRenderable {
public:
    PdfObjectType GetType() const override { return PdfObjectType::Xref; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;

    // Appends a copy.
    void AddSubsection(const XrefSubsection& subsection);
    const std::vector<XrefSubsection>& GetSubsections() const { return m_subsections; }

private:
    std::vector<XrefSubsection> m_subsections;
};
