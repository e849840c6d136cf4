#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Conversions between the front ends' wide text and the byte strings of the
// system around them.
//
// Paths and console text are UTF-8. Bytes that are not valid UTF-8 (a file
// name written under another locale) are carried through wide text as
// U+DC80..U+DCFF and written back as the same bytes, so every path that the
// system hands us can be given back to it unchanged.
std::wstring Utf8ToWide(std::string_view bytes);
std::string WideToUtf8(std::wstring_view text);

// PDF text: one byte per character through Windows-1252. Characters outside
// that code page become "?".
std::wstring PdfBytesToWide(std::string_view bytes);
std::string WideToPdfBytes(std::wstring_view text);

std::filesystem::path PathFromWide(std::wstring_view text);
std::wstring WideFromPath(const std::filesystem::path& path);
