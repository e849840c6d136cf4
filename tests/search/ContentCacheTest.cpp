// Books larger than the page content cache: pages dropped from the cache
// read the same again, search results keep their order, replacements reach
// every page, untouched pages keep their content and a cancelled
// replacement changes nothing. Checked with qpdf and pdftotext.

#include "pdf/content/PdfContentCache.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchResult.h"
#include "support/ObjectFixtures.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kBookPages = static_cast<int>(CPdfContentCache::kUnchangedCount) + 16;

// Each page starts with a space where the page before ended with a run of
// as many spaces as its number, so its first string continues that run:
// where a page's text starts depends on the page read before it.
std::vector<HandPage> Book(int pages)
{
    std::vector<HandPage> book;
    for (int p = 1; p <= pages; ++p) {
        const std::string n = std::to_string(p);
        book.push_back(HandPage{{"BT /F1 12 Tf 72 650 Td ( ) Tj ET "
                                 "BT /F1 12 Tf 72 700 Td (Page " +
                                 n +
                                 " by -8-Name-8-) Tj ET "
                                 "BT /F2 12 Tf 72 680 Td (see {--Site--} " +
                                 n +
                                 ") Tj ET "
                                 "BT /F1 12 Tf 72 650 Td (" +
                                 std::string(static_cast<size_t>(p), ' ') + ") Tj ET"}});
    }
    return book;
}

CPdfSearchRequest Pair(std::string open, std::string close)
{
    CPdfSearchRequest request;
    request.openBracket = std::move(open);
    request.closeBracket = std::move(close);
    return request;
}

class Progress : public IPdfDocumentCallback {
public:
    bool OnProgress(const char* step, int percent) override
    {
        const bool replacing = std::string(step) == kReplaceStep;
        if (replacing)
            replacePercents.push_back(percent);
        return !(replacing && percent == cancelAt);
    }
    bool OnPasswordNeeded(CPdfDocument*, std::string&) override { return false; }

    static constexpr const char* kReplaceStep = "Applying replacements in text streams";
    std::vector<int> replacePercents;
    int cancelAt = -1;
};

std::vector<CPdfReplacementRequest> Branded(const CPdfSearchResults& results)
{
    std::vector<CPdfReplacementRequest> requests;
    for (const auto& result : results) {
        requests.emplace_back(*result);
        requests.back().replacement = result->text == L"Name" ? L"Ada" : L"web";
    }
    return requests;
}

} // namespace

TEST(ContentCacheTest, APageDroppedFromTheCacheReadsTheSameAgain)
{
    ScopedTempDir dir;
    CPdfContentStream::ResetRunTracking();
    CPdfDocument document;
    document.Load(WriteHandMadePdf(dir.File("book.pdf"), Book(kBookPages)));
    std::vector<double> firstX;
    for (int p = 1; p <= kBookPages; ++p) {
        CPdfContentStream* stream = CPdfPageContents::Of(document).GetPageContentStream(p);
        ASSERT_NE(stream, nullptr);
        firstX.push_back(stream->GetTextItems().front().x);
    }
    EXPECT_LE(CPdfPageContents::Of(document).GetContentCache().GetCount(), kBookPages - 15);
    // The runs really carry over: page 2 starts where page 1's run ended.
    EXPECT_GT(firstX[1], firstX[0]);

    // Page 3 left the cache; read again after the last page, it must still
    // start where its run started the first time.
    CPdfContentStream* again = CPdfPageContents::Of(document).GetPageContentStream(3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTextItems().front().x, firstX[2]);

    // A page read again must also leave the run state as it found it: the
    // pages read for the first time after it continue from the page read
    // before it, as if nothing had left the cache.
    CPdfContentStream::ResetRunTracking();
    CPdfDocument fresh;
    fresh.Load(WriteHandMadePdf(dir.File("book2.pdf"), Book(kBookPages)));
    for (int p = 1; p < kBookPages; ++p)
        ASSERT_NE(CPdfPageContents::Of(fresh).GetPageContentStream(p), nullptr);
    ASSERT_NE(CPdfPageContents::Of(fresh).GetPageContentStream(2), nullptr); // dropped, read again
    EXPECT_EQ(CPdfPageContents::Of(fresh).GetPageContentStream(kBookPages)->GetTextItems().front().x,
              firstX.back());

    // Pages that name the same font objects share one set of fonts.
    EXPECT_EQ(CPdfPageContents::Of(fresh).GetPageContentStream(1)->GetFontResources(),
              CPdfPageContents::Of(fresh).GetPageContentStream(kBookPages)->GetFontResources());
}

TEST(ContentCacheTest, ABookLargerThanTheCacheIsSearchedAndBrandedWhole)
{
    ScopedTempDir dir;
    Progress progress;
    CPdfDocument document(&progress);
    const std::string in = WriteHandMadePdf(dir.File("book.pdf"), Book(kBookPages));
    document.Load(in);
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-"), Pair("{--", "--}")}));

    // Request by request, each in page order, as if every request had walked
    // the whole book before the next.
    ASSERT_EQ(results.size(), static_cast<size_t>(2 * kBookPages));
    for (int i = 0; i < 2 * kBookPages; ++i) {
        const CPdfSearchResult& result = *results[static_cast<size_t>(i)];
        EXPECT_EQ(result.text, i < kBookPages ? L"Name" : L"Site") << i;
        EXPECT_EQ(result.page, i % kBookPages + 1) << i;
    }

    CPdfDocumentSearch(document).Replace(Branded(results));
    EXPECT_EQ(CPdfPageContents::Of(document).GetContentCache().GetCount(), 0);
    EXPECT_TRUE(std::is_sorted(progress.replacePercents.begin(), progress.replacePercents.end()));
    ASSERT_FALSE(progress.replacePercents.empty());
    EXPECT_EQ(progress.replacePercents.back(), 66);

    const std::string out = dir.File("out.pdf");
    document.Save(out);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(out) + " >/dev/null").exitCode, 0);
    for (const int page : {1, kBookPages / 2, kBookPages}) {
        const std::string n = std::to_string(page);
        EXPECT_EQ(WordsOf(PdfToText(out, page)),
                  (std::vector<std::wstring>{L"Page", std::wstring(n.begin(), n.end()), L"by", L"Ada", L"see",
                                             L"web", std::wstring(n.begin(), n.end())}))
            << "page " << page;
    }
}

TEST(ContentCacheTest, OnlyPagesWithAReplacementAreRewritten)
{
    ScopedTempDir dir;
    const std::string untouched = "BT /F1 12 Tf 72 700 Td (No tag here) Tj ET";
    CPdfDocument document;
    document.Load(
        WriteHandMadePdf(dir.File("in.pdf"),
                         {HandPage{{"BT /F1 12 Tf 72 700 Td (-8-Name-8-) Tj ET"}}, HandPage{{untouched}}}));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    ASSERT_EQ(results.size(), 1u);
    CPdfDocumentSearch(document).Replace(Branded(results));
    const std::string out = dir.File("out.pdf");
    document.Save(out);

    CPdfDocument saved;
    saved.Load(out);
    EXPECT_EQ(DecodedPageContent(saved, 2), untouched);
    EXPECT_NE(DecodedPageContent(saved, 1).find("(Ada)Tj"), std::string::npos)
        << DecodedPageContent(saved, 1);
    EXPECT_EQ(WordsOf(PdfToText(out)), (std::vector<std::wstring>{L"Ada", L"No", L"tag", L"here"}));
}

TEST(ContentCacheTest, ACancelledReplacementLeavesEveryPageAsItWas)
{
    ScopedTempDir dir;
    Progress progress;
    CPdfDocument document(&progress);
    document.Load(WriteHandMadePdf(dir.File("in.pdf"), Book(3)));
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-")}));
    progress.cancelAt = 44; // the second of three pages: the first is done
    CPdfDocumentSearch(document).Replace(Branded(results));
    EXPECT_EQ(progress.replacePercents, (std::vector<int>{0, 22, 44}));
    EXPECT_EQ(CPdfPageContents::Of(document).GetContentCache().GetCount(), 0);

    const std::string out = dir.File("out.pdf");
    document.Save(out);
    const std::string text = PdfToText(out);
    EXPECT_EQ(text.find("Ada"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 by -8-Name-8"), std::string::npos) << text;

    // The tags are all still there to be branded.
    progress.cancelAt = -1;
    CPdfSearchResults again;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(again, {Pair("-8-", "-8-")}));
    EXPECT_EQ(again.size(), 3u);
}

TEST(ContentCacheTest, AnEditedPageOrFontIsReadAgainAndTheRestStays)
{
    ScopedTempDir dir;
    CPdfContentStream::ResetRunTracking();
    CPdfDocument document;
    document.Load(WriteHandMadePdf(dir.File("book.pdf"), Book(3)));
    CPdfPageContents& pages = CPdfPageContents::Of(document);
    CPdfContentStream* first = pages.GetPageContentStream(1);
    CPdfContentStream* second = pages.GetPageContentStream(2);
    ASSERT_TRUE(first && second);

    const std::string content = "BT /F1 12 Tf 72 700 Td (Edited page) Tj ET";
    document.ReplacePageContent(*document.GetPage(1), content.data(), static_cast<int>(content.size()),
                                false);
    EXPECT_EQ(pages.GetPageContentStream(1), first); // not told yet
    document.PageChanged(1);
    EXPECT_EQ(pages.GetContentCache().Find(1), nullptr);
    EXPECT_EQ(pages.GetContentCache().FindRecord(1), nullptr);
    EXPECT_EQ(pages.GetPageContentStream(1)->GetPageText(), L"Edited page");
    EXPECT_EQ(pages.GetPageContentStream(2), second);

    // Every page reads /F1 from the same font object: a change to it sends
    // them all to be read again.
    const auto* fonts = document.LookupDictionary(*document.GetResources(*document.GetPage(2)), "Font");
    ASSERT_NE(fonts, nullptr);
    const auto* f1 = dynamic_cast<const CPdfIndirectRef*>(fonts->Lookup("F1"));
    ASSERT_NE(f1, nullptr);
    document.FontChanged(f1->GetNumber());
    EXPECT_EQ(pages.GetContentCache().Find(2), nullptr);
    EXPECT_NE(pages.GetPageContentStream(2), nullptr);
}
