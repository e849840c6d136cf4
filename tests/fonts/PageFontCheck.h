#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class CPdfDocument;
class CPdfFont;

// What the fonts of one page give for the codes the page shows: the
// characters, and every way the reverse lookup failed to lead back.
struct PageFontReport {
    std::set<char32_t> characters;         // non-space characters, ligatures spelled out
    std::map<std::string, int> codeCounts; // codes shown per font tag
    std::vector<std::string> problems;     // shown codes whose Unicode does not lead back
    std::vector<std::string> fontsUsed;    // "type written-name" of each font selected, once
};

// Builds the page's font set (raising its PdfExcpt; the fonts live only
// during the call), walks the text-showing
// operators of the page content (not of forms) and decodes every code shown
// with the font selected at that point.
PageFontReport CheckPageFonts(CPdfDocument& document, int page);

// The non-space characters of UTF-8 text, ligatures spelled out.
std::set<char32_t> TextCharacters(const std::string& utf8);

std::string FontTypeName(const CPdfFont& font);
std::string DescribeFont(const CPdfFont& font);
