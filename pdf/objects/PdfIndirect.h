#pragma once

#include "pdf/base/PdfBudget.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfObject.h"

#include <memory>
#include <optional>
#include <string>

// An indirect object "n g obj ... endobj". Built from the file it holds its
// body unparsed; the body is parsed on first use (GetObject, Crypt).
class CPdfIndirect : public IPdfObject, public IPdfCryptable, public IPdfRenderable {
public:
    CPdfIndirect() = default;
    CPdfIndirect(int number, int generation) : m_number(number), m_generation(generation) {}
    CPdfIndirect(const CPdfIndirect& other);
    CPdfIndirect& operator=(const CPdfIndirect& other);
    CPdfIndirect(CPdfIndirect&&) noexcept = default;
    CPdfIndirect& operator=(CPdfIndirect&&) noexcept = default;

    PdfObjectType GetType() const override { return PdfObjectType::Indirect; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;

    void Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber, int generation,
               int entryKind, bool keyIsObjectKey) override;

    // The direct object, parsing the raw body first if needed; nullptr for
    // an empty body. Owned by this object. A parse error names this object.
    IPdfObject* GetObject();
    // Takes object as the direct object, replacing any previous one and any
    // raw body.
    void SetObject(std::unique_ptr<IPdfObject> object);

    int GetNumber() const { return m_number.GetInt(); }
    int GetGeneration() const { return m_generation.GetInt(); }
    void SetNumber(int number) { m_number.SetInt(number); }
    void SetGeneration(int generation) { m_generation.SetInt(generation); }

    bool HasRawBody() const { return m_rawBody.has_value(); }
    // True when the body holds the keyword "stream" (or the object is a
    // stream), without parsing.
    bool HasStreamKeyword() const;
    // True when the body starts with "<<" and holds no stream (or the object
    // is a dictionary), without parsing.
    bool LooksLikeDictionary() const;
    // The reference the whole body is ("7 0 R"), parsed or not; none for any
    // other body.
    std::optional<CPdfIndirectRef> GetBareReference() const;

    // Parses the raw body into the direct object (delayed parsing). Keeps the
    // raw body when it throws.
    void InternalParse();

    // The reference /Length holds when the raw body is a stream whose
    // dictionary gives its length that way; none otherwise (or when the
    // dictionary does not parse: InternalParse reports that).
    std::optional<CPdfIndirectRef> GetStreamLengthReference() const;
    // The value that reference leads to, for InternalParse: the object parser
    // follows no references, and without the length the end of data that
    // ends in a line-end byte is ambiguous.
    void SetResolvedStreamLength(int length) { m_resolvedStreamLength = length; }
    // The meter the values of a delayed parse are charged to: the one of the
    // document holding this object.
    void SetWorkMeter(CPdfWorkMeter* meter) { m_workMeter = meter; }

    // Cuts the body out of "n g obj <body> endobj"; the numbers are the ones
    // given, not those of the text. Nothing is parsed here.
    static std::unique_ptr<CPdfIndirect> ParseFromBuf(int number, int generation, const char* buf,
                                                      int length);

private:
    CPdfNumeric m_number;
    CPdfNumeric m_generation;
    std::unique_ptr<IPdfObject> m_object;
    std::optional<std::string> m_rawBody;
    std::optional<int> m_resolvedStreamLength;
    CPdfWorkMeter* m_workMeter = nullptr;
};
