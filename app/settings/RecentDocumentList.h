#pragma once

#include "app/settings/SettingsStore.h"

#include <string>
#include <vector>

// The File menu's recently opened documents, most recent first, kept in the
// settings under "Recent Document List".
class CRecentDocumentList {
public:
    static constexpr int kMinEntries = 2;
    static constexpr int kMaxEntries = 16;
    static constexpr int kDefaultEntries = 4;

    const std::vector<std::wstring>& GetEntries() const { return m_entries; }
    int GetMaxEntries() const { return m_maxEntries; }
    // Clamped to 2..16; the oldest entries go when the list shrinks.
    void SetMaxEntries(int count);

    // Puts a path on top, removing an older entry of the same path and, when
    // the list is full, the oldest one.
    void Add(const std::wstring& path);

    // Takes the list from the settings. Without the sub-key or its
    // "DocumentCount" the list stays as it is.
    void Read(const CSettingsStore& store);
    // Writes the list and removes the values of entries it no longer has.
    void Write(CSettingsStore& store) const;

    // The same through the settings file of the process-wide settings key.
    void ReadSettings();
    void WriteSettings() const;

private:
    int m_maxEntries = kDefaultEntries;
    std::vector<std::wstring> m_entries;
};
