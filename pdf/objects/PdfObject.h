#pragma once

#include <memory>
#include <string>

// Type codes of the object model, as returned by IPdfObject::GetType().
// The values are fixed: code elsewhere stores and compares them as numbers.
enum class PdfObjectType : int {
    String = 0,
    Name = 1,
    Array = 2,
    Boolean = 3,
    Numeric = 4,
    Dictionary = 5,
    DictionaryEntry = 6,
    Stream = 7,
    ContentStream = 8,
    Indirect = 9,
    IndirectRef = 10,
    Xref = 11,
    Null = 12,
};

// Ownership convention of the object model: a std::unique_ptr in a signature
// hands ownership over (ParseFromBuf, Clone, Attach, SetObject); a raw pointer
// or a reference only lends (GetAt, Lookup, GetObject); "Add" and "Set" take a
// const reference and store a deep copy.

// Every PDF object. Ask for the other interfaces with dynamic_cast; an object
// that does not implement one answers nullptr.
class IPdfObject {
public:
    virtual PdfObjectType GetType() const = 0;
    // Deep copy.
    virtual std::unique_ptr<IPdfObject> Clone() const = 0;
    virtual ~IPdfObject() = default;

protected:
    IPdfObject() = default;
    IPdfObject(const IPdfObject&) = default;
    IPdfObject& operator=(const IPdfObject&) = default;
};

// An object that can be written back as PDF text. Rendering is two-pass:
// callers size their buffers from GetMaxRenderingLen(), which is never below
// what Render() writes.
class IPdfRenderable {
public:
    // Upper bound of the rendered length; throws PdfExcpt when the bound
    // would not fit an int.
    virtual int GetMaxRenderingLen() const = 0;
    // Allocates (new[]) a buffer with exactly the rendered bytes, no
    // terminator; the caller frees it with delete[].
    virtual void Render(char** out, int* length) const = 0;
    virtual ~IPdfRenderable() = default;

    // Appends the rendered bytes, the same as Render() gives, to `out`:
    // containers render their children this way, without a buffer for
    // each. Classes rendered in bulk (content operators and their operands)
    // override it; the default goes through Render().
    virtual void AppendRendering(std::string& out) const;
    // Render() into a string, for callers that do not manage raw buffers.
    std::string RenderToString() const;

protected:
    IPdfRenderable() = default;
    IPdfRenderable(const IPdfRenderable&) = default;
    IPdfRenderable& operator=(const IPdfRenderable&) = default;
};

// An object holding strings or stream data that an encrypted file stores
// encrypted. Crypt decrypts them in place.
class IPdfCryptable {
public:
    virtual void Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber,
                       int generation, int entryKind, bool keyIsObjectKey) = 0;
    virtual ~IPdfCryptable() = default;

protected:
    IPdfCryptable() = default;
    IPdfCryptable(const IPdfCryptable&) = default;
    IPdfCryptable& operator=(const IPdfCryptable&) = default;
};

// Text-like objects (names and strings).
class IPdfString {
public:
    // NUL-terminated bytes owned by the object, valid until the next
    // GetString() on it or its destruction.
    virtual const char* GetString() const = 0;
    virtual int GetLength() const = 0;
    virtual void Clear() = 0;
    virtual ~IPdfString() = default;

protected:
    IPdfString() = default;
    IPdfString(const IPdfString&) = default;
    IPdfString& operator=(const IPdfString&) = default;
};
