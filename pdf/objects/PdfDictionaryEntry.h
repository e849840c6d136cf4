#pragma once

#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfObject.h"

#include <memory>

// One key and value of a dictionary, as handed out by
// CPdfDictionary::GetEntry(). Such an entry lends the dictionary's own value;
// a clone of an entry owns a copy of it.
class CPdfDictionaryEntry : public IPdfObject {
public:
    // Lends value; the entry does not own it.
    CPdfDictionaryEntry(std::string_view key, IPdfObject* value) : m_key(key), m_value(value) {}
    // Owns value.
    CPdfDictionaryEntry(std::string_view key, std::unique_ptr<IPdfObject> value);

    PdfObjectType GetType() const override { return PdfObjectType::DictionaryEntry; }
    std::unique_ptr<IPdfObject> Clone() const override;

    const CPdfName& GetKey() const { return m_key; }
    IPdfObject* GetValue() const { return m_value; }

private:
    CPdfName m_key;
    IPdfObject* m_value;
    std::unique_ptr<IPdfObject> m_ownedValue;
};
