/*
 * Keeps a list of distinct paths and stores it as numbered values, Document1 being the newest.
 * ReadSettings and WriteSettings open a store on the settings file and hand it to Read and Write.
 * Writing loads the file first, because Save replaces it whole and other settings share it.
 */
#include "app/settings/RecentDocumentList.h"

#include "app/settings/Settings.h"

#include <algorithm>

namespace {

constexpr wchar_t kSubKey[] = L"Recent Document List";
constexpr wchar_t kCountValue[] = L"DocumentCount";

std::wstring DocumentValue(int i)
{
    return L"Document" + std::to_wstring(i);
}

} // namespace

void CRecentDocumentList::SetMaxEntries(int count)
{
    m_maxEntries = std::clamp(count, kMinEntries, kMaxEntries);
    if (m_entries.size() > static_cast<std::size_t>(m_maxEntries))
        m_entries.resize(static_cast<std::size_t>(m_maxEntries));
}

void CRecentDocumentList::Add(const std::wstring& path)
{
    // Paths are compared exactly: these file systems tell letter case apart.
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    // Makes room first: with a limit of 4 and 4 entries, the list is cut to 3 before the insert.
    // The limit is at least 2, so the subtraction cannot wrap.
    if (m_entries.size() >= static_cast<std::size_t>(m_maxEntries))
        m_entries.resize(static_cast<std::size_t>(m_maxEntries) - 1);
    m_entries.insert(m_entries.begin(), path);
}

void CRecentDocumentList::Read(const CSettingsStore& store)
{
    const auto count = store.GetNumber(kSubKey, kCountValue);
    if (!count)
        return;
    // Capped while still unsigned, so a stored 4294967295 becomes 16 and not a negative int.
    SetMaxEntries(static_cast<int>(std::min<std::uint32_t>(*count, kMaxEntries)));
    m_entries.clear();
    // Add puts each path on top, so counting down leaves Document1 first. Missing numbers are
    // skipped.
    for (int i = m_maxEntries; i >= 1; --i) {
        if (const auto path = store.GetText(kSubKey, DocumentValue(i)))
            Add(*path);
    }
}

void CRecentDocumentList::Write(CSettingsStore& store) const
{
    // This is the limit, not the current length.
    store.SetNumber(kSubKey, kCountValue, static_cast<std::uint32_t>(m_maxEntries));
    const int length = static_cast<int>(m_entries.size());
    for (int i = length; i >= 1; --i)
        store.SetText(kSubKey, DocumentValue(i), m_entries[static_cast<std::size_t>(i) - 1]);
    // Up to the largest list there can be, so that no stale entry of a
    // longer list comes back on the next read.
    for (int i = length + 1; i <= kMaxEntries; ++i)
        store.DeleteValue(kSubKey, DocumentValue(i));
}

void CRecentDocumentList::ReadSettings()
{
    const std::wstring key = GetSettingsKey();
    if (key.empty())
        return;
    CSettingsStore store(CSettingsStore::PathForKey(key));
    if (store.Load())
        Read(store);
}

void CRecentDocumentList::WriteSettings() const
{
    const std::wstring key = GetSettingsKey();
    if (key.empty())
        return;
    CSettingsStore store(CSettingsStore::PathForKey(key));
    store.Load();
    Write(store);
    store.Save();
}
