#pragma once

#include <string>
#include <string_view>

// Percent-decoding of link targets as the document stores them after load:
// "%xx" gives the byte xx (read as a C library hex number), "+" gives a
// space, everything else is copied. The input ends at its first NUL, and so
// does the output: a decoded byte 0 ("%00") cuts the target there.
std::string UrlDecode(std::string_view text);
