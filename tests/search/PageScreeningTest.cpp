// Pages passed by without interpretation: only those whose shown codes
// cannot read a tag's delimiters (each of their characters as often as the
// two delimiters hold it), in whatever code and font the tag writes them.
// The rest are read and searched as before.

#include "pdf/content/PdfContentCache.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/PdfDocumentSearch.h"
#include "pdf/search/PdfSearchResult.h"
#include "support/EbookMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Seven pages, then their contents. /F1 Helvetica (WinAnsiEncoding);
// /F5 Helvetica whose Differences make "A" a hyphen and "B" an eight;
// /F6 Helvetica whose ToUnicode reads code 1 as U+2010 and 2 as U+FF18
// (look-alikes of "-" and "8") and 3 as "--"; /F3 a Type0 font (two-byte
// codes).
std::string ScreenedBook(const std::string& path)
{
    const std::vector<std::string> contents = {
        "BT /F1 12 Tf 72 700 Td (Plain prose - no tag on page 8) Tj ET",
        "BT /F5 12 Tf 72 700 Td (ABANameABA) Tj ET",
        "BT /F6 12 Tf 72 700 Td (\\001\\002\\001Site\\001\\002\\001) Tj ET",
        "BT /F1 12 Tf 72 700 Td [(-8) -20 (-Na)] TJ /F5 12 Tf (meAB) Tj (A) Tj ET",
        "BT /F1 12 Tf 72 700 Td (Pages 8-9 and 18-19 - a-b) Tj ET",
        "BT /F3 12 Tf 72 700 Td <00010002> Tj ET",
        "BT /F6 12 Tf 72 700 Td ({\\003Web\\003}) Tj ET",
    };
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "3 beginbfchar <01> <2010> <02> <FF18> <03> <002D002D> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::string cidCmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                "2 beginbfchar <0001> <0041> <0002> <0042> endbfchar\n"
                                "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const size_t pages = contents.size();
    const auto ref = [pages](size_t font) { return std::to_string(3 + 2 * pages + font) + " 0 R"; };
    const std::string resources = "/Resources << /Font << /F1 " + ref(0) + " /F5 " + ref(1) + " /F6 " + ref(2) +
                                  " /F3 " + ref(4) + " >> >>";
    std::string kids;
    for (size_t i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                                           " >>"};
    for (size_t i = 0; i < pages; ++i)
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                         std::to_string(3 + pages + i) + " 0 R " + resources + " >>");
    for (const std::string& content : contents)
        bodies.push_back(StreamBody(content));
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
                     "[65 /hyphen /eight] >> >>");
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " + ref(3) + " >>");
    bodies.push_back(StreamBody(cmap));
    bodies.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H "
                     "/DescendantFonts [" +
                     ref(5) + "] /ToUnicode " + ref(7) + " >>");
    bodies.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry "
                     "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                     ref(6) + " /DW 500 >>");
    bodies.push_back("<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931] "
                     "/ItalicAngle 0 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 >>");
    bodies.push_back(StreamBody(cidCmap));
    return WriteObjectsPdf(path, bodies);
}

CPdfSearchRequest Pair(std::string open, std::string close)
{
    CPdfSearchRequest request;
    request.openBracket = std::move(open);
    request.closeBracket = std::move(close);
    return request;
}

} // namespace

TEST(PageScreeningTest, TagsInAnyCodeAreFoundAndOnlyPagesWithoutThemArePassedBy)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(ScreenedBook(dir.File("screened.pdf")));
    ASSERT_TRUE(document.IsLoaded());
    CPdfSearchResults results;
    ASSERT_TRUE(CPdfDocumentSearch(document).Search(results, {Pair("-8-", "-8-"), Pair("{--", "--}")}));

    // Delimiters drawn by a remapped code, by look-alike characters, across
    // strings and fonts, and by one code that reads as two characters are
    // all found.
    std::vector<std::tuple<int, std::wstring, int>> found;
    for (const auto& result : results)
        found.emplace_back(result->page, result->text, result->locations.front());
    const std::vector<std::tuple<int, std::wstring, int>> expected = {
        {2, L"Name", 0}, {3, L"Site", 0}, {4, L"Name", 0}, {7, L"Web", 0}};
    EXPECT_EQ(found, expected);

    // Page 1 reads one "-" and one "8": too few for a tag's two delimiters,
    // passed by. Page 5 reads enough of them (four and two), page 6 shows
    // two-byte codes the screen cannot tell: both are interpreted.
    const CPdfContentCache& cache = CPdfPageContents::Of(document).GetContentCache();
    const std::vector<std::tuple<int, bool, bool>> states = {
        {1, true, false}, {2, false, true}, {5, false, true}, {6, false, true}};
    for (const auto& [page, screened, interpreted] : states) {
        const CPdfContentCache::PageRecord* record = cache.FindRecord(page);
        ASSERT_NE(record, nullptr) << page;
        EXPECT_EQ(record->interpreted, interpreted) << page;
        EXPECT_EQ(record->hasContent, true) << page;
        if (!interpreted) {
            EXPECT_EQ(record->screened, screened) << page;
        }
    }
}
