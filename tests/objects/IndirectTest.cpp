// Indirect objects: cutting the body out of the file text, delayed parsing on
// first use, and streams, whose data has their /Length or ends at the last
// "endstream".
#include "pdf/objects/PdfObjects.h"
#include "support/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text's own header numbers are ignored: the object gets the number and generation passed
// here, 5 and 0 unless a test says otherwise. The string is often a temporary that is gone before
// the body is parsed, so the tests count on the object holding its own copy of the text.
std::unique_ptr<CPdfIndirect> Cut(const std::string& text, int number = 5, int generation = 0)
{
    return CPdfIndirect::ParseFromBuf(number, generation, text.data(), int(text.size()));
}

TEST(Indirect, CuttingKeepsTheBodyUnparsedAndUsesTheGivenNumbers)
{
    // The string in this body is never closed, so parsing it would fail. Cutting must not notice,
    // and anything after the first object's "endobj" stays out of the body.
    const auto indirect = Cut("12 0 obj\n<< /A (unclosed >>\nendobj\n\n13 0 obj", 5, 2);
    EXPECT_TRUE(indirect->HasRawBody());
    EXPECT_EQ(indirect->GetNumber(), 5);
    EXPECT_EQ(indirect->GetGeneration(), 2);
    // The raw body, with the line feeds at both of its ends, is written back between a new header
    // and "endobj", each set off by CR LF.
    EXPECT_EQ(Rendered(*indirect), "5 2 obj\r\n\n<< /A (unclosed >>\n\r\nendobj");
}

TEST(Indirect, CuttingNeedsObjAndEndobj)
{
    const char* const context = "CPdfIndirect::ParseFromBuf()";
    // In the first and last texts the only "obj" is the tail of "endobj", which must not pass for
    // the opening keyword. In "endobj obj" both words are there, but in the wrong order.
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
    {" -4.25 R", PdfObjectType::Numeric, "-4.25"},
    {"(x)", PdfObjectType::String, "(x)"},
    {"<78>", PdfObjectType::String, "<78>"},
    {"/N", PdfObjectType::Name, "/N"},
    {"[1 0 R]", PdfObjectType::Array, "[ 1 0 R]"},
    {"true", PdfObjectType::Boolean, "true"},
    {"null", PdfObjectType::Null, "null"},
    {"s <<>>", PdfObjectType::Dictionary, "<<\r\n>>"},
    // Comments around the value, as qpdf's QDF files and cairo write them.
    {"%% Original object ID: 1 0\n<</A 1>>% after\r", PdfObjectType::Dictionary, "<<\r\n/A 1\r\n>>"},
    {" %c\n42 % 43\n", PdfObjectType::Numeric, "42"},
    {"<</Length 3>> % before\nstream\nabc\nendstream % after\n", PdfObjectType::Stream,
     "<<\r\n/Length 3\r\n>>\r\nstream\r\nabc\r\nendstream"},
    // A stream is written with its data's length, whatever /Length said.
    {"<< /Length 8 0 R >> stream\nabc\nendstream", PdfObjectType::Stream,
     "<<\r\n/Length 3\r\n>>\r\nstream\r\nabc\r\nendstream"},
    {"<< /Length 99 /A 1 >> stream\nabc\nendstream", PdfObjectType::Stream,
     "<<\r\n/A 1\r\n/Length 3\r\n>>\r\nstream\r\nabc\r\nendstream"},
    {"<< >> stream\nabc\nendstream", PdfObjectType::Stream,
     "<<\r\n/Length 3\r\n>>\r\nstream\r\nabc\r\nendstream"},
    // A body that is a reference, as a /Length leading on to another object.
    {" 7 0 R ", PdfObjectType::IndirectRef, "7 0 R"},
};

TEST(Indirect, DelayedParsingBuildsTheObjectOnFirstUse)
{
    for (const auto& c : kBodyCases) {
        SCOPED_TRACE(c.body);
        auto indirect = Cut(std::string("3 0 obj") + c.body + "endobj");
        IPdfObject* object = indirect->GetObject();
        ASSERT_NE(object, nullptr);
        // A successful parse swaps the raw body for the object, so from here on rendering goes by
        // the object.
        EXPECT_FALSE(indirect->HasRawBody());
        EXPECT_EQ(object->GetType(), c.type);
        EXPECT_EQ(Rendered(*object), c.rendered);
        // The maximum length is what a caller would size a buffer by, so it may be too large but
        // never smaller than the real rendering.
        EXPECT_LE(static_cast<int>(c.rendered.size()),
                  dynamic_cast<const IPdfRenderable&>(*object).GetMaxRenderingLen());
        // The second call must hand back the same object and not parse again, or pointers taken
        // earlier would dangle.
        EXPECT_EQ(indirect->GetObject(), object);
    }
}

TEST(Indirect, EmptyBodyLeavesTheObjectEmpty)
{
    // Only white space lies between the keywords. That is no error: the body counts as parsed,
    // although the result is a null object.
    auto indirect = Cut("1 0 obj \r\n endobj");
    EXPECT_EQ(indirect->GetObject(), nullptr);
    EXPECT_FALSE(indirect->HasRawBody());
    EXPECT_EQ(Rendered(*indirect), "5 0 obj\r\n\r\nendobj");
    EXPECT_GE(indirect->GetMaxRenderingLen(), 20);
}

TEST(Indirect, InternalParseRefusesTheWrongTimeAndKeepsTheBodyOnErrors)
{
    const char* const context = "CPdfIndirect::InternalParse()";
    // InternalParse() needs a raw body and no object yet. Here GetObject() has already used up the
    // body, and the object made from numbers alone further down never had one.
    auto parsed = Cut("1 0 obj 1 endobj");
    parsed->GetObject();
    EXPECT_TRUE(ThrowsPdfExcpt([&] { parsed->InternalParse(); }, context,
                               "Wrong time to call delay-parsing routine: direct object is present."));
    CPdfIndirect empty(1, 0);
    EXPECT_TRUE(ThrowsPdfExcpt([&] { empty.InternalParse(); }, context,
                               "Wrong time to call delay-parsing routine: no data to parse."));

    // Unlike stray words, a second complete value is an error. The raw body survives the failed
    // parse, so the object can still be written out exactly as it was read.
    auto broken = Cut("1 0 obj 1 2 endobj");
    EXPECT_TRUE(ThrowsPdfExcpt([&] { broken->GetObject(); }, context, "Multiple objects"));
    EXPECT_TRUE(broken->HasRawBody());
    EXPECT_EQ(Rendered(*broken), "5 0 obj\r\n 1 2 \r\nendobj");
}

// A second "stream" keyword after the stream used to send the scan back to
// the same stream again and again.
TEST(Indirect, SecondStreamKeywordDoesNotLoop)
{
    // The stream ends at its own "endstream", which leaves a lone "stream" for the scan to meet.
    // With no new dictionary before it, that has to end in an exception.
    auto indirect = Cut("1 0 obj <</Length 1>>stream\nA\nendstream stream endobj");
    EXPECT_TRUE(ThrowsPdfExcpt([&] { indirect->GetObject(); }, "CPdfIndirect::InternalParse()",
                               "Unexpected character token"));
}

struct StreamCase {
    const char* label;
    std::string text;
    std::string data;
    int consumed; // -1: the whole text
};

// A stated length counts only if "endstream" follows the data, directly or after one line end;
// otherwise the data runs to the last "endstream", less one line end. So "abc\r\n" yields "abc\r"
// with /Length 4, but "abc" without a usable length. The 44 is 14 bytes of dictionary, 7 for
// "stream" and its line feed, 13 of data, a line feed and 9 for "endstream".
const StreamCase kStreamCases[] = {
    {"stated length ending in CR", "<</Length 4>>stream\nabc\r\nendstream", "abc\r", -1},
    {"stated length ending in LF", "<</Length 4>>stream\r\nabc\n\nendstream", "abc\n", -1},
    {"stated length, no line end", "<</Length 3>>stream\nabcendstream", "abc", -1},
    {"stated length holding endstream", "<</Length 13>>stream\nx endstream y\nendstream\nz\nendstream",
     "x endstream y", 44},
    {"wrong /Length", "<</Length 100>>\nstream\r\nhello\r\nendstream", "hello", -1},
    {"/Length too short", "<</Length 1>>stream\nhello\nendstream", "hello", -1},
    {"/Length not an integer", "<</Length 4.0>>stream\nabc\r\nendstream", "abc", -1},
    {"CR LF is one line end", "<<>>stream\r\nabc\r\nendstream", "abc", -1},
    {"lone CR is one line end", "<<>>stream\r\nabc\rendstream", "abc", -1},
    {"only one line end goes", "<<>>stream\nabc\n\rendstream", "abc\n", -1},
    {"lone CR after keyword stays", "<<>>stream\rabc\nendstream", "\rabc", -1},
    {"last endstream wins", "<<>>stream\nab\nendstream\ncd\nendstream", "ab\nendstream\ncd", -1},
    {"empty data", "<<>>stream\r\nendstream", "", -1},
    {"later dictionary replaces", "<</A 1>> < <</B 2>> stream\nxyz\nendstream", "xyz", -1},
    {"comments before the keyword", "<<>> % one\n%two\rstream\nxyz\nendstream", "xyz", -1},
    {"comment signs are data", "<</Length 5>>stream\n% x\r\n\nendstream", "% x\r\n", -1},
};

TEST(Indirect, StreamDataHasItsStatedLengthElseEndsAtTheLastEndstream)
{
    for (const auto& c : kStreamCases) {
        SCOPED_TRACE(c.label);
        int consumed = 0;
        const auto stream = CPdfStream::ParseFromBuf(c.text.data(), int(c.text.size()), consumed);
        EXPECT_EQ(std::string(stream->GetData(), stream->GetDataLength()), c.data);
        EXPECT_EQ(consumed, c.consumed < 0 ? int(c.text.size()) : c.consumed);
        EXPECT_FALSE(stream->IsDecoded());
        EXPECT_TRUE(stream->GetCompressOnSave());
    }
    const std::string text = "<</Length 100>>\nstream\r\nhello\r\nendstream";
    int consumed = 0;
    const auto stream = CPdfStream::ParseFromBuf(text.data(), int(text.size()), consumed);
    // Parsing leaves a wrong /Length in the dictionary although the data is 5 bytes long; the true
    // length appears only when the stream is rendered.
    EXPECT_EQ(Rendered(*stream->GetDictionary().Lookup("Length")), "100");

    const std::string replaced = "<</A 1>> < <</B 2>> stream\nxyz\nendstream";
    const auto later = CPdfStream::ParseFromBuf(replaced.data(), int(replaced.size()), consumed);
    // The later dictionary takes the place of the earlier one as a whole; the entries are not
    // merged.
    EXPECT_EQ(later->GetDictionary().Lookup("A"), nullptr);
    EXPECT_NE(later->GetDictionary().Lookup("B"), nullptr);
}

// /Length given by reference: the loader resolves it, and the value decides
// like a direct one.
TEST(Indirect, ResolvedStreamLengthDecidesWhereTheDataEnds)
{
    const std::string text = "7 0 obj\n<< /Length 8 0 R /Filter /X >>\nstream\nabc\r\nendstream\nendobj";
    // The reference is read from the raw body, before anything is parsed. Without a resolved
    // value, the parse treats CR LF as the line end and finds "abc".
    auto unresolved = Cut(text);
    const auto reference = unresolved->GetStreamLengthReference();
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(reference->GetNumber(), 8);
    EXPECT_EQ(reference->GetGeneration(), 0);
    auto* guessed = dynamic_cast<CPdfStream*>(unresolved->GetObject());
    ASSERT_NE(guessed, nullptr);
    EXPECT_EQ(std::string(guessed->GetData(), guessed->GetDataLength()), "abc");

    auto resolved = Cut(text);
    // This has to come before GetObject(), because the first parse fixes where the data ends. With
    // 4 the CR belongs to the data and only the LF is the line end.
    resolved->SetResolvedStreamLength(4);
    auto* stream = dynamic_cast<CPdfStream*>(resolved->GetObject());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::string(stream->GetData(), stream->GetDataLength()), "abc\r");
    EXPECT_EQ(Rendered(*stream->GetDictionary().Lookup("Length")), "8 0 R");

    // There is nothing to resolve for a direct length, a dictionary without a stream, a body that
    // is no dictionary, or a dictionary left open. The last one gives no value rather than an
    // exception.
    for (const char* body : {"<< /Length 4 >> stream\nabcd\nendstream", "<< /Length 8 0 R >>",
                             "[8 0 R] stream", "<< /Length 8 0 R stream"}) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(Cut(std::string("1 0 obj ") + body + " endobj")->GetStreamLengthReference().has_value());
    }
}

TEST(Indirect, LooksLikeDictionaryAndHasStreamKeywordWithoutParsing)
{
    struct ShapeCase {
        const char* body;
        bool hasStream;
        bool looksLikeDictionary;
    };
    // The keyword is looked for as plain text, so even "(stream)" counts as a hit. The dictionary
    // check skips white space and comments first, wants "<<" next, and says no as soon as the
    // keyword is present.
    const ShapeCase cases[] = {
        {" \r\n<< /A 1 >>", false, true}, {"<<>>stream\nx\nendstream", true, false},
        {"[<<>>]", false, false},         {"\f<<>>", false, true},
        {"%c\n<<>>", false, true},        {"%<<\n/A", false, false},
        {"(stream)", true, false},        {"(strea", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto indirect = Cut(std::string("1 0 obj") + c.body + "endobj");
        EXPECT_EQ(indirect->HasStreamKeyword(), c.hasStream);
        EXPECT_EQ(indirect->LooksLikeDictionary(), c.looksLikeDictionary);
    }

    // Without a raw body both answers come from the type of the object held, so even an empty
    // stream counts as having the keyword.
    CPdfIndirect holder(1, 0);
    holder.SetObject(std::make_unique<CPdfStream>());
    EXPECT_TRUE(holder.HasStreamKeyword());
    EXPECT_FALSE(holder.LooksLikeDictionary());
    holder.SetObject(std::make_unique<CPdfDictionary>());
    EXPECT_FALSE(holder.HasStreamKeyword());
    EXPECT_TRUE(holder.LooksLikeDictionary());
}

} // namespace
