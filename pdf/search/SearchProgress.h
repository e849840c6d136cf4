#pragma once

// Percent of a step that walks `pages` pages for each of `requests`
// requests: base + span x (k / n + p / (n x pages)). k is the 0-based
// request index, p the 1-based page.
inline int SearchProgressPercent(int base, int span, int k, int requests, int p, int pages)
{
    const double n = requests;
    return base + static_cast<int>(span * (k / n + p / (n * pages)));
}
