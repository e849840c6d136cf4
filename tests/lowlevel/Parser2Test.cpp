/*
 * Feeds short PDF fragments to the parser from memory and checks the kind and value of the objects
 * that come back. A small fixture owns both the text and the parser: tests that need several
 * objects in a row keep it and call Next repeatedly, the others use ParseOne for the first object
 * only. Malformed input has fixed outcomes too: some of it yields an error object, some a repaired
 * value, and a wrong stream length throws.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdf/base/PdfExcpt.h"
#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfMemoryStream.h"
#include "pdf/lowlevel/PdfParser2.h"
#include "pdf/lowlevel/PdfStream2.h"

namespace {

// Parses every object of `text` in turn. The text must outlive the parser.
class Parsed {
public:
    explicit Parsed(const std::string& text)
        : m_text(text),
          m_parser(nullptr, new CPdfMemoryStream(reinterpret_cast<const unsigned char*>(m_text.data()), 0,
                                                 static_cast<int>(m_text.size())))
    {
    }
    CPdfObject2 Next()
    {
        CPdfObject2 out;
        m_parser.ReadObject(out);
        return out;
    }

private:
    // The declaration order matters: m_text is built before the parser that points into its
    // characters, and destroyed after it.
    std::string m_text;
    CPdfParser2 m_parser;
};

// The temporary fixture dies when this returns, so the object handed back outlives its parser and
// text. A test that goes on to read stream data keeps a named Parsed instead.
CPdfObject2 ParseOne(const std::string& text)
{
    return Parsed(text).Next();
}

} // namespace

TEST(Parser2, Scalars)
{
    struct Case {
        const char* text;
        CPdfObject2::Kind kind;
        // Compared for ints, reals and bools only; for the other kinds the 0 is filler.
        double number;
    };
    // Only the first object of each text is checked. A lone minus sign counts as the int 0, a
    // leading plus makes a command, "1.5.2" stops at the second point and gives 1.5, and an int
    // too large for 32 bits is clamped to 2147483647.
    const Case cases[] = {
        {"42", CPdfObject2::kInt, 42},
        {"-17", CPdfObject2::kInt, -17},
        {"-.5", CPdfObject2::kReal, -0.5},
        {"3.", CPdfObject2::kReal, 3},
        {"-", CPdfObject2::kInt, 0},
        {"+5", CPdfObject2::kCommand, 0},
        {"1.5.2", CPdfObject2::kReal, 1.5},
        {"true", CPdfObject2::kBool, 1},
        {"false", CPdfObject2::kBool, 0},
        {"null", CPdfObject2::kNull, 0},
        {"obj", CPdfObject2::kCommand, 0},
        {"{", CPdfObject2::kError, 0},
        {"}", CPdfObject2::kError, 0},
        {")", CPdfObject2::kError, 0},
        {">", CPdfObject2::kError, 0},
        {"", CPdfObject2::kEndOfData, 0},
        {"% only a comment", CPdfObject2::kEndOfData, 0},
        {"99999999999", CPdfObject2::kInt, 2147483647},
    };
    for (const Case& c : cases) {
        const CPdfObject2 obj = ParseOne(c.text);
        EXPECT_EQ(obj.GetKind(), c.kind) << c.text;
        if (obj.IsInt()) {
            EXPECT_EQ(obj.GetInt(), c.number) << c.text;
        } else if (obj.IsReal()) {
            EXPECT_DOUBLE_EQ(obj.GetReal(), c.number) << c.text;
        } else if (obj.IsBool()) {
            EXPECT_EQ(obj.GetBool(), c.number != 0) << c.text;
        }
    }
}

TEST(Parser2, StringsAndNames)
{
    struct Case {
        const char* text;
        CPdfObject2::Kind kind;
        // A std::string rather than a C string, so that the expected result of "<>" can be a
        // single zero byte.
        std::string bytes;
    };
    // An octal escape takes at most three digits, so \0053 is byte 5 followed by the character 3,
    // and \777 (0x1FF) keeps its low byte 0xFF. A missing last hex digit counts as 0: <486> gives
    // 0x48 0x60, which is "H`", and /A#4 gives 0x40, "@". A # with no hex digit after it stays in
    // the name.
    const Case cases[] = {
        {"(a\\(b\\)c)", CPdfObject2::kString, "a(b)c"},
        {"(\\101)", CPdfObject2::kString, "A"},
        {"(x(nested)y)", CPdfObject2::kString, "x(nested)y"},
        {"(\\n\\r\\t\\b\\f\\\\\\q)", CPdfObject2::kString, "\n\r\t\b\f\\q"},
        {"(line\\\r\nnext\\\nend)", CPdfObject2::kString, "linenextend"},
        {"(\\0053)", CPdfObject2::kString, "\0053"},
        {"(\\777)", CPdfObject2::kString, "\377"},
        {"(unterminated", CPdfObject2::kString, "unterminated"},
        {"<48656C6C6F>", CPdfObject2::kHexString, "Hello"},
        {"<48 65 6c\n6C 6F>", CPdfObject2::kHexString, "Hello"},
        {"<486>", CPdfObject2::kHexString, "H`"},
        {"<>", CPdfObject2::kHexString, std::string(1, '\0')},
        {"/A#42", CPdfObject2::kName, "AB"},
        {"/A#4", CPdfObject2::kName, "A@"},
        {"/A#4x", CPdfObject2::kName, "A@"},
        {"/A#zz", CPdfObject2::kName, "A#zz"},
        {"/Type/Page", CPdfObject2::kName, "Type"},
        {"/", CPdfObject2::kName, ""},
    };
    for (const Case& c : cases) {
        const CPdfObject2 obj = ParseOne(c.text);
        EXPECT_EQ(obj.GetKind(), c.kind) << c.text;
        if (obj.IsName()) {
            EXPECT_EQ(obj.GetName(), c.bytes) << c.text;
        } else {
            EXPECT_EQ(obj.GetStringBytes(), c.bytes) << c.text;
        }
    }
    // Zero bytes inside a string are kept.
    EXPECT_EQ(ParseOne(std::string("(a\0b)", 5)).GetStringBytes(), std::string("a\0b", 3));
}

TEST(Parser2, ReferencesArraysAndDictionaries)
{
    // Two ints become a reference only if an R follows. The second "12 0" ends in obj, so the
    // parser must hand back both ints and the command one by one after looking ahead.
    Parsed refs("12 0 R 12 0 obj");
    CPdfObject2 first = refs.Next();
    ASSERT_TRUE(first.IsRef());
    EXPECT_EQ(first.GetRefNum(), 12);
    EXPECT_EQ(first.GetRefGen(), 0);
    EXPECT_EQ(refs.Next().GetInt(), 12);
    EXPECT_EQ(refs.Next().GetInt(), 0);
    EXPECT_TRUE(refs.Next().IsCommand("obj"));
    EXPECT_TRUE(refs.Next().IsEndOfData());

    // "2 0 R" fills one slot, which makes six elements with indexes 0 to 5; asking for index 6
    // gives null instead of failing.
    const CPdfObject2 array = ParseOne("[1 2 0 R /N (s) [true] << /K 3 >>]");
    ASSERT_TRUE(array.IsArray());
    CPdfArray2* a = array.GetArray();
    ASSERT_EQ(a->GetCount(), 6);
    CPdfObject2 element;
    EXPECT_TRUE(a->GetRaw(1, element).IsRef());
    EXPECT_TRUE(a->Get(1, element).IsRef()); // no xref: nothing to resolve through
    EXPECT_TRUE(a->Get(4, element).IsArray());
    EXPECT_TRUE(a->Get(5, element).IsDict());
    EXPECT_TRUE(a->Get(6, element).IsNull());

    // Keys A, B, D and E make the count of 4: the second /A adds no entry, and the stray 5 is
    // passed over without shifting the key and value pairs after it.
    const CPdfObject2 dict = ParseOne("<< /A 1 /A 2 5 /B /C /D [ ] /E >>");
    ASSERT_TRUE(dict.IsDict());
    CPdfDictionary2* d = dict.GetDict();
    CPdfObject2 value;
    EXPECT_EQ(d->Lookup("A", value).GetInt(), 1); // the first value wins
    EXPECT_TRUE(d->Lookup("B", value).IsName("C"));
    EXPECT_TRUE(d->Lookup("D", value).IsArray());
    EXPECT_TRUE(d->Lookup("Missing", value).IsNull());
    EXPECT_EQ(d->GetCount(), 4); // the Int key position was skipped; E has ">>" as its value
}

TEST(Parser2, CopiesShareContainersAndFreeReleases)
{
    // Both objects point at the same dictionary, and Free gives up only one object's hold on it,
    // so the copy must still find its entries. The hex string below has to keep its decoded bytes
    // and its original digits in the same way.
    CPdfObject2 dict = ParseOne("<< /K (v) >>");
    CPdfObject2 copy = dict;
    EXPECT_EQ(copy.GetDict(), dict.GetDict());
    dict.Free();
    EXPECT_TRUE(dict.IsNone());
    CPdfObject2 value;
    EXPECT_EQ(copy.GetDict()->Lookup("K", value).GetStringBytes(), "v");

    CPdfObject2 hex = ParseOne("<414243>");
    CPdfObject2 hexCopy = hex;
    hex.Free();
    EXPECT_EQ(hexCopy.GetStringBytes(), "ABC");
    EXPECT_EQ(hexCopy.GetHexDigits(), "414243");
}

TEST(Parser2, HostileNestingAndOpenContainersEnd)
{
    // Nesting this deep would exhaust the stack if each level cost an unbounded recursion. The
    // parser has to come back with an array although no bracket is ever closed.
    const std::string deep(100000, '[');
    const CPdfObject2 array = ParseOne(deep);
    EXPECT_TRUE(array.IsArray());
    // The 50000 characters pair up into 25000 dictionary openings.
    const CPdfObject2 dict = ParseOne(std::string(50000, '<') + "/A");
    EXPECT_TRUE(dict.IsDict());
    EXPECT_TRUE(ParseOne("[1 2 3").IsArray());
    EXPECT_TRUE(ParseOne("<< /A 1 /B").IsDict());
}

TEST(Parser2, StreamsInMemory)
{
    // Length counts from the byte after the line break that follows the stream keyword, so the
    // \r\n is not part of the five bytes.
    const std::string text = "<< /Length 5 >>\nstream\r\nhello\nendstream 7";
    Parsed parsed(text);
    CPdfObject2 stream = parsed.Next();
    ASSERT_TRUE(stream.IsStream());
    CPdfStream2* s = stream.GetStream();
    s->Reset();
    std::string data;
    for (int c = s->GetChar(); c != kEndOfData; c = s->GetChar())
        data += static_cast<char>(c);
    EXPECT_EQ(data, "hello");
    EXPECT_EQ(parsed.Next().GetInt(), 7); // parsing goes on after endstream

    // After three bytes the parser meets "lo" where endstream belongs, and that throws. The cases
    // below, a Length that is a name or negative and a filter that is not accepted, give an error
    // object instead.
    EXPECT_THROW(ParseOne("<< /Length 3 >> stream\nhello\nendstream"), PdfExcpt);
    EXPECT_TRUE(ParseOne("<< /Length /X >> stream\nhello\nendstream").IsError());
    EXPECT_TRUE(ParseOne("<< /Length -4 >> stream\nhello\nendstream").IsError());
    EXPECT_TRUE(ParseOne("<< /Length 5 /Filter /LZWDecode >> stream\nhello\nendstream").IsError());
}
