/*
 * Holds the process-wide settings key behind a mutex and keeps the language number in the file of
 * that key. Both language functions copy the key and work on a store of their own, so nothing read
 * from the file is cached between calls.
 */
#include "app/settings/Settings.h"

#include "app/settings/SettingsStore.h"

#include <mutex>

namespace {

constexpr wchar_t kLanguageIdValue[] = L"LanguageId";

// A local static is built on first use, so the mutex is ready even for callers that run during
// static initialisation.
std::mutex& KeyMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::wstring& Key()
{
    static std::wstring key = kDefaultSettingsKey;
    return key;
}

} // namespace

std::wstring GetSettingsKey()
{
    std::lock_guard<std::mutex> lock(KeyMutex());
    return Key();
}

void SetSettingsKey(std::wstring key)
{
    std::lock_guard<std::mutex> lock(KeyMutex());
    Key() = std::move(key);
}

bool ReadLanguageSetting(unsigned short& languageId)
{
    const std::wstring key = GetSettingsKey();
    if (key.empty())
        return false;
    CSettingsStore store(CSettingsStore::PathForKey(key));
    if (!store.Load())
        return false;
    const auto value = store.GetNumber(L"", kLanguageIdValue);
    // Checked before the cast, which would turn 66569 into 1033.
    if (!value || *value >= 65536)
        return false;
    languageId = static_cast<unsigned short>(*value);
    return true;
}

void WriteLanguageSetting(unsigned short languageId)
{
    const std::wstring key = GetSettingsKey();
    if (key.empty())
        return;
    // Read first so that the other values of the key are kept.
    CSettingsStore store(CSettingsStore::PathForKey(key));
    store.Load();
    store.SetNumber(L"", kLanguageIdValue, languageId);
    store.Save();
}
