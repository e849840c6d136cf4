#pragma once

#include "pdf/content/TagCharacters.h"

#include <string>
#include <vector>

// Appends every tag of `text` (the shortest run between an opening and the
// next closing delimiter; tags do not nest) and the position of its opening
// delimiter. An empty opening delimiter finds nothing.
void FindTags(const std::wstring& text, const std::wstring& openBracket, const std::wstring& closeBracket,
              std::vector<std::wstring>& tags, std::vector<int>& positions);
