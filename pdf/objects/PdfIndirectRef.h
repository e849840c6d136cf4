#pragma once

#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfObject.h"

// "n g R": a reference to an indirect object.
class CPdfIndirectRef : public IPdfObject, public IPdfRenderable {
public:
    CPdfIndirectRef() = default; // 0 0 R
    CPdfIndirectRef(int number, int generation) : m_number(number), m_generation(generation) {}

    PdfObjectType GetType() const override { return PdfObjectType::IndirectRef; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;

    int GetNumber() const { return m_number.GetInt(); }
    int GetGeneration() const { return m_generation.GetInt(); }
    void SetNumber(int number) { m_number.SetInt(number); }
    void SetGeneration(int generation) { m_generation.SetInt(generation); }
    void AssignRef(const CPdfIndirectRef& other);

    // Strict: exactly "n g R" with single spaces, errors throw. Tentative:
    // unsigned numbers and "R" apart by any white space and comments; never
    // throws and returns nullptr when the text is not a reference.
    static std::unique_ptr<CPdfIndirectRef> ParseFromBuf(const char* buf, int length, int& consumed,
                                                         bool tentative = false);

private:
    CPdfNumeric m_number;
    CPdfNumeric m_generation;
};
