#pragma once

#include <string>

// The settings key of the product; the settings file is named after it.
inline constexpr wchar_t kDefaultSettingsKey[] = L"Software\\Morrowen\\Tessaril\\ZereduvavEmberly";

// The process-wide settings key. Empty means "keep no settings": nothing is
// read or written.
std::wstring GetSettingsKey();
void SetSettingsKey(std::wstring key);

// The stored interface language, when the settings hold one below 65536.
bool ReadLanguageSetting(unsigned short& languageId);
// Stores the interface language; a failed write is ignored.
void WriteLanguageSetting(unsigned short languageId);
