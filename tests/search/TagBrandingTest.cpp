#include "pdf/search/TagBranding.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocumentCallback.h"
#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One page with a tag of each delimiter pair in its text and one in its
// link target.
std::string WriteTaggedPage(const std::string& path)
{
    return WriteLinkedPage(path, "BT /F1 12 Tf 72 700 Td (-8-Your Name-8- {--Site--} 8-Code-8) Tj ET",
                           "[6 0 R]",
                           {LinkAnnotation("[72 690 300 712]", "(https://shop.example/?id={--Site--})")});
}

} // namespace

TEST(TagBranding, SearchesEveryPairAndBrandsTheTagsTheMapNames)
{
    ScopedTempDir dir;
    const std::string input = WriteTaggedPage(dir.File("in.pdf"));
    const std::string output = dir.File("out.pdf");

    CTagBranding branding;
    ASSERT_TRUE(branding.Load(input));
    ASSERT_TRUE(branding.Search());
    std::vector<std::wstring> unmatched;
    const auto requests =
        branding.MakeRequests({{L"Your Name", L"Ada Lovelace"}, {L"Site", L"ada.example"}}, &unmatched);
    ASSERT_TRUE(branding.Brand(requests, output));
    const size_t replaced = requests.size();
    // "-8-Your Name-8-" holds "8-Your Name-8" as well: the third pair finds
    // the tag a second time.
    EXPECT_EQ(replaced, 4u);
    EXPECT_EQ(unmatched, std::vector<std::wstring>{L"Code"});
    // One copy of each value and of each tag text, however many take it.
    EXPECT_TRUE(requests[0].replacement.SharesBlockWith(requests[2].replacement)) << requests[2].replacement;
    EXPECT_TRUE(requests[0].text.SharesBlockWith(requests[2].text)) << requests[2].text;
    // Brand began replacing: the results, which describe the text before it, are gone.
    EXPECT_TRUE(branding.GetResults().empty());

    const std::string text = PdfToText(output);
    EXPECT_NE(text.find("Ada Lovelace ada.example 8-Code-8"), std::string::npos) << text;
    EXPECT_EQ(QpdfLinkTargets(output), std::vector<std::string>{"https://shop.example/?id=ada.example"});
    CTagBranding again;
    ASSERT_TRUE(again.Load(output));
    ASSERT_TRUE(again.Search());
    EXPECT_EQ(again.GetResults().size(), 1u); // only the tag without a value is left
}

TEST(TagBranding, AnAddressOnOnePageLeavesTheSameTagOfAnotherPageToItsText)
{
    // Both tags stand at position 11 of their page's text; only the first
    // page's is in an address, whose result stands for its page-text result.
    ScopedTempDir dir;
    const std::string input =
        WriteHandMadePdf(dir.File("in.pdf"), {HandPage{{"BT /F1 12 Tf 72 700 Td (Go https://{--Site--}/a) Tj ET"}},
                                              HandPage{{"BT /F1 12 Tf 72 700 Td (Go at home {--Site--} now) Tj ET"}}});
    const std::string output = dir.File("out.pdf");
    CTagBranding branding;
    ASSERT_TRUE(branding.Load(input));
    ASSERT_TRUE(branding.Search());
    ASSERT_TRUE(branding.Brand(branding.MakeRequests({{L"Site", L"ada.example"}}), output));
    EXPECT_EQ(WordsOf(PdfToText(output, 1)), (std::vector<std::wstring>{L"Go", L"https://ada.example/a"}));
    EXPECT_EQ(WordsOf(PdfToText(output, 2)), (std::vector<std::wstring>{L"Go", L"at", L"home", L"ada.example", L"now"}));
}

TEST(TagBranding, RequestsFollowTheOrderGivenAndRefuseMissingResults)
{
    ScopedTempDir dir;
    CTagBranding branding;
    ASSERT_TRUE(branding.Load(WriteTaggedPage(dir.File("in.pdf"))));
    ASSERT_TRUE(branding.Search());
    ASSERT_EQ(branding.GetResults().size(), 5u);

    const std::wstring first = L"1";
    const std::wstring second = L"2";
    const auto requests = branding.MakeRequests({{2, &first}, {0, &second}});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, branding.GetResults()[2]->text);
    EXPECT_EQ(requests[0].replacement, first);
    EXPECT_EQ(requests[1].text, branding.GetResults()[0]->text);
    // Five results have the indexes 0 to 4, so 5 is the first one refused.
    EXPECT_THROW(branding.MakeRequests({{5, &first}}), std::logic_error);
}

// Cancelled once it has replaced: the document holds the replacements, and
// a Brand again saves it as it is.
TEST(TagBranding, ABrandAfterACancelledOneSavesTheReplacedDocument)
{
    ScopedTempDir dir;
    CTagBranding branding;
    ASSERT_TRUE(branding.Load(WriteTaggedPage(dir.File("in.pdf"))));
    ASSERT_TRUE(branding.Search());
    const std::map<std::wstring, std::wstring> values{{L"Your Name", L"Ada"}, {L"Site", L"ada.example"}};
    int asked = 0;
    EXPECT_FALSE(branding.Brand(branding.MakeRequests(values), dir.File("cancelled.pdf"),
                                [&asked] { return ++asked > 1; }));
    EXPECT_EQ(asked, 2); // after naming the producer, then after replacing
    EXPECT_TRUE(branding.GetResults().empty());
    EXPECT_TRUE(branding.MakeRequests(values).empty());
    const std::string output = dir.File("out.pdf");
    ASSERT_TRUE(branding.Brand(branding.MakeRequests(values), output));
    EXPECT_NE(PdfToText(output).find("Ada ada.example 8-Code-8"), std::string::npos) << PdfToText(output);
    EXPECT_EQ(QpdfLinkTargets(output), std::vector<std::string>{"https://shop.example/?id=ada.example"});
}

// Cancelled while it replaced: nothing changed, and the results went with
// the replacement. A search finds them again, and the brand after it gives
// the file an uncancelled brand gives.
TEST(TagBranding, ABrandCancelledWhileReplacingLeavesTheTextForANewSearch)
{
    struct CancelReplacing : IPdfDocumentCallback {
        bool cancel = true;
        bool OnProgress(const char* step, int) override
        {
            return !(cancel && std::string(step) == "Applying replacements in text streams");
        }
        bool OnPasswordNeeded(CPdfDocument*, std::string&) override { return false; }
    } callback;
    ScopedTempDir dir;
    const std::string input = WriteTaggedPage(dir.File("in.pdf"));
    const std::map<std::wstring, std::wstring> values{{L"Your Name", L"Ada"}, {L"Site", L"ada.example"}};

    CTagBranding branding(&callback);
    ASSERT_TRUE(branding.Load(input));
    ASSERT_TRUE(branding.Search());
    const size_t found = branding.GetResults().size();
    EXPECT_FALSE(branding.Brand(branding.MakeRequests(values), dir.File("cancelled.pdf")));
    EXPECT_TRUE(branding.SearchNeeded());
    EXPECT_THROW(branding.MakeRequests(values), std::logic_error); // never an empty brand
    callback.cancel = false;
    ASSERT_TRUE(branding.Search());
    EXPECT_FALSE(branding.SearchNeeded());
    EXPECT_EQ(branding.GetResults().size(), found);
    const std::string retried = dir.File("retried.pdf");
    ASSERT_TRUE(branding.Brand(branding.MakeRequests(values), retried));

    CTagBranding direct;
    ASSERT_TRUE(direct.Load(input));
    ASSERT_TRUE(direct.Search());
    const std::string once = dir.File("once.pdf");
    ASSERT_TRUE(direct.Brand(direct.MakeRequests(values), once));
    EXPECT_EQ(PdfToText(retried), PdfToText(once));
    EXPECT_NE(PdfToText(retried).find("Ada ada.example 8-Code-8"), std::string::npos) << PdfToText(retried);
    EXPECT_EQ(QpdfLinkTargets(retried), std::vector<std::string>{"https://shop.example/?id=ada.example"});
}

// A branded book is no bigger than qpdf's rewrite of it: the strings of the
// rewritten pages keep their form, the objects and their cross-reference
// stream are compressed. A Ghostscript book with tags in the text of every
// page (embedded subset fonts, so replacing re-encodes) and in a link.
TEST(TagBranding, ABrandedBookIsAboutAsBigAsQpdfsRewrite)
{
    ScopedTempDir dir;
    const std::string book =
        PdfFromPostScript(dir.Path(), "book",
                          "%!PS\n"
                          "/body /NimbusRoman-Regular findfont 10 scalefont def\n"
                          "/cover { 72 760 moveto (Ada Lovelace, https://example.com) show } def\n"
                          "1 1 60 { /page exch def body setfont page 1 eq { cover } if\n"
                          "  1 1 40 { /line exch def 72 740 line 14 mul sub moveto\n"
                          "    (Page ) show page 10 string cvs show (, line ) show\n"
                          "    line 10 string cvs show line 8 mod 0 eq\n"
                          "    { (: by -8-Your Name-8-, more at {--Website--}.) }\n"
                          "    { (: The quick brown fox \\(and friends\\) jumps over the lazy dog.) }\n"
                          "    ifelse show } for\n"
                          "  [ /Rect [72 40 300 54] /Action << /Subtype /URI /URI "
                          "({--Website--}/books) >> /Border [0 0 0] /Subtype /Link /ANN pdfmark\n"
                          "  showpage } for\n");
    ASSERT_FALSE(book.empty()) << "Ghostscript could not make the book";
    const std::string output = dir.File("branded.pdf");
    CTagBranding branding;
    ASSERT_TRUE(branding.Load(book));
    ASSERT_TRUE(branding.Search());
    const auto requests =
        branding.MakeRequests({{L"Your Name", L"Ada Lovelace"}, {L"Website", L"https://example.com"}});
    ASSERT_TRUE(branding.Brand(requests, output));

    const std::string rewrite = dir.File("qpdf.pdf");
    ASSERT_EQ(
        RunCommand("qpdf " + ShellQuote(book) + " --object-streams=generate " + ShellQuote(rewrite)).exitCode,
        0);
    const double ratio = static_cast<double>(ReadFileBytes(output).size()) /
                         static_cast<double>(ReadFileBytes(rewrite).size());
    std::printf("branded %zu bytes, qpdf's rewrite %zu: %.3fx\n", ReadFileBytes(output).size(),
                ReadFileBytes(rewrite).size(), ratio);
    EXPECT_LE(ratio, 1.05);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    const std::string text = PdfToText(output);
    EXPECT_EQ(text.find("-8-"), std::string::npos);
    EXPECT_NE(text.find("Page 60, line 40: by Ada Lovelace, more at https://example.com."),
              std::string::npos);
    EXPECT_NE(text.find("The quick brown fox (and friends) jumps"), std::string::npos);
}
