#pragma once

// The predefined tables of the CFF format: standard strings by SID, and the
// three predefined charsets as the SID of each glyph index.
constexpr int kCffStandardStringCount = 391;
extern const char* const kCffStandardStrings[kCffStandardStringCount];

constexpr int kCffIsoAdobeCharsetSize = 229;
constexpr int kCffExpertCharsetSize = 166;
constexpr int kCffExpertSubsetCharsetSize = 87;
extern const unsigned short kCffIsoAdobeCharset[kCffIsoAdobeCharsetSize];
extern const unsigned short kCffExpertCharset[kCffExpertCharsetSize];
extern const unsigned short kCffExpertSubsetCharset[kCffExpertSubsetCharsetSize];
