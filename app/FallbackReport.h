#pragma once

#include "pdf/search/TagBranding.h"

#include <string>
#include <vector>

// What a brand tells the user about the characters of the values that the
// tags' fonts could not draw: one line per field, naming those drawn in the
// fallback font and those left out. The same lines go to the console, the
// window's message and (in English) the error log.

// One line per use, in the given interface language, without a line break;
// a field that needed both gets both sentences on its line.
std::vector<std::wstring> DescribeFallbackUses(const std::vector<FallbackUse>& uses,
                                               unsigned short languageId);

// True when some value lost characters: the branded file does not say what
// the user asked for.
bool AnyCharactersLeftOut(const std::vector<FallbackUse>& uses);

// The error log's entry text: the English lines, one per line, UTF-8.
std::string FallbackLogMessage(const std::vector<FallbackUse>& uses);
