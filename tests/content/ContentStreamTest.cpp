// Content stream model: parsing content bytes into operators, rendering them
// back, copying.

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/InlineImage.h"
#include "pdf/content/PdfContentStream.h"
#include "pdf/content/PdfPageContents.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfDictionaryEntry.h"
#include "pdf/objects/PdfNumeric.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// The length goes in on its own, so a NUL inside `content` is data and does not end it. The
// trailing 1 is the page number, which GetPage() later reports.
std::unique_ptr<CPdfContentStream> Parse(const std::string& content)
{
    return CPdfContentStream::ParseFromBuf(content.data(), static_cast<int>(content.size()), 1);
}

std::vector<std::string> Names(const CPdfContentStream& stream)
{
    std::vector<std::string> names;
    for (int i = 0; i < stream.GetOperatorCount(); ++i)
        names.push_back(stream.GetOperator(i)->GetName());
    return names;
}

std::string Rendered(const CPdfContentStream& stream)
{
    return stream.RenderToString();
}

} // namespace

// Strings keep the form they were read in; a space stands only between
// tokens that would otherwise run together.
TEST(ContentStreamTest, ParsesOperatorsWithOperandsAndRendersOnePerLineCompactly)
{
    auto stream = Parse("BT/F1 12 Tf(Hi)Tj<48 69>Tj [ (A) -250 (B) /x 1 2 [3] ] TJ 1 0 0 1 0 0 cm ET");
    EXPECT_EQ(Names(*stream), (std::vector<std::string>{"BT", "Tf", "Tj", "Tj", "TJ", "cm", "ET"}));
    EXPECT_EQ(stream->GetOperator(1)->GetOperandCount(), 2);
    EXPECT_EQ(stream->GetOperator(2)->GetOperandCount(), 1);
    EXPECT_EQ(Rendered(*stream),
              "BT\n/F1 12 Tf\n(Hi)Tj\n<4869>Tj\n[(A)-250(B)/x 1 2[3]]TJ\n1 0 0 1 0 0 cm\nET\n");
    EXPECT_EQ(Rendered(*Parse(Rendered(*stream))), Rendered(*stream));
    EXPECT_EQ(Rendered(*Parse("/ 12 Tf [/ 1] x")), "/ 12 Tf\n[/ 1]x\n"); // "/" is the empty name
    EXPECT_EQ(stream->GetType(), PdfObjectType::ContentStream);
    EXPECT_LE(static_cast<int>(Rendered(*stream).size()), stream->GetMaxRenderingLen());
}

TEST(ContentStreamTest, SplitsTokensTheWayTheSyntaxDoes)
{
    struct Case {
        const char* content;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"ETq", {"ET", "q"}},                 // BT/ET need no delimiter after them
        {"1 0 0 1 0 0 cm % comment", {"cm"}}, // comment up to the end of the data
        {"q%c\rQ\nq", {"q", "Q", "q"}},       // comment ends at CR
        {"[(A)-500(B)]TJ", {"TJ"}},
        {"/P<</MCID 0>>BDC EMC", {"BDC", "EMC"}},
        {"T* ' \" W* B*", {"T*", "'", "\"", "W*", "B*"}},
        {"Q)q ] } { > Q", {"Q", "q", "Q"}}, // stray delimiters are skipped
        {"", {}},
    };
    for (const auto& c : cases) {
        // The result is dereferenced at once, so even the empty content has to give a stream, one
        // with no operators.
        EXPECT_EQ(Names(*Parse(c.content)), c.names) << c.content;
    }
}

TEST(ContentStreamTest, NulIsWhiteSpace)
{
    // The count of 9 takes in the NUL and the "f" behind it. Built from the literal alone, the
    // string would end after "w".
    const std::string content("0 g\t1 w\0f", 9);
    EXPECT_EQ(Names(*Parse(content)), (std::vector<std::string>{"g", "w", "f"}));
}

TEST(ContentStreamTest, OperandsBecomeTheNextOperatorsAndLeftoversAreDropped)
{
    auto stream = Parse("1 2 re 3.5 [1 2] 0 d /Name 4");
    ASSERT_EQ(stream->GetOperatorCount(), 2);
    EXPECT_EQ(stream->GetOperator(0)->GetOperandCount(), 2);
    EXPECT_EQ(stream->GetOperator(1)->GetOperandCount(), 3);
    EXPECT_EQ(Rendered(*stream), "1 2 re\n3.5[1 2]0 d\n");
}

TEST(ContentStreamTest, StrayBytesNeverStallTheScan)
{
    // A scan that failed to step over a stray byte would hang here. The last ')' also touches the
    // "q" and must not become part of its name.
    const std::string junk(100000, ')');
    auto stream = Parse(junk + "q" + std::string(1000, '}') + " Q");
    EXPECT_EQ(Names(*stream), (std::vector<std::string>{"q", "Q"}));
}

TEST(ContentStreamTest, InlineImageKeepsEveryByteBetweenBiAndEi)
{
    // The first "EI" is followed by a space, so it ends the image.
    const std::string image("BI /W 1 /H 1 ID x\xff\0EI EI ", 25);
    auto stream = Parse("q " + image + "Q");
    // The image ends at the first "EI". The second one lies outside it and is read as a plain
    // operator of that name.
    ASSERT_EQ(Names(*stream), (std::vector<std::string>{"q", "BI", "EI", "Q"}));
    auto* inlineImage = dynamic_cast<CInlineImage*>(stream->GetOperator(1));
    ASSERT_NE(inlineImage, nullptr);
    // The data is what lies between the keywords, without them but with the space after "BI" and
    // the dictionary: 19 bytes from "BI" through "EI", less 4 for the keywords, would be 17 only
    // when counted as 21 - 4. The explicit lengths are needed because the last data byte is a NUL.
    EXPECT_EQ(std::string(inlineImage->GetData(), inlineImage->GetLength()),
              std::string(" /W 1 /H 1 ID x\xff\0", 17));
    EXPECT_EQ(inlineImage->RenderToString(), std::string("BI /W 1 /H 1 ID x\xff\0EI", 21));
    // For an image the bound is exact: 17 bytes of data plus two each for "BI" and "EI".
    EXPECT_EQ(inlineImage->GetMaxRenderingLen(), 17 + 4);
    EXPECT_EQ(CInlineImage().RenderToString(), "BIEI");

    // Operands before BI are discarded; an "EI" that ends the data closes the image.
    auto atEnd = Parse("1 2 BI /W 1 ID xyEI");
    // A single operator shows that "1 2" did not turn into anything of its own, and the operand
    // count that it was not handed to the image either.
    ASSERT_EQ(atEnd->GetOperatorCount(), 1);
    EXPECT_EQ(atEnd->GetOperator(0)->GetOperandCount(), 0);
}

TEST(ContentStreamTest, ErrorsCarryTheirContext)
{
    struct Case {
        std::string content;
        std::string context;
        std::string message;
    };
    // The first case has no "EI" at all. In the second an "x" follows "EI" directly, so it does
    // not count as the end. The last two fail inside an operand, and the error names the parser of
    // that operand, not the one of the stream.
    const Case cases[] = {
        {"BI /W 1 ID xyz", "CPdfContentStream::ParseFromBuf()", "Invalid inline image"},
        {"BI /W 1 ID xyEIx", "CPdfContentStream::ParseFromBuf()", "Invalid inline image"},
        {"(unterminated Tj", "CPdfString::ParseFromBuf()", ""},
        {"1.0a Tc", "CPdfNumeric::ParseFromBuf()", "Unexpected non-numeric character"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.content);
            ADD_FAILURE() << "no error for " << c.content;
        } catch (const PdfExcpt& e) {
            EXPECT_EQ(e.GetContext(), c.context) << c.content;
            // An empty expected message means that only the context is compared.
            if (!c.message.empty()) {
                EXPECT_EQ(e.GetMessage(), c.message) << c.content;
            }
        }
    }
}

TEST(ContentStreamTest, OperandThatCannotBeRenderedFails)
{
    // The number at index 0 can be rendered, so the failure comes from the dictionary entry behind
    // it. Measuring and rendering each have to notice it: the message is the same, the context
    // tells which of the two was called.
    CPdfOperator op("Do");
    op.AddOperand(std::make_unique<CPdfNumeric>(1));
    op.AddOperand(std::make_unique<CPdfDictionaryEntry>("Key", std::make_unique<CPdfNumeric>(2)));
    const char* const message = "Non-renderable object in the operator argument list";
    try {
        op.GetMaxRenderingLen();
        ADD_FAILURE() << "bound of a non-renderable operand";
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetContext(), "CPdfOperator::GetMaxRenderingLen()");
        EXPECT_EQ(e.GetMessage(), message);
    }
    try {
        op.RenderToString();
        ADD_FAILURE() << "rendering of a non-renderable operand";
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetContext(), "CPdfOperator::Render()");
        EXPECT_EQ(e.GetMessage(), message);
    }
    CPdfOperator shortName("q");
    // The bound may be generous: at least 5 for a name that renders as a single character.
    EXPECT_GE(shortName.GetMaxRenderingLen(), 5);
    // An operator on its own renders without a line end. The CR LF seen in a rendered stream is
    // added around it.
    EXPECT_EQ(shortName.RenderToString(), "q");
}

TEST(ContentStreamTest, CloneCopiesPageAndOperatorsDeeply)
{
    // The operators are q (0), the image (1), Tf (2), Tj (3) and Q (4). The test uses these
    // positions below, where operand 1 of Tf is the font size 9.
    auto stream = Parse("q BI /W 1 ID x EI /F1 9 Tf (abc) Tj Q");
    auto clone = stream->Clone();
    auto* copy = dynamic_cast<CPdfContentStream*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPage(), 1);
    EXPECT_EQ(Rendered(*copy), Rendered(*stream));
    // The image must stay a CInlineImage in the copy. Copied as a plain operator it would lose its
    // data.
    EXPECT_NE(dynamic_cast<CInlineImage*>(copy->GetOperator(1)), nullptr);
    // Changing the copy leaves the original alone.
    copy->GetOperator(2)->SetOperand(1, std::make_unique<CPdfNumeric>(20));
    EXPECT_NE(Rendered(*copy), Rendered(*stream));
}

TEST(ContentStreamTest, RenderedContentParsesBackToTheSameOperators)
{
    const std::string content =
        "q 1 0 0 1 72 720 cm BT /F1 12 Tf 14.4 TL (a\\(b\\)) Tj T* [(x) -250 <0041>] TJ "
        "1 2 (q) \" ET /Im0 Do BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI Q";
    // The first rendering differs from `content`, since strings turn into hex and lines are broken
    // anew. So the test compares the second rendering with the first: once normalized, the text
    // must no longer change. The image has 2 x 1 samples of 8 bits, hence the two data bytes.
    auto first = Parse(content);
    const std::string once = Rendered(*first);
    auto second = Parse(once);
    EXPECT_EQ(Rendered(*second), once);
    EXPECT_EQ(Names(*second), Names(*first));
}

namespace {

// zlib data with stored (not compressed) blocks: the bytes given stand in it
// as they are.
std::string StoredZlib(const std::string& bytes)
{
    // compressBound gives the room needed in the worst case. compress2 then sets `size` to the
    // bytes really written, and the string is cut to that. Level 0 is what makes zlib store the
    // bytes.
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 0),
              Z_OK);
    out.resize(size);
    return out;
}

} // namespace

// Image data that holds "EI" and white space: the dictionary tells where the
// data ends, and only where it cannot does the first "EI" end the image.
TEST(ContentStreamTest, InlineImageDataEndsWhereItsDictionarySays)
{
    // The text "EI Q" stands readable in the zlib data, so a search for the first "EI" would stop
    // in the middle of it.
    const std::string stored = StoredZlib("pixels EI Q more");
    struct Case {
        const char* label;
        std::string image; // from "BI" through "EI"
        bool guessed;
    };
    // Where the length is computed, it follows from the samples: 3 pixels x 3 RGB bytes are the 9
    // bytes "EI Q EI!x"; 16 one-bit pixels are 2 bytes; 2 indexed pixels of 4 bits fill one byte
    // per row, so two rows are 2 bytes. A stated length of 8 covers "EI Q EI!", one of 9 also the
    // line feed after it. The length 50 runs past the data, so the end is searched for instead.
    const Case cases[] = {
        {"stated length", "BI /W 9 /H 9 /F /DCT /L 8 ID EI Q EI! EI", false},
        {"stated length in full", "BI /W 9 /H 9 /F /DCT /Length 9 ID EI Q EI!\nEI", false},
        {"size of unfiltered samples", "BI /W 3 /H 1 /BPC 8 /CS /RGB ID EI Q EI!x EI", false},
        {"one-bit mask", "BI /W 16 /H 1 /IM true ID EI EI", false},
        {"indexed colours", "BI /W 2 /H 2 /BPC 4 /CS [/I /RGB 1 <000000FFFFFF>] ID EIEI", false},
        {"ASCII85 end marker", "BI /W 9 /H 9 /F [/A85 /Fl] ID 87 EI Q 9~> EI", false},
        {"zlib end", "BI /W 9 /H 9 /F /Fl ID " + stored + "\nEI", false},
        {"comments in the dictionary", "BI /W 3 % width\n/H 1 /BPC 8 /CS /G %\nID EI \nEI", false},
        {"colour space from the resources", "BI /W 3 /H 1 /BPC 8 /CS /CS0 ID abc EI", false},
        {"stated length the data does not bear out", "BI /L 50 ID abc EI", true},
        {"dictionary that does not parse", "BI /W ) ID abc EI", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto stream = Parse("q " + c.image + " Q");
        // An image that ended too early would leave pieces of its data behind as extra operators,
        // such as another "Q" or "EI".
        ASSERT_EQ(Names(*stream), (std::vector<std::string>{"q", "BI", "Q"}));
        auto* image = dynamic_cast<CInlineImage*>(stream->GetOperator(1));
        ASSERT_NE(image, nullptr);
        // The data comes without its keywords, so they are put back before the comparison. White
        // space before the closing "EI" belongs to the data.
        EXPECT_EQ("BI" + std::string(image->GetData(), image->GetLength()) + "EI", c.image);
        EXPECT_EQ(image->IsEndGuessed(), c.guessed);
        // Written back, the content reads the same.
        const std::string once = Rendered(*stream);
        EXPECT_EQ(Rendered(*Parse(once)), once);
    }
}

namespace {

// A one-page document whose page content is `content`.
class OnePage {
public:
    explicit OnePage(const std::string& content)
    {
        m_document.Load(WriteHandMadePdf(m_dir.File("page.pdf"), {HandPage{{content}, 0}}));
    }
    CPdfDocument& Document() { return m_document; }
    // The stream of a page with empty content is null, so `content` must hold at least one
    // operator.
    CPdfContentStream& Content() { return *CPdfPageContents::Of(m_document).GetPageContentStream(1); }

private:
    // Members are destroyed in reverse order, so the document goes before the directory that holds
    // its file.
    ScopedTempDir m_dir;
    CPdfDocument m_document;
};

} // namespace

// Operators outside the table are passed over with their operands, as a
// viewer does; outside BX ... EX the document keeps a warning.
TEST(ContentStreamTest, UnknownOperatorsArePassedOver)
{
    struct Case {
        const char* content;
        bool warned;
    };
    // The first case has two unknown operators, "something" and "new", yet expects a single
    // warning for the page. BX nests: in the third case "bar" comes after one EX but is still
    // inside the outer pair. In the fourth the surplus EX has no effect, and "foo" stands outside.
    const Case cases[] = {
        {"BT /F1 12 Tf 72 700 Td something new 1 (Hello) Tj ET", true},
        {"BX 1 2 3 foo EX BT /F1 12 Tf 72 700 Td (Hello) Tj ET", false},
        {"BX BX foo EX bar EX BT /F1 12 Tf 72 700 Td (Hello) Tj ET", false},
        {"BX EX EX foo BT /F1 12 Tf 72 700 Td (Hello) Tj ET", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        OnePage page(c.content);
        // The content is read before the warnings are collected, since reading it is what meets
        // the unknown operators.
        EXPECT_EQ(page.Content().GetPageText(), L"Hello");
        std::vector<std::string> places;
        for (const PdfWarning& warning : page.Document().GetWarnings()) {
            if (warning.text == "Unknown content operator ignored")
                places.push_back(warning.location.Describe());
        }
        EXPECT_EQ(places, c.warned ? std::vector<std::string>{"page 1"} : std::vector<std::string>{});
    }
}

// A page with content and no resources, own or inherited, reads as one
// with empty resources.
TEST(ContentStreamTest, PageWithoutResourcesHasEmptyOnes)
{
    OnePage page("q 1 0 0 1 0 0 cm BT /F1 12 Tf (no font) Tj ET Q");
    CPdfDictionary* dictionary = page.Document().GetPage(1);
    ASSERT_NE(dictionary, nullptr);
    // Resources can be inherited, so the entry has to go from the page and from its parent. The
    // check on GetResources confirms that none is found any more.
    dictionary->Remove("Resources");
    page.Document().LookupDictionary(*page.Document().GetPage(1), "Parent")->Remove("Resources");
    ASSERT_EQ(page.Document().GetResources(*dictionary), nullptr);
    // The stream is parsed by hand from 22 bytes, the full length of the literal. Parsing alone
    // does not look at the document, so ProcessedContent is called for that.
    auto stream = CPdfContentStream::ParseFromBuf("BT /F1 12 Tf (x) Tj ET", 22, 1);
    stream->ProcessedContent(page.Document());
    // Without resources /F1 names no font, so the text shown with it yields nothing, but the call
    // must not throw.
    EXPECT_EQ(stream->GetPageText(), L"");
}
