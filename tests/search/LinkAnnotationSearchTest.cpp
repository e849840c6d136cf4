// Tags in link targets: found with their annotation and position, replaced
// in place, and every malformed annotation skipped or reported.

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"
#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const char* const kContent = "BT /F1 12 Tf 72 700 Td (Links below) Tj ET";

// Object 6 holds two tags, 7 one at position 0 in a short rectangle, 8 a
// target that is not a string, 9 a text annotation, 10 the same tag twice,
// 11 an action through a reference (12); the array also holds a direct
// dictionary and a number.
std::string LinkedFile(const std::string& path)
{
    return WriteLinkedPage(path, kContent,
                           "[6 0 R 7 0 R 8 0 R << /Subtype /Link /Rect [0 0 1 1] /A << /URI (-8-direct-8-) "
                           ">> >> 5 9 0 R 10 0 R 11 0 R]",
                           {
                               LinkAnnotation("[72.9 690.5 200 712]", "(a-8-one-8-b-8-two-8-)"),
                               LinkAnnotation("[10.7 (x)]", "(-8-x-8-)"),
                               "<< /Subtype /Link /Rect [0 0 1 1] /A << /URI 42 >> >>",
                               "<< /Subtype /Text /Rect [0 0 1 1] /A << /URI (-8-text-8-) >> >>",
                               LinkAnnotation("[99999999999.5 -99999999999 1 1]", "(-8-t-8-/-8-t-8-)"),
                               "<< /Subtype /Link /Rect [5 6 7 8] /A 12 0 R >>",
                               "<< /S /URI /URI (http://x/?q={--ref--}) >>",
                           });
}

CPdfSearchRequest Pair(std::string open, std::string close)
{
    CPdfSearchRequest request;
    request.openBracket = std::move(open);
    request.closeBracket = std::move(close);
    return request;
}

std::string Describe(const CPdfSearchResult& result)
{
    std::string text(result.text.begin(), result.text.end());
    for (const int location : result.locations)
        text += "|" + std::to_string(location);
    return text + "@" + std::to_string(static_cast<long long>(result.x)) + "," +
           std::to_string(static_cast<long long>(result.y));
}

std::vector<std::string> Describe(const CPdfSearchResults& results)
{
    std::vector<std::string> out;
    for (const auto& result : results)
        out.push_back(Describe(*result));
    return out;
}

void ExpectError(const std::function<void()>& action, const std::string& context, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetContext(), context);
        EXPECT_EQ(e.GetMessage(), message);
    }
}

} // namespace

TEST(LinkAnnotationSearchTest, FindsTagsWithAnnotationAndPosition)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(LinkedFile(dir.File("links.pdf")));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).SearchAnnotatedHyperlinks(
        results, {Pair("-8-", "-8-"), Pair("{--", "--}")}));
    // Rectangle values are truncated; missing, non-number and huge ones
    // are read as 0 or clamped instead of overflowing.
    EXPECT_EQ(Describe(results),
              (std::vector<std::string>{"one|6|1@72,690", "two|6|11@72,690", "x|7@10,0",
                                        "t|10@2147483647,-2147483648", "t|10|8@2147483647,-2147483648",
                                        "ref|11|12@5,6"}));
    for (const auto& result : results) {
        EXPECT_NE(dynamic_cast<CAnnotatedHyperlink*>(result.get()), nullptr);
        EXPECT_EQ(result->scope, ScopeHyperlinks);
        EXPECT_EQ(result->page, 1);
        EXPECT_EQ(static_cast<CAnnotatedHyperlink&>(*result).annotationObjects,
                  std::vector<int>{result->locations[0]});
    }
    EXPECT_EQ(results[0]->openBracket, L"-8-");
    EXPECT_EQ(results.back()->closeBracket, L"--}");

    // Empty delimiters: every target whole.
    CPdfSearchResults whole;
    ASSERT_TRUE(CPdfDocumentSearch(document).SearchAnnotatedHyperlinks(whole, {Pair("", "")}));
    EXPECT_EQ(Describe(whole), (std::vector<std::string>{"a-8-one-8-b-8-two-8-|6@72,690", "-8-x-8-|7@10,0",
                                                         "-8-t-8-/-8-t-8-|10@2147483647,-2147483648",
                                                         "http://x/?q={--ref--}|11@5,6"}));
}

TEST(LinkAnnotationSearchTest, RequestAndAnnotationErrors)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(LinkedFile(dir.File("links.pdf")));
    const std::string context = "CPdfDocument::SearchAnnotatedHyperlinks()";
    CPdfSearchResults results;
    ExpectError([&] { CPdfDocumentSearch(document).SearchAnnotatedHyperlinks(results, {Pair("-8-", "")}); },
                context, "Invalid hyperlink search request - one of brackets is missing");
    ExpectError([&] { CPdfDocumentSearch(document).SearchAnnotatedHyperlinks(results, {Pair("", "-8-")}); },
                context, "Invalid hyperlink search request - one of brackets is missing");
    CPdfSearchRequest beyond = Pair("-8-", "-8-");
    beyond.page = 2;
    ExpectError([&] { CPdfDocumentSearch(document).SearchAnnotatedHyperlinks(results, {beyond}); }, context,
                "Invalid hyperlink search request - invalid page number");
    // Requests for page text only are skipped, whatever they hold.
    CPdfSearchRequest textOnly = Pair("-8-", "");
    textOnly.scope = ScopeTextStreams;
    CPdfSearchRequest unknown = Pair("-8-", "-8-");
    unknown.scope = static_cast<SearchScope>(7);
    results.clear();
    EXPECT_TRUE(CPdfDocumentSearch(document).SearchAnnotatedHyperlinks(results, {textOnly, unknown}));
    EXPECT_TRUE(results.empty());

    CPdfDocument noRect;
    noRect.Load(WriteLinkedPage(dir.File("norect.pdf"), kContent, "[6 0 R]",
                                {"<< /Subtype /Link /A << /URI (-8-a-8-) >> >>"}));
    ExpectError([&] { CPdfDocumentSearch(noRect).SearchAnnotatedHyperlinks(results, {Pair("-8-", "-8-")}); },
                context, "Rect entry is missing");

    // A missing subtype already stops the load, where targets are decoded.
    CPdfDocument noSubtype;
    ExpectError(
        [&] {
            noSubtype.Load(WriteLinkedPage(dir.File("nosub.pdf"), kContent, "[6 0 R]",
                                           {"<< /Rect [0 0 1 1] /A << /URI (-8-a-8-) >> >>"}));
        },
        "CPdfDocument::DecodeUrlTargets()", "Annotation subtype is missing");
}

TEST(LinkAnnotationSearchTest, PageWithoutContentIsNotSearched)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(
        WriteLinkedPage(dir.File("empty.pdf"), "", "[6 0 R]", {LinkAnnotation("[0 0 1 1]", "(-8-a-8-)")}));
    CPdfSearchResults results;
    EXPECT_TRUE(CPdfDocumentSearch(document).SearchAnnotatedHyperlinks(results, {Pair("-8-", "-8-")}));
    EXPECT_TRUE(results.empty());
}

TEST(LinkAnnotationReplaceTest, ValuesGoIntoTheTargetsAndTheSavedFile)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(LinkedFile(dir.File("links.pdf")));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-"), Pair("{--", "--}")}));
    ASSERT_EQ(results.size(), 6u);
    std::vector<CPdfReplacementRequest> requests;
    const std::vector<std::wstring> values = {
        L"1",
        L"\x03A9mega", // no Windows-1252 byte for Omega: the tag is removed
        L"X",
        L"Caf\xE9", // Windows-1252 byte E9
        L"unused",  // the first request for this target already replaced both tags
        L"R&D",
    };
    for (size_t i = 0; i < results.size(); ++i) {
        requests.emplace_back(*results[i]);
        requests.back().replacement = values[i];
    }
    CPdfDocumentSearch(document).Replace(requests);
    document.CompressStreams();
    const std::string out = dir.File("out.pdf");
    document.Save(out);

    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(out) + " >/dev/null 2>&1").exitCode, 0);
    // qpdf renumbers objects in its QDF form: compare as sets.
    std::vector<std::string> targets = QpdfLinkTargets(out);
    std::sort(targets.begin(), targets.end());
    std::vector<std::string> expected = {
        "a1b", "X", "-8-direct-8-", "-8-text-8-", "Caf\xE9/Caf\xE9", "http://x/?q=R&D"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(targets, expected);
}

// A space in a tag name written as a tab or no-break space (here through
// percent-encoding) reads as a space: the tag in the text and in the link
// target is one name, and both are replaced.
TEST(LinkAnnotationReplaceTest, WhiteSpaceInATagNameReadsAsASpace)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(WriteLinkedPage(
        dir.File("w.pdf"), "BT /F1 12 Tf 72 700 Td (-8-Your Name-8-) Tj ET", "[6 0 R]",
        {LinkAnnotation("[72 690 200 712]", "(http://x/?n=-8-Your%09Name-8-&m=-8-Your%A0Name-8-)")}));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    std::vector<CPdfReplacementRequest> requests;
    for (const auto& result : results) {
        EXPECT_EQ(result->text, L"Your Name");
        requests.emplace_back(*result);
        requests.back().replacement = L"Ada";
    }
    ASSERT_EQ(requests.size(), 3u);
    CPdfDocumentSearch(document).Replace(requests);
    document.CompressStreams();
    const std::string out = dir.File("out.pdf");
    document.Save(out);
    EXPECT_EQ(QpdfLinkTargets(out), std::vector<std::string>{"http://x/?n=Ada&m=Ada"});
    EXPECT_EQ(WordsOf(PdfToText(out)), std::vector<std::wstring>{L"Ada"});
}
