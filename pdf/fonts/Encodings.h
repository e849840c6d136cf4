#pragma once

#include <string_view>

// The built-in character encodings: one glyph name per code, null where the
// encoding has no glyph. Constant data, shared by every font.
extern const char* const kStandardEncoding[256];
extern const char* const kMacRomanEncoding[256];
extern const char* const kWinAnsiEncoding[256];
extern const char* const kMacExpertEncoding[256];
extern const char* const kSymbolEncoding[256];       // the Symbol font's own encoding
extern const char* const kZapfDingbatsEncoding[256]; // the ZapfDingbats font's own encoding
extern const char* const kCffExpertEncoding[256];    // predefined encoding 1 of CFF fonts

// The base encoding a font dictionary may name ("StandardEncoding",
// "MacRomanEncoding", "WinAnsiEncoding", "MacExpertEncoding"); null for any
// other name.
const char* const* FindBaseEncoding(std::string_view name);
