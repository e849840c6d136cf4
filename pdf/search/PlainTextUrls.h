#pragma once

#include <string>

// A word that reads as a mail address: "mailto:" and "@" in it, and nothing
// but ASCII letters, digits, "-", ".", ":" and "@".
bool IsMailtoAddress(const std::wstring& word);
