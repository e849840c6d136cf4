#pragma once

#include "pdf/objects/PdfDictionaryEntry.h"
#include "pdf/objects/PdfObject.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// A PDF dictionary: unique keys (without the slash) in byte order, each with
// an owned value.
class CPdfDictionary : public IPdfObject, public IPdfCryptable, public IPdfRenderable {
public:
    CPdfDictionary() = default;
    CPdfDictionary(const CPdfDictionary& other);
    CPdfDictionary& operator=(const CPdfDictionary& other);
    CPdfDictionary(CPdfDictionary&&) noexcept = default;
    CPdfDictionary& operator=(CPdfDictionary&&) noexcept = default;

    PdfObjectType GetType() const override { return PdfObjectType::Dictionary; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;

    void Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber, int generation,
               int entryKind, bool keyIsObjectKey) override;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // The entry at position index in key order, lending the dictionary's
    // value; nullptr when index is out of range.
    std::unique_ptr<CPdfDictionaryEntry> GetEntry(int index) const;
    // Visits the entries in key order without copying (values are lent).
    void ForEach(const std::function<void(const std::string& key, IPdfObject& value)>& visit) const;
    // The value stored under name, owned by the dictionary; nullptr when
    // absent. References are not followed.
    IPdfObject* Lookup(std::string_view name) const;

    // Stores a deep copy of object, replacing (destroying) any old value.
    void Set(std::string_view name, const IPdfObject& object);
    // Stores object itself, replacing (destroying) any old value; a null
    // pointer removes the entry.
    void Attach(std::string_view name, std::unique_ptr<IPdfObject> object);
    // Stores object itself when it is present and the key is new; otherwise
    // the object is destroyed and the old value stays (first one wins).
    // Returns whether it was stored.
    bool Insert(std::string_view key, std::unique_ptr<IPdfObject> object);
    // Removes the entry and destroys its value; a missing key does nothing.
    void Remove(std::string_view key);
    void Clear() { m_entries.clear(); }
    // Clear(), then deep copies of all of other's entries.
    void CopyFrom(const CPdfDictionary& other);

    // Reads "<< ... >>" at the start of buf. depth is the nesting level of
    // the enclosing containers (0 when called from outside the parser).
    static std::unique_ptr<CPdfDictionary> ParseFromBuf(const char* buf, int length, int& consumed,
                                                        int depth = 0);

private:
    // std::less<> compares std::string byte-wise as unsigned bytes and allows
    // lookups by string_view.
    std::map<std::string, std::unique_ptr<IPdfObject>, std::less<>> m_entries;
};
