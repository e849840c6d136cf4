// Tags inside web and mail addresses written as page text.
#include "pdf/search/PlainTextUrls.h"

#include "pdf/search/PdfDocumentSearch.h"

#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/SearchProgress.h"
#include "pdf/search/TagFinder.h"
#include "pdf/search/WinAnsiText.h"

#include <algorithm>
#include <string_view>

// The lower-case "mailto:" may stand anywhere in the word, not just at its start, but the other
// characters are limited to ASCII letters, digits, "-", ".", ":" and "@". An underscore fails
// here, so "mailto:a_b@c" counts as an address only through the prefix test in LooksLikeAddress.
bool IsMailtoAddress(const std::wstring& word)
{
    if (word.find(L"mailto:") == std::wstring::npos || word.find(L'@') == std::wstring::npos)
        return false;
    for (const wchar_t c : word) {
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        const bool digit = c >= L'0' && c <= L'9';
        if (!letter && !digit && c != L'-' && c != L'.' && c != L':' && c != L'@')
            return false;
    }
    return true;
}

namespace {

// The prefix has to be given in lower case: only the word's ASCII capitals are folded, so a
// capital in the prefix would never match.
bool StartsWithNoCase(const std::wstring& word, std::wstring_view prefix)
{
    if (word.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        wchar_t c = word[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// A mail address: something before a single "@" and a dotted domain after it.
bool IsMailAddress(const std::wstring& word)
{
    const size_t at = word.find(L'@');
    if (at == 0 || at == std::wstring::npos || word.find(L'@', at + 1) != std::wstring::npos)
        return false;
    const size_t dot = word.find(L'.', at + 1);
    return dot != std::wstring::npos && dot > at + 1 && dot + 1 < word.size();
}

// A word written as a web or mail address.
bool LooksLikeAddress(const std::wstring& word)
{
    return IsMailtoAddress(word) || StartsWithNoCase(word, L"http://") ||
           StartsWithNoCase(word, L"https://") || StartsWithNoCase(word, L"www") ||
           StartsWithNoCase(word, L"mailto:") || IsMailAddress(word);
}

// The word with each of its tags standing as one letter, so that what makes
// it an address is its own text, not a tag's: "-8-Email$me@example.com-8-"
// alone is a tag with a default value, "name@-8-Domain-8-.com" an address.
std::wstring WithTagsAsLetters(const std::wstring& word, const std::wstring& open, const std::wstring& close,
                               const std::vector<std::wstring>& tags, const std::vector<int>& positions)
{
    std::wstring masked;
    size_t from = 0;
    for (size_t t = 0; t < tags.size(); ++t) {
        const auto at = static_cast<size_t>(positions[t]);
        masked.append(word, from, at - from);
        masked += L'x';
        from = at + open.size() + tags[t].size() + close.size();
    }
    // Appending from beyond the end would throw, so the start is capped; a tag that ends the word
    // leaves nothing to add.
    masked.append(word, std::min(from, word.size()));
    return masked;
}

} // namespace

// Results are appended request by request, each in page order. A stop through the progress report
// returns false and an error throws, and in both cases the results found so far stay in the
// caller's list.
bool CPdfDocumentSearch::SearchPlainTextURLs(CPdfSearchResults& results,
                                             const std::vector<CPdfSearchRequest>& requests)
{
    static const char* const kContext = "SearchPlainTextURLs";
    static const char* const kStep = "Searching in plain-text hyperlinks";
    m_document.IntegrityCheck();
    const int pages = m_document.GetPageCount();
    const int n = static_cast<int>(requests.size());
    CSharedWTextPool tagTexts;
    for (int k = 0; k < n; ++k) {
        const CPdfSearchRequest& request = requests[static_cast<size_t>(k)];
        if (request.scope != ScopeAll && request.scope != ScopeHyperlinks)
            continue;
        if (request.page != 0 && (request.page < 1 || request.page > pages))
            throw PdfExcpt(kContext, "Invalid text search request - invalid page number");
        const CSharedWText open = WideFromWinAnsi(request.openBracket);
        const CSharedWText close = WideFromWinAnsi(request.closeBracket);
        const std::wstring delimiters = open + close;
        for (int p = 1; p <= pages; ++p) {
            if (!m_document.GetPage(p))
                break; // no page lies beyond the last one the tree holds
            // Reported before the page filter, so a request for a single page can also be stopped
            // while other pages are passed over.
            if (!m_document.ReportProgress(kStep, SearchProgressPercent(66, 33, k, n, p, pages))) {
                Pages().ClearContentCache();
                return false;
            }
            if (request.page != 0 && request.page != p)
                continue;
            // As in the page-text search: no tag where no code reads a
            // delimiter's character. An address search (no delimiters)
            // reads every page.
            if (!open.empty() && !close.empty() && !Pages().MayHoldCharacters(p, delimiters))
                continue;
            std::vector<TextWord> words;
            if (!Pages().GetPageWords(p, words))
                continue;
            for (const TextWord& word : words) {
                // A request with just one delimiter gets past the shortcut above so that it
                // arrives here. The error is raised only once a word looks like an address;
                // without such a word the request finds nothing and passes.
                if (open.empty() != close.empty()) {
                    if (LooksLikeAddress(word.text))
                        throw PdfExcpt(kContext,
                                       "Invalid hyperlink search request - one of brackets is missing");
                    continue;
                }
                // Without delimiters the whole address is the result, located at the word's own
                // position and with both brackets left empty.
                if (open.empty()) {
                    if (!LooksLikeAddress(word.text))
                        continue;
                    auto result = std::make_unique<CPlainTextHyperlink>();
                    result->text = word.text;
                    result->scope = ScopeHyperlinks;
                    result->page = p;
                    result->x = word.x;
                    result->y = word.y;
                    result->locations.push_back(word.position);
                    results.push_back(std::move(result));
                    continue;
                }
                std::vector<std::wstring> tags;
                std::vector<int> positions;
                FindTags(word.text, open, close, tags, positions);
                // The unmasked word is tested first because masking can hide a "mailto:" written
                // inside a tag: "-8-mailto:me-8-@x" would become "x@x", which has no dot and is no
                // address.
                if (tags.empty() ||
                    (!IsMailtoAddress(word.text) &&
                     !LooksLikeAddress(WithTagsAsLetters(word.text, open, close, tags, positions))))
                    continue;
                for (size_t t = 0; t < tags.size(); ++t) {
                    // As in the page text: a tag cut out of a ligature's
                    // characters is none.
                    const int end =
                        positions[t] + static_cast<int>(open.size() + tags[t].size() + close.size());
                    // The binary searches need insideGlyphs in ascending order, as offsets within
                    // the word. Both outer edges of the tag are tested: the start of its opening
                    // delimiter and the offset just past its closing one.
                    if (std::binary_search(word.insideGlyphs.begin(), word.insideGlyphs.end(),
                                           positions[t]) ||
                        std::binary_search(word.insideGlyphs.begin(), word.insideGlyphs.end(), end))
                        continue;
                    auto result = std::make_unique<CPlainTextHyperlink>();
                    // The tag's offset is added to the word's position, so several tags in one
                    // address stay distinct although they share the word's x and y.
                    result->locations.push_back(word.position + positions[t]);
                    result->page = p;
                    result->scope = ScopeHyperlinks;
                    result->text = tagTexts.Intern(tags[t]);
                    result->x = word.x;
                    result->y = word.y;
                    result->openBracket = open;
                    result->closeBracket = close;
                    results.push_back(std::move(result));
                }
            }
            // Checked after a page's words are done, so the list can exceed the limit by that
            // page's results before the error. Results the caller's list held on entry count too.
            if (results.size() > PdfBudget::kTagOccurrences)
                ThrowOverBudget(kContext, PdfBudget::Kind::TagOccurrences, PdfLocation::Page(p));
        }
    }
    return true;
}
