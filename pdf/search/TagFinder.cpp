/*
 * Scans once from left to right, appending to both lists together so that equal indexes describe
 * one tag.
 */
#include "pdf/search/TagFinder.h"

void FindTags(const std::wstring& text, const std::wstring& openBracket, const std::wstring& closeBracket,
              std::vector<std::wstring>& tags, std::vector<int>& positions)
{
    if (openBracket.empty())
        return;
    size_t pos = 0;
    for (;;) {
        const size_t open = text.find(openBracket, pos);
        if (open == std::wstring::npos)
            return;
        pos = open + openBracket.size();
        const size_t close = text.find(closeBracket, pos);
        if (close == std::wstring::npos)
            continue; // look for the next opening delimiter right after this one
        tags.push_back(text.substr(pos, close - pos));
        positions.push_back(static_cast<int>(open));
        // Skipping the closing delimiter keeps it from opening another tag: "-8-A-8-B-8-" gives A
        // at 0, not B.
        pos = close + closeBracket.size();
    }
}
