#pragma once

#include <string>
#include <string_view>

// PDF bytes and wide text, one byte per character through Windows-1252.
// The five bytes that code page leaves undefined (0x81 0x8D 0x8F 0x90 0x9D)
// stand for the control characters of the same value, so every byte string
// converts and converts back unchanged.
std::wstring WideFromWinAnsi(std::string_view bytes);
// The bytes of `text`; false (and `bytes` empty) when a character has no
// byte in the code page.
bool WinAnsiFromWide(std::wstring_view text, std::string& bytes);
