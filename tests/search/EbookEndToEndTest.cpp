// Rebranding real e-books end to end through the library: LibreOffice and
// Ghostscript make them, Search and Replace rebrand them, Save writes them,
// and qpdf and pdftotext judge the result.

#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/TagBranding.h"
#include "pdf/search/TagFinder.h"
#include "pdf/search/WinAnsiText.h"
#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"
#include "support/TypesetPdfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

std::vector<CPdfSearchRequest> AllPairs()
{
    return TagSearchRequests();
}

std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

std::wstring WithoutSpace(const std::wstring& text)
{
    std::wstring out;
    for (const wchar_t c : text) {
        if (!iswspace(static_cast<wint_t>(c)) && c != 0xA0)
            out += c;
    }
    return out;
}

// (page, tag) of every tag pdftotext shows, for every pair.
std::multiset<std::pair<int, std::wstring>> TagsPdftotextShows(const std::string& file, int pages)
{
    std::multiset<std::pair<int, std::wstring>> tags;
    for (int page = 1; page <= pages; ++page) {
        // Line by line: tags do not span lines in these books, and the
        // layout mode keeps a hyphen that ends a line.
        std::istringstream lines(PdfToText(file, page, true));
        for (std::string line; std::getline(lines, line);) {
            for (const auto& [open, close] : kTagDelimiterPairs) {
                std::vector<std::wstring> found;
                std::vector<int> positions;
                FindTags(WideFromUtf8(line), Wide(open), Wide(close), found, positions);
                for (const std::wstring& tag : found)
                    tags.emplace(page, tag);
            }
        }
    }
    return tags;
}

// What the app does with a result: the value typed for the tag, or the
// tag's default when the user typed nothing.
std::wstring ValueFor(const std::map<std::wstring, std::wstring>& values, const std::wstring& tag)
{
    const auto known = values.find(tag);
    if (known != values.end() && !known->second.empty())
        return known->second;
    const size_t dollar = tag.find(L'$');
    return dollar == std::wstring::npos ? L"" : tag.substr(dollar + 1);
}

// Values a reseller would type for the LibreOffice book.
std::map<std::wstring, std::wstring> BookValues()
{
    return {
        {L"Your Name", L"Jane Roe"},
        {L"Website", L"www.roe.example"},
        {L"Affiliate", L"jr42"},
        {L"Product", L"Quick Guide"},
        {L"Code", L"QX-7"},
        {L"Deal", L"Half price"},
        {L"Email$support@example.com", L""}, // left empty: the default is used
    };
}

// A subset font holds the glyphs of the characters the book shows.
bool InSubset(const std::set<wchar_t>& shown, wchar_t c)
{
    return shown.count(c) > 0;
}

struct Rebranding {
    std::string output;
    int droppedCharacters = 0;
    int replacedCharacters = 0;
};

// Searches, replaces with `values`, saves, and checks the saved file
// against the original with qpdf and pdftotext. Characters of a value that
// `encodable` rejects must be left out of the page text.
Rebranding RebrandAndCheck(const std::string& input, const std::string& output,
                           const std::map<std::wstring, std::wstring>& values,
                           const std::function<bool(const std::set<wchar_t>& shown, wchar_t c)>& encodable)
{
    Rebranding report;
    report.output = output;
    CPdfDocument document;
    document.Load(input);
    const int pages = document.GetPageCount();
    CPdfSearchResults results;
    EXPECT_TRUE(CPdfDocumentSearch(document).Search(results, AllPairs()));

    // Search finds every tag pdftotext shows, and the link-target tags qpdf reads.
    std::multiset<std::pair<int, std::wstring>> pageTags;
    std::multiset<std::wstring> linkTags;
    // Tags of addresses written in the text are page text too.
    const auto inPageText = [](const CPdfSearchResult& result) {
        return result.scope == ScopeTextStreams || dynamic_cast<const CPlainTextHyperlink*>(&result);
    };
    for (const auto& result : results) {
        if (inPageText(*result))
            pageTags.emplace(result->page, result->text);
        else
            linkTags.insert(result->text);
    }
    EXPECT_EQ(pageTags, TagsPdftotextShows(input, pages));
    std::multiset<std::wstring> qpdfLinkTags;
    std::vector<std::string> expectedTargets;
    for (const std::string& target : QpdfLinkTargets(input)) {
        const std::wstring wide = WideFromWinAnsi(PercentDecoded(target));
        for (const auto& [open, close] : kTagDelimiterPairs) {
            std::vector<std::wstring> found;
            std::vector<int> positions;
            FindTags(wide, Wide(open), Wide(close), found, positions);
            qpdfLinkTags.insert(found.begin(), found.end());
        }
        expectedTargets.push_back(PercentDecoded(target));
    }
    EXPECT_EQ(linkTags, qpdfLinkTags);

    // The page text the rebranded file must show, and the link targets.
    std::set<wchar_t> shown;
    std::map<int, std::wstring> expectedText;
    for (int page = 1; page <= pages; ++page) {
        expectedText[page] = WithoutSpace(WideFromUtf8(PdfToText(input, page, true)));
        shown.insert(expectedText[page].begin(), expectedText[page].end());
    }
    std::vector<CPdfReplacementRequest> requests;
    std::vector<const CPdfSearchResult*> inText;
    for (const auto& result : results) {
        requests.emplace_back(*result);
        requests.back().replacement = ValueFor(values, result->text);
        const std::wstring value = requests.back().replacement;
        const std::wstring tag = result->openBracket + result->text + result->closeBracket;
        if (inPageText(*result)) {
            inText.push_back(result.get());
        } else {
            std::string pattern;
            std::string bytes;
            WinAnsiFromWide(tag, pattern);
            WinAnsiFromWide(value, bytes);
            for (std::string& target : expectedTargets) {
                for (size_t at = target.find(pattern); !pattern.empty() && at != std::string::npos;
                     at = target.find(pattern, at + bytes.size()))
                    target.replace(at, pattern.size(), bytes);
            }
        }
    }
    // The page-text replacements in page order. A tag that begins inside
    // one replaced before is that occurrence found with another pair (the
    // third pair's "8-Name-8" in "-8-Name-8-"): it replaces nothing more.
    std::stable_sort(inText.begin(), inText.end(), [](const CPdfSearchResult* a, const CPdfSearchResult* b) {
        return std::make_pair(a->page, a->locations.front()) < std::make_pair(b->page, b->locations.front());
    });
    std::map<int, std::pair<int, size_t>>
        reached; // page: end of the last tag replaced, and where in the text
    for (const CPdfSearchResult* result : inText) {
        const std::wstring tag = result->openBracket + result->text + result->closeBracket;
        auto& [end, from] = reached[result->page];
        if (result->locations.front() < end)
            continue;
        end = result->locations.front() + static_cast<int>(tag.size());
        std::wstring& text = expectedText[result->page];
        const size_t at = text.find(WithoutSpace(tag), from);
        if (at == std::wstring::npos)
            continue;
        std::wstring kept;
        for (const wchar_t c : WithoutSpace(ValueFor(values, result->text))) {
            if (encodable(shown, c))
                kept += c;
            else
                ++report.droppedCharacters;
            ++report.replacedCharacters;
        }
        text.replace(at, WithoutSpace(tag).size(), kept);
        from = at + kept.size();
    }
    CPdfDocumentSearch(document).Replace(requests);
    document.CompressStreams();
    document.Save(output);

    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    for (int page = 1; page <= pages; ++page) {
        const std::wstring text = WithoutSpace(WideFromUtf8(PdfToText(output, page, true)));
        EXPECT_EQ(text, expectedText[page]) << "page " << page;
        for (const auto& [open, close] : kTagDelimiterPairs) {
            std::vector<std::wstring> left;
            std::vector<int> positions;
            FindTags(text, Wide(open), Wide(close), left, positions);
            EXPECT_TRUE(left.empty()) << "page " << page << " keeps a tag of " << open;
        }
    }
    EXPECT_EQ(QpdfLinkTargets(output), expectedTargets);
    return report;
}

// The box pdftotext gives the word that starts with `prefix` on a page.
const BoxedWord* WordStarting(const std::vector<BoxedWord>& words, const std::string& prefix)
{
    for (const BoxedWord& word : words) {
        if (word.text.rfind(prefix, 0) == 0)
            return &word;
    }
    return nullptr;
}

// Every "x y l" of the content whose x is near `width` (an underline of
// that length drawn from its own origin, as LibreOffice does).
bool HasLineOfLength(const std::string& contents, double width, double tolerance)
{
    std::istringstream in(contents);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    for (size_t i = 2; i < tokens.size(); ++i) {
        if (tokens[i] == "l" && std::abs(std::atof(tokens[i - 2].c_str()) - width) < tolerance)
            return true;
    }
    return false;
}

} // namespace

TEST(EbookEndToEndTest, LibreOfficeEbookIsRebranded)
{
    const std::string& book = LibreOfficeEbook();
    ASSERT_FALSE(book.empty()) << "LibreOffice could not make the e-book";
    ScopedTempDir dir;
    const std::map<std::wstring, std::wstring> values = {
        {L"Your Name", L"Jane Roe"},
        {L"Website", L"www.roe.example"},
        {L"Affiliate", L"jr42"},
        {L"Product", L"Quick Guide"},
        {L"Code", L"QX-7"},
        {L"Offer", L"Half price"},
        {L"Email$support@example.com", L""}, // left empty: the default is used
    };
    const Rebranding report = RebrandAndCheck(book, dir.File("rebranded.pdf"), BookValues(), InSubset);
    std::printf("LibreOffice e-book: %d of %d replacement characters had no glyph in the subset font\n",
                report.droppedCharacters, report.replacedCharacters);

    // The link around the website tag and its underline end with the new text.
    const std::vector<BoxedWord> words = PdfToTextBoxes(report.output, 1);
    const BoxedWord* website = WordStarting(words, "www.");
    ASSERT_NE(website, nullptr);
    bool linkFollows = false;
    for (const std::vector<double>& rect : QpdfLinkRects(report.output)) {
        if (rect.size() == 4 && std::abs(rect[0] - website->xMin) < 2)
            linkFollows = std::abs(rect[2] - website->xMax) < 1.5;
    }
    EXPECT_TRUE(linkFollows);
    EXPECT_TRUE(HasLineOfLength(QpdfPageContents(report.output), website->xMax - website->xMin, 1.5));
}

TEST(EbookEndToEndTest, LibreOfficeSubsetFontLeavesOutWhatItCannotShow)
{
    const std::string& book = LibreOfficeEbook();
    ASSERT_FALSE(book.empty());
    ScopedTempDir dir;
    // 'Z', 'k', 'J', 'K', '#' and '9' appear nowhere in the book, so its
    // subset font has no glyph for them; the rest of each value is written.
    std::map<std::wstring, std::wstring> values = BookValues();
    values[L"Your Name"] = L"Zak Jones";
    values[L"Code"] = L"K#9";
    const Rebranding report = RebrandAndCheck(book, dir.File("subset.pdf"), values, InSubset);
    EXPECT_GE(report.droppedCharacters, 2 * 3 + 3); // "Zak Jones" on two pages, "K#9"
    const std::wstring page1 = WithoutSpace(WideFromUtf8(PdfToText(report.output, 1, true)));
    EXPECT_NE(page1.find(L"Writtenbyaonesforthe"), std::wstring::npos);
    EXPECT_NE(page1.find(L"withcodeinside"), std::wstring::npos);
}

TEST(EbookEndToEndTest, GhostscriptEbookIsRebranded)
{
    ScopedTempDir dir;
    const std::string book = GhostscriptEbook(dir.Path());
    ASSERT_FALSE(book.empty()) << "Ghostscript could not make the e-book";
    const std::map<std::wstring, std::wstring> values = {
        {L"Your Name", L"Jos\xE9 M\xFCller"},
        {L"Website", L"www.example.org/shop"},
        {L"AffId", L"a-1"},
        {L"Product", L"Big Book"},
        {L"Code", L"C3"},
    };
    // The unembedded Helvetica is written with a standard-encoding base,
    // which has no code for the accented letters.
    const Rebranding report = RebrandAndCheck(book, dir.File("rebranded.pdf"), values,
                                              [](const std::set<wchar_t>&, wchar_t c) { return c < 0x80; });
    std::printf("Ghostscript e-book: %d of %d replacement characters had no code in the font\n",
                report.droppedCharacters, report.replacedCharacters);
    EXPECT_EQ(report.droppedCharacters, 4); // the two accented letters, on two pages

    const std::vector<BoxedWord> words = PdfToTextBoxes(report.output, 1);
    const BoxedWord* website = WordStarting(words, "www.");
    ASSERT_NE(website, nullptr);
    const std::vector<std::vector<double>> rects = QpdfLinkRects(report.output);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0][2], website->xMax, 1.5);
    // The filled underline (drawn at ten times the scale) spans the new text.
    const std::string contents = QpdfPageContents(report.output);
    std::istringstream in(contents);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    bool underline = false;
    for (size_t i = 4; i < tokens.size(); ++i) {
        if (tokens[i] == "re")
            underline = underline || std::abs(std::atof(tokens[i - 2].c_str()) / 10 -
                                              (website->xMax - std::atof(tokens[i - 4].c_str()) / 10)) < 1.5;
    }
    EXPECT_TRUE(underline) << contents;
}

// pdfTeX: ligature glyphs (ffi in AffiliateID) whose ToUnicode gives all
// their letters, word spaces drawn as TJ numbers, no space glyph in the
// fonts, a tag in a bold heading, in a link target and in an address
// written in the text.
TEST(EbookEndToEndTest, PdfTexEbookIsRebranded)
{
    if (!HaveProgram("pdflatex"))
        GTEST_SKIP() << "pdflatex is not installed";
    ScopedTempDir dir;
    const std::string book = PdfFromLatex(dir.Path(), "book",
                                          "\\documentclass{article}\n\\usepackage{hyperref}\n"
                                          "\\begin{document}\n"
                                          "\\section*{Official Profile of -8-Your Name-8-}\n"
                                          "Welcome to the affiliate office of -8-Your Name-8-.\n\n"
                                          "The final offer for -8-AffiliateID-8- is in the "
                                          "\\href{http://www.example.com/?id=-8-AffiliateID-8-}{shop}.\n\n"
                                          "Visit www.example.com/?ref=-8-AffiliateID-8- today.\n"
                                          "\\end{document}\n");
    ASSERT_FALSE(book.empty()) << "pdflatex made no PDF";
    CPdfDocument document;
    document.Load(book);
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, AllPairs()));
    std::set<std::pair<std::wstring, std::string>> found;
    for (const auto& result : results) {
        const char* place = dynamic_cast<const CAnnotatedHyperlink*>(result.get())   ? "link"
                            : dynamic_cast<const CPlainTextHyperlink*>(result.get()) ? "url"
                                                                                     : "text";
        found.emplace(result->text, place);
    }
    EXPECT_EQ(found, (std::set<std::pair<std::wstring, std::string>>{{L"Your Name", "text"},
                                                                     {L"AffiliateID", "text"},
                                                                     {L"AffiliateID", "link"},
                                                                     {L"AffiliateID", "url"}}));

    // Values in letters the subset fonts hold; their spaces become moves.
    const Rebranding report = RebrandAndCheck(
        book, dir.File("rebranded.pdf"), {{L"Your Name", L"Nora Yu"}, {L"AffiliateID", L"Detail"}}, InSubset);
    EXPECT_EQ(report.droppedCharacters, 0);
    const std::string text = PdfToText(report.output);
    EXPECT_NE(text.find("Official Profile of Nora Yu"), std::string::npos) << text;
    EXPECT_NE(text.find("office of Nora Yu."), std::string::npos) << text; // no gap left of the tag's space
    EXPECT_NE(text.find("www.example.com/?ref=Detail today"), std::string::npos) << text;
}
