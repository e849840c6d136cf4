/*
 * Builds entries that own their value and clones entries, copying the value if there is one.
 */
#include "pdf/objects/PdfDictionaryEntry.h"

// m_value is declared before m_ownedValue, so get() runs before the move empties value.
CPdfDictionaryEntry::CPdfDictionaryEntry(std::string_view key, std::unique_ptr<IPdfObject> value)
    : m_key(key), m_value(value.get()), m_ownedValue(std::move(value))
{
}

std::unique_ptr<IPdfObject> CPdfDictionaryEntry::Clone() const
{
    return std::make_unique<CPdfDictionaryEntry>(m_key.GetName(), m_value ? m_value->Clone() : nullptr);
}
