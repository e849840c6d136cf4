#pragma once

#include <algorithm>

// Percent of a step that walks `pages` pages for each of `requests`
// requests: base + span x (k / n + p / (n x pages)), capped at the span when
// `capped`. k is the 0-based request index, p the 1-based page.
inline int SearchProgressPercent(int base, int span, int k, int requests, int p, int pages,
                                 bool capped = false)
{
    const double n = requests;
    double share = k / n + p / (n * pages);
    if (capped)
        share = std::min(1.0, share);
    return base + static_cast<int>(span * share);
}
