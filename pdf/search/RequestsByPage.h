#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <unordered_map>
#include <vector>

// Which requests apply to which page, by their places in the caller's list:
// those for every page merged with those for the page itself, in list
// order. A book brings a request per tag, so a replacement walks the pages
// once and takes each page's requests from here.
class CRequestsByPage {
public:
    void AddForEveryPage(std::size_t index) { m_everyPage.push_back(index); }
    void AddForPage(std::size_t index, int page) { m_byPage[page].push_back(index); }
    bool Empty() const { return m_everyPage.empty() && m_byPage.empty(); }

    // Valid until the next call.
    const std::vector<std::size_t>& For(int page)
    {
        const auto own = m_byPage.find(page);
        if (own == m_byPage.end())
            return m_everyPage;
        m_merged.clear();
        std::merge(m_everyPage.begin(), m_everyPage.end(), own->second.begin(), own->second.end(),
                   std::back_inserter(m_merged));
        return m_merged;
    }

private:
    std::vector<std::size_t> m_everyPage;
    std::unordered_map<int, std::vector<std::size_t>> m_byPage;
    std::vector<std::size_t> m_merged;
};
