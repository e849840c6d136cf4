#pragma once

#include <cstddef>
#include <span>

// The interface texts of every language, compiled from app/texts/*.tsv by
// generate_texts.py. Strings are sorted by number.
struct TextTableEntry {
    unsigned id;
    const wchar_t* text;
};

// One entry of menu 128: a popup (commandId 0) or an item of the popup before it.
struct MenuTextEntry {
    int popup;
    unsigned commandId;
    const wchar_t* text;
};

struct LanguageTexts {
    unsigned short languageId;
    const TextTableEntry* strings;
    std::size_t stringCount;
    const MenuTextEntry* menu;
    std::size_t menuCount;
};

std::span<const LanguageTexts> GetLanguageTexts();
