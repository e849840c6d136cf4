#pragma once

#include "pdf/objects/PdfObject.h"
#include "pdf/objects/SmallObjectPool.h"

#include <string>
#include <string_view>

// A PDF string. It holds either the bytes themselves (byte form) or, straight
// after a hex string was parsed, its hex digits (digit form), so that text
// written by a composite font keeps its digits until someone needs bytes.
// Apart from that it remembers how it is written: a string parsed as a
// literal "(...)" is written as one again, also after its value changed,
// since a hex string takes twice the bytes; any other is written in hex.
class CPdfString : public IPdfObject,
                   public IPdfCryptable,
                   public IPdfString,
                   public IPdfRenderable,
                   public CPooledObject {
public:
    CPdfString() = default; // empty, byte form
    CPdfString(const char* data, int length);
    CPdfString(const CPdfString& other);
    CPdfString& operator=(const CPdfString& other);
    CPdfString(CPdfString&&) noexcept = default;
    CPdfString& operator=(CPdfString&&) noexcept = default;

    PdfObjectType GetType() const override { return PdfObjectType::String; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;
    void AppendRendering(std::string& out) const override;

    void Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber, int generation,
               int entryKind, bool keyIsObjectKey) override;

    // Text view: UTF-16 text (FE FF / FF FE) reduced to its low bytes,
    // otherwise the held bytes or digits.
    const char* GetString() const override;
    // Bytes in byte form, digits in digit form.
    int GetLength() const override { return static_cast<int>(m_data.size()); }
    void Clear() override;

    bool IsBytes() const { return m_isBytes; }
    // Written as a literal "(...)" rather than in hex.
    bool IsLiteral() const { return m_literal; }
    void SetLiteral(bool literal) { m_literal = literal; }
    // Whether the string's bytes (in digit form, those its digits stand
    // for) are `bytes`, or those the hex digits `digits` stand for.
    bool HasBytes(std::string_view bytes) const;
    bool HasHexDigits(std::string_view digits) const;
    // The held bytes (byte form) or hex digits (digit form), not terminated.
    const char* GetData() const { return m_data.data(); }
    // Converts digit form to byte form; an odd final digit counts as
    // followed by 0.
    void ToBytes();
    // The bytes, whichever form they are held in: the held ones, or those
    // the digits stand for, decoded into `scratch` (the string stays as it is).
    std::string_view Bytes(std::string& scratch) const;
    // Both keep the way the string is written.
    void SetBytes(const char* data, int length);
    void SetHexDigits(const char* digits, int length);
    // Replaces every occurrence of pattern in the bytes, scanning on after
    // each inserted replacement (inserted text is not searched again).
    void ReplaceAll(const std::string& pattern, const std::string& replacement);

    // Reads a literal "(...)" or hex "<...>" string at the start of buf.
    static std::unique_ptr<CPdfString> ParseFromBuf(const char* buf, int length, int& consumed);

private:
    void AppendLiteral(std::string& out) const;

    bool m_isBytes = true;
    bool m_literal = false;
    std::string m_data;
    mutable std::string m_textCache;
};
