// Indirect objects: cutting the body out of the file text, delayed parsing on
// first use, and streams, whose data ends at the last "endstream".
#include "pdf/objects/PdfObjects.h"
#include "support/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::unique_ptr<CPdfIndirect> Cut(const std::string& text, int number = 5, int generation = 0)
{
    return CPdfIndirect::ParseFromBuf(number, generation, text.data(), int(text.size()));
}

TEST(Indirect, CuttingKeepsTheBodyUnparsedAndUsesTheGivenNumbers)
{
    const auto indirect = Cut("12 0 obj\n<< /A (unclosed >>\nendobj\n\n13 0 obj", 5, 2);
    EXPECT_TRUE(indirect->HasRawBody());
    EXPECT_EQ(indirect->GetNumber(), 5);
    EXPECT_EQ(indirect->GetGeneration(), 2);
    EXPECT_EQ(Rendered(*indirect), "5 2 obj\r\n\n<< /A (unclosed >>\n\r\nendobj");
}

TEST(Indirect, CuttingNeedsObjAndEndobj)
{
    const char* const context = "CPdfIndirect::ParseFromBuf()";
    for (const std::string text : {"1 0 <<>> endobj x", "1 0 obj <<>>", "", "endobj obj", "1 0 endobj"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(ThrowsPdfExcpt([&] { Cut(text); }, context, "Unexpected character token"));
    }
}

struct BodyCase {
    const char* body;
    PdfObjectType type;
    std::string rendered;
};

const BodyCase kBodyCases[] = {
    {" << /Length 3 >> stream\nabc\nendstream ", PdfObjectType::Stream,
     "<<\r\n/Length 3\r\n>>\r\nstream\r\nabc\r\nendstream"},
    {"<< >> plain words", PdfObjectType::Dictionary, "<<\r\n>>"},
    {" 42 ", PdfObjectType::Numeric, "42"},
    {" -4.25 R", PdfObjectType::Numeric, "-4.250000"},
    {"(x)", PdfObjectType::String, "<78>"},
    {"<78>", PdfObjectType::String, "<78>"},
    {"/N", PdfObjectType::Name, "/N"},
    {"[1 0 R]", PdfObjectType::Array, "[ 1 0 R]"},
    {"true", PdfObjectType::Boolean, "true"},
    {"null", PdfObjectType::Null, "null"},
    {"s <<>>", PdfObjectType::Dictionary, "<<\r\n>>"},
};

TEST(Indirect, DelayedParsingBuildsTheObjectOnFirstUse)
{
    for (const auto& c : kBodyCases) {
        SCOPED_TRACE(c.body);
        auto indirect = Cut(std::string("3 0 obj") + c.body + "endobj");
        IPdfObject* object = indirect->GetObject();
        ASSERT_NE(object, nullptr);
        EXPECT_FALSE(indirect->HasRawBody());
        EXPECT_EQ(object->GetType(), c.type);
        EXPECT_EQ(Rendered(*object), c.rendered);
        EXPECT_EQ(indirect->GetObject(), object);
    }
}

TEST(Indirect, EmptyBodyLeavesTheObjectEmpty)
{
    auto indirect = Cut("1 0 obj \r\n endobj");
    EXPECT_EQ(indirect->GetObject(), nullptr);
    EXPECT_FALSE(indirect->HasRawBody());
    EXPECT_EQ(Rendered(*indirect), "5 0 obj\r\n\r\nendobj");
    EXPECT_GE(indirect->GetMaxRenderingLen(), 20);
}

TEST(Indirect, InternalParseRefusesTheWrongTimeAndKeepsTheBodyOnErrors)
{
    const char* const context = "CPdfIndirect::InternalParse()";
    auto parsed = Cut("1 0 obj 1 endobj");
    parsed->GetObject();
    EXPECT_TRUE(ThrowsPdfExcpt([&] { parsed->InternalParse(); }, context,
                               "Wrong time to call delay-parsing routine: direct object is present."));
    CPdfIndirect empty(1, 0);
    EXPECT_TRUE(ThrowsPdfExcpt([&] { empty.InternalParse(); }, context,
                               "Wrong time to call delay-parsing routine: no data to parse."));

    auto broken = Cut("1 0 obj 1 2 endobj");
    EXPECT_TRUE(ThrowsPdfExcpt([&] { broken->GetObject(); }, context, "Multiple objects"));
    EXPECT_TRUE(broken->HasRawBody());
    EXPECT_EQ(Rendered(*broken), "5 0 obj\r\n 1 2 \r\nendobj");
}

// A second "stream" keyword after the stream used to send the scan back to
// the same stream again and again.
TEST(Indirect, SecondStreamKeywordDoesNotLoop)
{
    auto indirect = Cut("1 0 obj <</Length 1>>stream\nA\nendstream stream endobj");
    EXPECT_TRUE(ThrowsPdfExcpt([&] { indirect->GetObject(); }, "CPdfIndirect::InternalParse()",
                               "Unexpected character token"));
}

struct StreamCase {
    const char* label;
    std::string text;
    std::string data;
};

const StreamCase kStreamCases[] = {
    {"wrong /Length", "<</Length 100>>\nstream\r\nhello\r\nendstream", "hello"},
    {"LF line ends", "<</Length 1>>stream\nhello\nendstream", "hello"},
    {"lone CR stays", "<<>>stream\r\nabc\rendstream", "abc\r"},
    {"lone CR after keyword stays", "<<>>stream\rabc\nendstream", "\rabc"},
    {"last endstream wins", "<<>>stream\nab\nendstream\ncd\nendstream", "ab\nendstream\ncd"},
    {"empty data", "<<>>stream\r\nendstream", ""},
    {"later dictionary replaces", "<</A 1>> < <</B 2>> stream\nxyz\nendstream", "xyz"},
};

TEST(Indirect, StreamDataEndsAtTheLastEndstreamWhateverLengthSays)
{
    for (const auto& c : kStreamCases) {
        SCOPED_TRACE(c.label);
        int consumed = 0;
        const auto stream = CPdfStream::ParseFromBuf(c.text.data(), int(c.text.size()), consumed);
        EXPECT_EQ(std::string(stream->GetData(), stream->GetDataLength()), c.data);
        EXPECT_EQ(consumed, int(c.text.size()));
        EXPECT_FALSE(stream->IsDecoded());
        EXPECT_TRUE(stream->GetCompressOnSave());
    }
    const std::string text = "<</Length 100>>\nstream\r\nhello\r\nendstream";
    int consumed = 0;
    const auto stream = CPdfStream::ParseFromBuf(text.data(), int(text.size()), consumed);
    EXPECT_EQ(Rendered(*stream->GetDictionary().Lookup("Length")), "100");

    const std::string replaced = "<</A 1>> < <</B 2>> stream\nxyz\nendstream";
    const auto later = CPdfStream::ParseFromBuf(replaced.data(), int(replaced.size()), consumed);
    EXPECT_EQ(later->GetDictionary().Lookup("A"), nullptr);
    EXPECT_NE(later->GetDictionary().Lookup("B"), nullptr);
}

TEST(Indirect, LooksLikeDictionaryAndHasStreamKeywordWithoutParsing)
{
    struct ShapeCase {
        const char* body;
        bool hasStream;
        bool looksLikeDictionary;
    };
    const ShapeCase cases[] = {
        {" \r\n<< /A 1 >>", false, true}, {"<<>>stream\nx\nendstream", true, false},
        {"[<<>>]", false, false},         {"\f<<>>", false, false}, // form feed is not white space
        {"(stream)", true, false},        {"(strea", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto indirect = Cut(std::string("1 0 obj") + c.body + "endobj");
        EXPECT_EQ(indirect->HasStreamKeyword(), c.hasStream);
        EXPECT_EQ(indirect->LooksLikeDictionary(), c.looksLikeDictionary);
    }

    CPdfIndirect holder(1, 0);
    holder.SetObject(std::make_unique<CPdfStream>());
    EXPECT_TRUE(holder.HasStreamKeyword());
    EXPECT_FALSE(holder.LooksLikeDictionary());
    holder.SetObject(std::make_unique<CPdfDictionary>());
    EXPECT_FALSE(holder.HasStreamKeyword());
    EXPECT_TRUE(holder.LooksLikeDictionary());
}

} // namespace
