#pragma once

#include "pdf/objects/PdfObject.h"

#include <memory>
#include <vector>

class CPdfArray : public IPdfObject, public IPdfCryptable, public IPdfRenderable {
public:
    CPdfArray() = default;
    CPdfArray(const CPdfArray& other);
    CPdfArray& operator=(const CPdfArray& other);
    CPdfArray(CPdfArray&&) noexcept = default;
    CPdfArray& operator=(CPdfArray&&) noexcept = default;

    PdfObjectType GetType() const override { return PdfObjectType::Array; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;
    void AppendRendering(std::string& out) const override;

    void Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber, int generation,
               int entryKind, bool keyIsObjectKey) override;

    // Appends a deep copy of object.
    void Add(const IPdfObject& object);
    // Appends object itself; a null pointer is ignored.
    void Attach(std::unique_ptr<IPdfObject> object);
    // The element at index (0-based), owned by the array; nullptr when out
    // of range.
    IPdfObject* GetAt(int index) const;
    int GetCount() const { return static_cast<int>(m_elements.size()); }
    // Replaces the elements with deep copies of other's.
    void Assign(const CPdfArray& other);
    void Clear() { m_elements.clear(); }

    // Reads "[ ... ]" after optional white space. depth is the nesting level
    // of the enclosing containers (0 when called from outside the parser).
    static std::unique_ptr<CPdfArray> ParseFromBuf(const char* buf, int length, int& consumed, int depth = 0);

private:
    std::vector<std::unique_ptr<IPdfObject>> m_elements;
};
