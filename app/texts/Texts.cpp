/*
 * Looks up interface texts by language and number in the compiled tables and fills in their
 * placeholders. The current language is one atomic number, read by LoadText and changed by
 * SetLanguage or the start-up load. String lookups go through LoadTextIn, which holds the fallback
 * to English, so the formatting functions get some text even for an unknown number.
 */
#include "app/texts/Texts.h"

#include "app/settings/Settings.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<unsigned short> g_languageId{kLanguageEnglish};

const LanguageTexts* FindLanguage(unsigned short languageId)
{
    for (const LanguageTexts& language : GetLanguageTexts()) {
        if (language.languageId == languageId)
            return &language;
    }
    return nullptr;
}

const wchar_t* FindString(unsigned short languageId, unsigned id)
{
    const LanguageTexts* language = FindLanguage(languageId);
    if (language == nullptr)
        return nullptr;
    const TextTableEntry* end = language->strings + language->stringCount;
    // The binary search needs ascending numbers. It stops at the first one not below the wanted
    // number, so equality still has to be checked.
    const TextTableEntry* entry = std::lower_bound(
        language->strings, end, id, [](const TextTableEntry& e, unsigned wanted) { return e.id < wanted; });
    return entry != end && entry->id == id ? entry->text : nullptr;
}

} // namespace

unsigned short GetLanguageId()
{
    return g_languageId.load();
}

void LoadLanguageFromSettings()
{
    unsigned short stored;
    // Stored directly, since SetLanguage would write the value just read back to the file. A
    // language without tables is accepted too, and its lookups then fall back to English.
    if (ReadLanguageSetting(stored))
        g_languageId.store(stored);
}

void SetLanguage(unsigned short languageId)
{
    // Exchanging and comparing in one step means that choosing the current language again writes
    // no file.
    if (g_languageId.exchange(languageId) == languageId)
        return;
    WriteLanguageSetting(languageId);
}

std::wstring LoadTextIn(unsigned short languageId, unsigned id, bool* found)
{
    const wchar_t* text = FindString(languageId, id);
    if (text == nullptr)
        text = FindString(kLanguageEnglish, id);
    if (found != nullptr)
        *found = text != nullptr;
    if (text != nullptr)
        return text;
    return L"<< string " + std::to_wstring(id) + L" >>";
}

std::wstring LoadText(unsigned id, bool* found)
{
    return LoadTextIn(GetLanguageId(), id, found);
}

std::wstring FormatText(unsigned id, std::wstring_view argument)
{
    std::wstring text = LoadText(id);
    // Only the first "%s" is replaced.
    const std::size_t at = text.find(L"%s");
    if (at != std::wstring::npos)
        text.replace(at, 2, argument);
    return text;
}

std::wstring FormatTextIn(unsigned short languageId, unsigned id,
                          std::initializer_list<std::wstring_view> arguments)
{
    const std::wstring text = LoadTextIn(languageId, id);
    // One pass, so that an argument holding "%2" is not replaced in turn.
    std::wstring formatted;
    formatted.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
        // "%1" gives index 0 and "%9" index 8; 9 means no placeholder for lists of up to nine
        // arguments. With the arguments "a" and "b", "%2 of %1" becomes "b of a", while "%3" stays
        // as written.
        const std::size_t number = next >= L'1' && next <= L'9' ? static_cast<std::size_t>(next - L'1') : 9;
        if (text[i] == L'%' && number < arguments.size()) {
            formatted += arguments.begin()[number];
            ++i;
        } else {
            formatted += text[i];
        }
    }
    return formatted;
}

std::span<const MenuTextEntry> LoadMenuTexts(unsigned short languageId)
{
    const LanguageTexts* language = FindLanguage(languageId);
    // A language that is present but has an empty menu falls back as well.
    if (language == nullptr || language->menuCount == 0)
        language = FindLanguage(kLanguageEnglish);
    if (language == nullptr)
        return {};
    return {language->menu, language->menuCount};
}
