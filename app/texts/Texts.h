#pragma once

#include "app/texts/TextTables.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

inline constexpr unsigned short kLanguageEnglish = 1033;
inline constexpr unsigned short kLanguageFrench = 1036;
inline constexpr unsigned short kLanguageGerman = 1031;
inline constexpr unsigned short kLanguageSpanish = 3082;

// The process-wide interface language, English until the setting is read.
unsigned short GetLanguageId();
// Takes the stored language, when the settings hold one. Called once at start-up.
void LoadLanguageFromSettings();
// Switches the interface language and stores it in the settings.
void SetLanguage(unsigned short languageId);

// The string with that number in the current language, else in English, else
// "<< string N >>". `found` tells whether a text was found.
std::wstring LoadText(unsigned id, bool* found = nullptr);
std::wstring LoadTextIn(unsigned short languageId, unsigned id, bool* found = nullptr);

// The string with its "%s" replaced by `argument`, taken literally (a "%" in
// a path stays as it is).
std::wstring FormatText(unsigned id, std::wstring_view argument);

// The string in the given language with "%1" to "%9" replaced by the
// arguments in that order, each taken literally: a translation may place
// them in its own order.
std::wstring FormatTextIn(unsigned short languageId, unsigned id,
                          std::initializer_list<std::wstring_view> arguments);

// The texts of menu 128 in the given language, or in English when that
// language has none.
std::span<const MenuTextEntry> LoadMenuTexts(unsigned short languageId);
