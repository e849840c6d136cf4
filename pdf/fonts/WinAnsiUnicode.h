#pragma once

// The Unicode value of a Windows-1252 byte (the WinAnsiEncoding of a simple
// font), or 0 where a font has nothing to draw: the control characters and
// the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D). Codes outside 0..255 also give 0.
char32_t UnicodeOfWinAnsiCode(int code);
