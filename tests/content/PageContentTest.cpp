// Reading and replacing a page's /Contents, and the document's cache of
// parsed page content, on hand-written PDFs checked with qpdf and pdftotext.

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfNumeric.h"
#include "support/ObjectFixtures.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> OperatorNames(const std::string& content)
{
    auto stream = CPdfContentStream::ParseFromBuf(content.data(), static_cast<int>(content.size()), 1);
    std::vector<std::string> names;
    for (int i = 0; i < stream->GetOperatorCount(); ++i)
        names.push_back(stream->GetOperator(i)->GetName());
    return names;
}

// Each line makes five operators: BT, Tf, Td, Tj and ET. The texts differ so that a test can tell
// which stream or file it reads.
const char* const kLine1 = "BT /F1 12 Tf 72 700 Td (Alpha Beta) Tj ET";
const char* const kLine2 = "BT /F2 12 Tf 72 680 Td (Gamma Delta) Tj ET";

} // namespace

TEST(PageContentTest, StreamsOfAContentsArrayStayApart)
{
    ScopedTempDir dir;
    // Without a separator the "Q" ending the first stream and the "q"
    // starting the second would read as the one unknown operator "Qq".
    const std::string file = WriteHandMadePdf(
        dir.File("array.pdf"), {{{std::string("q ") + kLine1 + " Q", std::string("q ") + kLine2 + " Q"}}});
    CPdfDocument document;
    document.Load(file);
    const std::string content = DecodedPageContent(document, 1);
    const std::vector<std::string> names = OperatorNames(content);
    // With q and Q around it, each stream has 7 operators, 14 in all. The seam therefore lies
    // between index 6, the "Q" of the first stream, and index 7, the "q" of the second.
    ASSERT_EQ(names.size(), 14u) << content;
    EXPECT_EQ(names[6], "Q");
    EXPECT_EQ(names[7], "q");

    // The size query and a buffer that is too small.
    CPdfDictionary* page = document.GetPage(1);
    int length = 0;
    // With a null buffer the call copies nothing and only sets `length` to the bytes needed.
    document.GetPageContent(*page, nullptr, length);
    EXPECT_EQ(length, static_cast<int>(content.size()));
    std::string small(static_cast<size_t>(length - 1), '\0');
    // The length argument also tells the size of the buffer on the way in, here one byte less than
    // needed. The call must refuse and not cut the content short.
    int smallLength = length - 1;
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.GetPageContent(*page, small.data(), smallLength); },
                               "Content extraction", "Insufficient buffer space"));
}

TEST(PageContentTest, ReplacedContentOfAnArrayPageRendersTheSamePage)
{
    ScopedTempDir dir;
    const std::string input = WriteHandMadePdf(
        dir.File("in.pdf"), {{{std::string("q ") + kLine1 + " Q", std::string("q ") + kLine2 + " Q"}}});
    const std::string output = dir.File("out.pdf");
    {
        CPdfDocument document;
        document.Load(input);
        // The content of both streams is joined, parsed and rendered, so what goes back into the
        // page is the text of the whole page and not of one stream.
        const std::string content = DecodedPageContent(document, 1);
        auto stream = CPdfContentStream::ParseFromBuf(content.data(), static_cast<int>(content.size()), 1);
        const std::string rendered = stream->RenderToString();
        CPdfDictionary* page = document.GetPage(1);
        document.ReplacePageContent(*page, rendered.data(), static_cast<int>(rendered.size()), false);
        // /Contents is now the reference to the first stream, holding everything.
        const IPdfObject* contents = page->Lookup("Contents");
        ASSERT_EQ(contents->GetType(), PdfObjectType::IndirectRef);
        // The number 11 depends on how WriteHandMadePdf numbers its objects, so a change there has
        // to be followed here.
        EXPECT_EQ(static_cast<const CPdfIndirectRef*>(contents)->GetNumber(), 11);
        // Read back from the page, the content must be the rendered bytes alone. Anything left
        // over from the second stream would show here and would draw its text twice.
        EXPECT_EQ(DecodedPageContent(document, 1), rendered);
        // Compressing before saving means that qpdf and pdftotext below have to decode what the
        // library compressed.
        document.CompressStreams();
        document.Save(output);
    }
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    EXPECT_EQ(PdfToText(output), PdfToText(input));
    // The comparison above would also hold if both texts were empty. This makes sure that text is
    // found, and that of the second stream, which was moved into the first.
    EXPECT_NE(PdfToText(output).find("Gamma Delta"), std::string::npos);
}

TEST(PageContentTest, ContentsThatAreNotStreamsFailWithTheirErrors)
{
    ScopedTempDir dir;
    const std::string file = WriteHandMadePdf(dir.File("f.pdf"), {{{kLine1}}});
    CPdfDocument document;
    document.Load(file);
    CPdfDictionary* page = document.GetPage(1);
    int length = 0;

    auto direct = std::make_unique<CPdfArray>();
    // An array element has to be a reference to a stream. This number is neither, so both reading
    // and replacing stop at the first check, each under its own context.
    direct->Attach(std::make_unique<CPdfNumeric>(5));
    page->Attach("Contents", std::move(direct));
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.GetPageContent(*page, nullptr, length); }, "Content extraction",
                               "Indirect reference expected"));
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.ReplacePageContent(*page, "q", 1, false); },
                               "Content replacement", "Indirect erference expected"));

    auto toFont = std::make_unique<CPdfArray>();
    toFont->Attach(std::make_unique<CPdfIndirectRef>(4, 0)); // a font dictionary, no stream
    page->Attach("Contents", std::move(toFont));
    // The reference itself is valid this time, so the failure comes one step later, when the
    // object it leads to turns out to be no stream.
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.GetPageContent(*page, nullptr, length); }, "Content extraction",
                               "Content stream is missing"));
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.ReplacePageContent(*page, "q", 1, false); },
                               "Content replacement", "Page content is missing"));

    page->Remove("Contents");
    // A page without /Contents is simply empty when read. Replacing fails all the same, since
    // there is no stream to put the new content in.
    document.GetPageContent(*page, nullptr, length);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.ReplacePageContent(*page, "q", 1, false); },
                               "Content replacement", "Page content is missing"));
}

TEST(PageContentTest, CacheHoldsOneStreamPerPageAndNoneForEmptyPages)
{
    ScopedTempDir dir;
    // The second page has a content stream, but one with no bytes.
    const std::string file = WriteHandMadePdf(dir.File("f.pdf"), {{{kLine1}}, {{""}}});
    CPdfDocument document;
    document.Load(file);
    CPdfContentStream* first = CPdfPageContents::Of(document).GetPageContentStream(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPage(), 1);
    // The same pointer as before shows that the stream came from the cache and was not parsed
    // again.
    EXPECT_EQ(CPdfPageContents::Of(document).GetPageContentStream(1), first);
    // Asked twice, an empty page answers null both times. The count below shows that neither it
    // nor the page beyond the last leaves an entry.
    EXPECT_EQ(CPdfPageContents::Of(document).GetPageContentStream(2), nullptr);
    EXPECT_EQ(CPdfPageContents::Of(document).GetPageContentStream(2), nullptr);
    EXPECT_EQ(CPdfPageContents::Of(document).GetPageContentStream(3), nullptr); // beyond the last page
    EXPECT_EQ(CPdfPageContents::Of(document).GetContentCache().GetCount(), 1);
    CPdfPageContents::Of(document).ClearContentCache();
    EXPECT_EQ(CPdfPageContents::Of(document).GetContentCache().GetCount(), 0);
    // After clearing, the page is read anew. The pointer is not compared with `first`, as a new
    // stream may well get the old address.
    EXPECT_NE(CPdfPageContents::Of(document).GetPageContentStream(1), nullptr);
}

TEST(PageContentTest, AStreamThatFailsInterpretationDoesNotEnterTheCache)
{
    ScopedTempDir dir;
    const std::string file = WriteHandMadePdf(dir.File("f.pdf"), {{{"q 1 0 0 1 0 0 cm Q"}}});
    CPdfDocument document;
    document.Load(file);
    // The entry is present but is a number and no dictionary. That is an error, unlike a page that
    // has no resources at all. The content itself parses, so the failure comes only when the
    // stream is interpreted.
    document.GetPage(1)->Attach("Resources", std::make_unique<CPdfNumeric>(42));
    EXPECT_TRUE(ThrowsPdfExcpt([&] { CPdfPageContents::Of(document).GetPageContentStream(1); },
                               "CPdfContentStream::ProcessedContent",
                               "Resources object for a page object are missing"));
    // A stream left in the cache after the failure would be handed out by the next call as if it
    // had been read in full.
    EXPECT_EQ(CPdfPageContents::Of(document).GetContentCache().GetCount(), 0);
}

TEST(PageContentTest, ClosingForgetsTheCachedPagesOfTheDocument)
{
    ScopedTempDir dir;
    const std::string first = WriteHandMadePdf(dir.File("a.pdf"), {{{kLine1}}});
    const std::string second = WriteHandMadePdf(dir.File("b.pdf"), {{{kLine2}}});
    const auto pageText = [](CPdfContentStream* stream) { return stream->GetPageText(); };

    // Page 1 of the next document must not be answered from the cache of the
    // last one, whether the document is closed first or loaded over.
    CPdfDocument document;
    document.Load(first);
    // This fills the cache for page 1. Without it there would be nothing stale to find, and the
    // checks below would prove nothing.
    ASSERT_NE(CPdfPageContents::Of(document).GetPageContentStream(1), nullptr);
    document.Close();
    EXPECT_EQ(CPdfPageContents::Of(document).GetContentCache().GetCount(), 0);
    document.Load(second);
    ASSERT_NE(CPdfPageContents::Of(document).GetPageContentStream(1), nullptr);
    // Both files have a page 1, so the page number alone cannot tell them apart. A stale entry
    // would give "Alpha Beta" here.
    EXPECT_EQ(pageText(CPdfPageContents::Of(document).GetPageContentStream(1)), L"Gamma Delta");
    // No Close() comes before this Load, so loading has to drop the cached pages by itself. A
    // stale entry would now give "Gamma Delta".
    document.Load(first);
    ASSERT_NE(CPdfPageContents::Of(document).GetPageContentStream(1), nullptr);
    EXPECT_EQ(pageText(CPdfPageContents::Of(document).GetPageContentStream(1)), L"Alpha Beta");
}
