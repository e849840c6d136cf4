// The tag rule, character normalisation, code page conversion, request
// construction and validation, duplicate removal and the address test.

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfString.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/PlainTextUrls.h"
#include "pdf/search/TagFinder.h"
#include "pdf/search/WinAnsiText.h"
#include "support/EbookMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

// Positions are offsets of the opening delimiter, not of the tag's text. In "{--a--}{--b--}" each
// tag takes 3 + 1 + 3 = 7 characters, so the second is reported at 7, although its "b" stands at
// 10.
TEST(FindTagsTest, Table)
{
    // tags and positions run in parallel: entry i of one belongs to entry i of the other, and both
    // are empty when nothing is found.
    struct Case {
        std::wstring text, open, close;
        std::vector<std::wstring> tags;
        std::vector<int> positions;
    };
    // A closing delimiter is used up by its tag. In "-8-a-8-b-8-c-8-" the first tag spans 0 to 6,
    // the search goes on at 7, and the next opening is the one at 8. So "b" is plain text between
    // two tags, even where both delimiters are the same string. An empty tag counts as a tag, an
    // empty opening delimiter finds nothing, and a second opening inside a tag becomes part of its
    // text.
    const std::vector<Case> cases = {
        {L"{--a--}{--b--}", L"{--", L"--}", {L"a", L"b"}, {0, 7}},
        {L"{----}", L"{--", L"--}", {L""}, {0}},
        {L"-8-a-8-b-8-c-8-", L"-8-", L"-8-", {L"a", L"c"}, {0, 8}},
        // An unclosed opening delimiter: the search resumes right after it.
        {L"-8-a -8-b-8-", L"-8-", L"-8-", {L"a "}, {0}},
        {L"8-x-8", L"8-", L"-8", {L"x"}, {0}},
        {L"x {--a {--b--} y", L"{--", L"--}", {L"a {--b"}, {2}},
        {L"no tags here", L"-8-", L"-8-", {}, {}},
        {L"-8-open only", L"-8-", L"-8-", {}, {}},
        {L"{--a--}", L"", L"--}", {}, {}},
        {L"Mail -8-Email$support@example.com-8-.", L"-8-", L"-8-", {L"Email$support@example.com"}, {5}},
    };
    for (const Case& c : cases) {
        // New vectors for each case keep one case's tags out of the next one's comparison.
        std::vector<std::wstring> tags;
        std::vector<int> positions;
        FindTags(c.text, c.open, c.close, tags, positions);
        EXPECT_EQ(tags, c.tags) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(positions, c.positions) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(FindTagsTest, NormalisationMapsLookAlikesOnly)
{
    // Only some look-alikes are mapped. The non-breaking hyphen (0x2011), the en dash (0x2013) and
    // the fullwidth nine come back unchanged, so a tag written with them does not match "-8-".
    const std::vector<std::pair<wchar_t, wchar_t>> cases = {
        {0x2010, L'-'},   {0xFF0D, L'-'},   {0xFF18, L'8'},   {0xFF5B, L'{'}, {0xFF5D, L'}'},
        {0x2011, 0x2011}, {0x2013, 0x2013}, {0xFF19, 0xFF19}, {L'a', L'a'},   {0, 0},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizeTagChar(in), out) << static_cast<int>(in);
    std::vector<std::wstring> tags;
    std::vector<int> positions;
    // The literal is split because a hex escape takes every hex digit after it: unsplit, \xFF0D
    // and the "8" would be read as one number, FF0D8. Normalised, the text is "-8-Name-8-".
    // FindTags is given the text already normalised here.
    FindTags(NormalizeTagText(L"\xFF0D\xFF18\x2010Name\xFF0D"
                              L"8-"),
             L"-8-", L"-8-", tags, positions);
    EXPECT_EQ(tags, std::vector<std::wstring>{L"Name"});
}

TEST(WinAnsiTextTest, BytesRoundTripAndUnmappableTextFails)
{
    // All 256 byte values must survive the trip, the zero byte and those to which the code page
    // assigns no character included.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::wstring wide = WideFromWinAnsi(all);
    // 0x80 tells this code page from Latin-1, where a byte's value is also its character's; 0xE9
    // is the same in both.
    EXPECT_EQ(wide[0x80], L'\x20AC');
    EXPECT_EQ(wide[0xE9], L'\xE9');
    std::string back;
    ASSERT_TRUE(WinAnsiFromWide(wide, back));
    EXPECT_EQ(back, all);

    // back still holds the 256 bytes from above, so this also shows that the result replaces the
    // old content and is not appended to it.
    ASSERT_TRUE(WinAnsiFromWide(L"Caf\xE9 \x20AC", back));
    EXPECT_EQ(back, "Caf\xE9 \x80");
    // Omega has no byte in the code page. The failed call leaves back empty: neither the earlier
    // "Caf" text nor the convertible start "Name " remains.
    EXPECT_FALSE(WinAnsiFromWide(L"Name \x03A9", back));
    EXPECT_EQ(back, "");
}

TEST(PdfStringReplaceAllTest, Table)
{
    struct Case {
        std::string bytes, pattern, replacement, expected;
    };
    // The scan runs from left to right and goes on after each replaced stretch. In "abab" the
    // match at 0 uses three characters, leaving "b", hence "Xb". An empty pattern changes nothing,
    // while an empty replacement deletes the match.
    const std::vector<Case> cases = {
        {"a-8-x-8-b-8-x-8-", "-8-x-8-", "VAL", "aVALbVAL"},
        {"aaa", "a", "aa", "aaaaaa"}, // inserted text is not searched again
        {"abab", "aba", "X", "Xb"},   // an occurrence inside a replaced stretch is not found
        {"short", "longer pattern", "X", "short"},
        {"same", "same", "same", "same"},
        {"keep", "", "X", "keep"},
        {"x-8-T-8-y", "-8-T-8-", "", "xy"},
    };
    for (const Case& c : cases) {
        CPdfString string(c.bytes.data(), static_cast<int>(c.bytes.size()));
        string.ReplaceAll(c.pattern, c.replacement);
        EXPECT_EQ(std::string(string.GetData(), static_cast<size_t>(string.GetLength())), c.expected)
            << c.bytes;
    }
    // A string in hex-digit form is replaced in its bytes.
    CPdfString hex;
    // Fourteen digits are the seven bytes 2D 38 2D 41 2D 38 2D, that is "-8-A-8-". The pattern is
    // matched against these bytes, not the digits, and the string is in byte form afterwards.
    hex.SetHexDigits("2D382D412D382D", 14);
    hex.ReplaceAll("-8-A-8-", "B");
    EXPECT_TRUE(hex.IsBytes());
    EXPECT_EQ(std::string(hex.GetData(), static_cast<size_t>(hex.GetLength())), "B");
}

TEST(ReplacementRequestTest, BuiltFromEachKindOfResult)
{
    CPdfSearchResult text;
    text.text = L"Name";
    text.scope = ScopeTextStreams;
    text.locations = {12};
    text.page = 3;
    text.openBracket = L"-8-";
    text.closeBracket = L"-8-";
    text.x = 1.5;
    text.y = 2.5;
    text.fontResourceName = "F1";
    text.fontName = "Helvetica";
    text.fontCoversBasicSet = false;
    const CPdfReplacementRequest fromText(text);
    EXPECT_EQ(fromText.text, L"Name");
    EXPECT_EQ(fromText.scope, ScopeTextStreams);
    EXPECT_EQ(fromText.locations, std::vector<int>{12});
    EXPECT_EQ(fromText.page, 3);
    EXPECT_EQ(fromText.openBracket, L"-8-");
    EXPECT_FALSE(fromText.fontCoversBasicSet);
    EXPECT_FALSE(fromText.isAnnotatedLink);
    EXPECT_FALSE(fromText.isPlainTextLink);
    // The caller has to fill in the replacement: CheckeReplacementRequest refuses a request that
    // still has an empty one.
    EXPECT_TRUE(fromText.replacement.empty());

    CAnnotatedHyperlink link;
    link.scope = ScopeHyperlinks;
    link.annotationObjects = {7};
    // The cast leaves the constructor a plain base reference, which is also what a caller gets
    // from a CPdfSearchResults list. The kind of link must therefore be recognised from the object
    // itself, not from its static type.
    const CPdfReplacementRequest fromLink(static_cast<const CPdfSearchResult&>(link));
    EXPECT_TRUE(fromLink.isAnnotatedLink);
    EXPECT_FALSE(fromLink.isPlainTextLink);
    EXPECT_EQ(fromLink.annotationObjects, std::vector<int>{7});

    CPlainTextHyperlink plain;
    const CPdfReplacementRequest fromPlain(static_cast<const CPdfSearchResult&>(plain));
    EXPECT_TRUE(fromPlain.isPlainTextLink);
    EXPECT_FALSE(fromPlain.isAnnotatedLink);
}

namespace {

CPdfReplacementRequest Request(SearchScope scope, int page, std::vector<int> locations, std::wstring text,
                               std::wstring replacement)
{
    CPdfReplacementRequest request;
    request.scope = scope;
    request.page = page;
    request.locations = std::move(locations);
    request.text = std::move(text);
    request.replacement = std::move(replacement);
    return request;
}

// Shared by two suites through the aliases below, which give each its own name in the test report.
// Every test gets a new directory and document. dir is declared before document so that the
// document is destroyed first.
class LoadedDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        document.Load(WriteLinkedPage(dir.File("p.pdf"), "BT /F1 12 Tf 72 700 Td (-8-A-8-) Tj ET", "", {}));
    }
    ScopedTempDir dir;
    CPdfDocument document;
};

} // namespace

using CheckeReplacementRequestTest = LoadedDocument;

TEST_F(CheckeReplacementRequestTest, Table)
{
    // The scope message also answers for the page number: pages 0 and -1 are refused with it, as
    // is ScopeAll.
    const std::string kScope = "Invalid request - scope is undefined";
    const std::string kText = "Invalid request - original or replacement string is undefined";
    const std::string kDuplicate = "Invalid request - duplicate IDs";
    struct Case {
        std::vector<CPdfReplacementRequest> requests;
        std::string error; // "" when valid
    };
    // Two requests are duplicates when scope, page and the whole location list agree. A different
    // replacement ("B" against "C") does not tell them apart, but {6} and {6, 0} are different
    // lists, although they share their first entry.
    const std::vector<Case> cases = {
        {{Request(ScopeTextStreams, 1, {0}, L"A", L"B"), Request(ScopeHyperlinks, 1, {6, 3}, L"A", L"B")},
         ""},
        {{Request(ScopeAll, 1, {0}, L"A", L"B")}, kScope},
        {{Request(ScopeTextStreams, 0, {0}, L"A", L"B")}, kScope},
        {{Request(ScopeTextStreams, -1, {0}, L"A", L"B")}, kScope},
        {{Request(ScopeTextStreams, 1, {0}, L"", L"B")}, kText},
        {{Request(ScopeTextStreams, 1, {0}, L"A", L"")}, kText},
        {{Request(ScopeTextStreams, 1, {0}, L"A", L"B"), Request(ScopeTextStreams, 1, {0}, L"A", L"C")},
         kDuplicate},
        // Same locations on another page or in another scope are different occurrences.
        {{Request(ScopeTextStreams, 1, {0}, L"A", L"B"), Request(ScopeTextStreams, 2, {0}, L"A", L"B"),
          Request(ScopeHyperlinks, 1, {0}, L"A", L"B")},
         ""},
        {{Request(ScopeHyperlinks, 1, {6}, L"A", L"B"), Request(ScopeHyperlinks, 1, {6, 0}, L"A", L"B")}, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<CPdfReplacementRequest> validated;
        if (cases[i].error.empty()) {
            // There is no try block here: an exception for a valid case escapes and fails the
            // test.
            CPdfDocumentSearch(document).CheckeReplacementRequest(cases[i].requests, validated);
            EXPECT_EQ(validated.size(), cases[i].requests.size()) << i;
            continue;
        }
        try {
            CPdfDocumentSearch(document).CheckeReplacementRequest(cases[i].requests, validated);
            // Reached only when the call returns without throwing. The failure is recorded and the
            // loop goes on with the remaining cases.
            ADD_FAILURE() << "case " << i << " passed";
        } catch (const PdfExcpt& e) {
            EXPECT_EQ(e.GetContext(), "CPdfDocument::CheckeReplacementRequest") << i;
            EXPECT_EQ(e.GetMessage(), cases[i].error) << i;
        }
    }
}

using RemoveDuplicateResultsTest = LoadedDocument;

TEST_F(RemoveDuplicateResultsTest, PageTextRepeatedByAnAddressGoes)
{
    // The auto parameter accepts a unique_ptr to any of the result classes, and the return type
    // turns it into the base pointer that the list holds.
    auto make = [](auto result, SearchScope scope, std::wstring text, std::vector<int> locations) {
        result->scope = scope;
        result->text = std::move(text);
        result->locations = std::move(locations);
        return std::unique_ptr<CPdfSearchResult>(std::move(result));
    };
    CPdfSearchResults results;
    results.push_back(make(std::make_unique<CPdfSearchResult>(), ScopeTextStreams, L"a", {5})); // goes
    results.push_back(make(std::make_unique<CPdfSearchResult>(), ScopeTextStreams, L"a", {5})); // goes
    results.push_back(make(std::make_unique<CPdfSearchResult>(), ScopeTextStreams, L"a", {6})); // other place
    results.push_back(make(std::make_unique<CPdfSearchResult>(), ScopeTextStreams, L"b", {5})); // other text
    results.push_back(make(std::make_unique<CPlainTextHyperlink>(), ScopeHyperlinks, L"a", {5})); // stays
    results.push_back(make(std::make_unique<CAnnotatedHyperlink>(), ScopeHyperlinks, L"a", {5})); // stays
    // An empty location list never counts as the same place, so this result stays although the
    // address result after it has the same text.
    results.push_back(make(std::make_unique<CPdfSearchResult>(), ScopeTextStreams, L"c", {})); // no location
    results.push_back(make(std::make_unique<CPlainTextHyperlink>(), ScopeHyperlinks, L"c", {})); // stays
    CPdfDocumentSearch(document).RemoveDuplicateResults(results);
    std::vector<std::wstring> left;
    for (const auto& result : results)
        left.push_back(result->text + L"@" +
                       (result->locations.empty() ? L"-" : std::to_wstring(result->locations[0])));
    // The labels do not show the kind of result, but the order does: both "a@5" entries come after
    // "a@6" and "b@5", so they are the two address results. These do not remove each other either.
    EXPECT_EQ(left, (std::vector<std::wstring>{L"a@6", L"b@5", L"a@5", L"a@5", L"c@-", L"c@-"}));

    // Without address results, two page-text results of one tag both stay.
    CPdfSearchResults same;
    same.push_back(make(std::make_unique<CPdfSearchResult>(), ScopeTextStreams, L"a", {5}));
    same.push_back(make(std::make_unique<CPdfSearchResult>(), ScopeTextStreams, L"a", {5}));
    CPdfDocumentSearch(document).RemoveDuplicateResults(same);
    EXPECT_EQ(same.size(), 2u);
}

TEST(IsMailtoAddressTest, Table)
{
    // "mailto:" may stand anywhere in the word, and the part after the @ needs no dot. The "-8-"
    // delimiters are made of characters an address may contain, so a tag written with them passes,
    // while the braces of "{--" do not.
    const std::vector<std::pair<std::wstring, bool>> cases = {
        {L"mailto:me@example.com", true},    {L"see:mailto:a@b", true},
        {L"mailto:me.example.com", false}, // no @
        {L"me@example.com", false},        // no mailto:
        {L"mailto:me@exa_mple.com", false},  {L"mailto:m\xE9@example.com", false},
        {L"mailto:-8-Email-8-@x.com", true}, {L"mailto:{--Email--}@x.com", false},
    };
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(IsMailtoAddress(word), expected) << std::string(word.begin(), word.end());
}
