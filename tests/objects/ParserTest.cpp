// Parsing object text into objects: the forms each parser accepts, what it
// consumes, and the errors it reports.
#include "pdf/objects/PdfObjects.h"
#include "pdf/objects/PdfValueParser.h"
#include "support/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace {

using ParseFunction = std::function<void(const std::string& text)>;

// Turns a parser that takes a buffer, a length and a consumed count into a function of the text
// alone. The parsed object and the count are dropped, so a call shows only whether the parser
// throws, which is all the error and nesting tests look at.
template <typename Parse> ParseFunction Discarding(Parse parse)
{
    return [parse](const std::string& text) {
        int consumed = 0;
        parse(text.data(), int(text.size()), consumed);
    };
}

const ParseFunction kNull = Discarding(CPdfNull::ParseFromBuf);
const ParseFunction kBoolean = Discarding(CPdfBoolean::ParseFromBuf);
const ParseFunction kNumeric = Discarding(CPdfNumeric::ParseFromBuf);
const ParseFunction kName = Discarding(CPdfName::ParseFromBuf);
const ParseFunction kString = Discarding(CPdfString::ParseFromBuf);
// A lambda is needed because this parser can also be called with a fourth argument, as the
// tentative test does, so its bare name would not do where Discarding expects a callable with
// exactly three.
const ParseFunction kReference = Discarding([](const char* buf, int length, int& consumed) {
    return CPdfIndirectRef::ParseFromBuf(buf, length, consumed);
});
const ParseFunction kArray = Discarding([](const char* buf, int length, int& consumed) {
    return CPdfArray::ParseFromBuf(buf, length, consumed);
});
const ParseFunction kDictionary = Discarding([](const char* buf, int length, int& consumed) {
    return CPdfDictionary::ParseFromBuf(buf, length, consumed);
});
const ParseFunction kStream = Discarding([](const char* buf, int length, int& consumed) {
    return CPdfStream::ParseFromBuf(buf, length, consumed);
});
// Goes through the parsing of an indirect object's whole body rather than one object's own parser.
// That is why "1 2" is an error here: the body must hold a single object, while the other parsers
// stop after theirs and leave the rest.
const ParseFunction kBody = [](const std::string& body) { ParseBody(body); };

// One text that must be refused. The context names the parser that throws, which need not be the
// one called: "[/A#00]" is given to the array parser, but the error carries the name parser's
// context.
struct ErrorCase {
    const ParseFunction* parse;
    std::string text;
    const char* context;
    const char* message;
};

const char* const kNullContext = "CPdfNull::ParseFromBuf()";
const char* const kBooleanContext = "CPdfBoolean::ParseFromBuf()";
const char* const kNumericContext = "CPdfNumeric::ParseFromBuf()";
const char* const kNameContext = "CPdfName::ParseFromBuf()";
const char* const kStringContext = "CPdfString::ParseFromBuf()";
const char* const kReferenceContext = "CPdfIndirectRef::ParseFromBuf()";
const char* const kArrayContext = "CPdfArray::ParseFromBuf()";
const char* const kDictionaryContext = "CPdfDictionary::ParseFromBuf()";
const char* const kStreamContext = "CPdfStream::ParseFromBuf()";
const char* const kBodyContext = "CPdfIndirect::InternalParse()";

// Several rows sit on a boundary between two errors. "tru" is too short to be looked at, while
// "fals" is long enough and fails as a mismatch. "1  0 R" fails in the number parser, because the
// strict reference parser takes one space and the second number then starts on another and is
// empty. In "[1 0 Rx]" the R runs on into x, so no reference is read and the x is left as an
// unknown object. In "[1 % ]" the comment swallows the bracket.
const ErrorCase kErrorCases[] = {
    {&kNull, "nul", kNullContext, "Not enough data"},
    {&kNull, "nill", kNullContext, "Not null object"},
    {&kBoolean, "tru", kBooleanContext, "Not enough data available"},
    {&kBoolean, "fals", kBooleanContext, "Failed to parse"},
    {&kBoolean, "falsy", kBooleanContext, "Failed to parse"},
    {&kNumeric, "12a", kNumericContext, "Unexpected non-numeric character"},
    {&kNumeric, "/12", kNumericContext, "Error - zero-length numeric value"},
    {&kNumeric, "", kNumericContext, "Error - zero-length numeric value"},
    {&kName, "Name", kNameContext, "Failed to parse"},
    {&kName, "/A#00", kNameContext, "Failed to convert number after '#' sign"},
    {&kName, "/A#4", kNameContext, "Invalid hex digit after '#' sign"},
    {&kName, "/A#g1", kNameContext, "Invalid hex digit after '#' sign"},
    {&kString, "abc", kStringContext, "Incorrect open bracket."},
    {&kString, "(a(b)", kStringContext,
     "Malformed string - trailing ')' not found or unbalanced number of '(' and ')'"},
    {&kString, "(abc\\", kStringContext,
     "Malformed string - trailing ')' not found or unbalanced number of '(' and ')'"},
    {&kString, "<4g>", kStringContext, "Invalid character in hex string - not hex digit"},
    {&kString, "<41 42", kStringContext,
     "Malformed string - trailing '>' not found or unbalanced number of '<' and '>'"},
    {&kReference, "1 0", kReferenceContext, "Not enough data available"},
    {&kReference, "1\n0 R", kReferenceContext, "Unexpected character in reference"},
    {&kReference, "1 0\tR", kReferenceContext, "Unexpected character in reference"},
    {&kReference, "1 0 X", kReferenceContext, "'R' token expected"},
    {&kReference, "1  0 R", kNumericContext, "Error - zero-length numeric value"},
    {&kArray, "  (1)", kArrayContext, "Incorrect open bracket"},
    {&kArray, "[1 2", kArrayContext, "Closing bracket not found"},
    {&kArray, "[1 ) 2]", kArrayContext, "Unexpected delimiter in array"},
    {&kArray, "[1 {2}]", kArrayContext, "Unexpected delimiter in array"},
    {&kArray, "[1 x]", kArrayContext, "Unrecognized object found"},
    {&kArray, "[1 0 Rx]", kArrayContext, "Unrecognized object found"},
    {&kArray, "[1 % ]", kArrayContext, "Closing bracket not found"},
    {&kArray, "[(a", kArrayContext, "End of buffer reached unexpectedly"},
    {&kArray, "[(a)", kArrayContext, "Closing bracket not found"},
    {&kArray, "[/A#00]", kNameContext, "Failed to convert number after '#' sign"},
    {&kDictionary, "<<>", kDictionaryContext, "Not enough data available."},
    {&kDictionary, "<[/A 1]>", kDictionaryContext, "Incorrect open bracket"},
    {&kDictionary, "<< 1 2 >>", kDictionaryContext, "Dictionary key is not a name"},
    {&kDictionary, "<< (k) 2 >>", kDictionaryContext, "Dictionary key is not a name"},
    {&kDictionary, "<< /A ) >>", kDictionaryContext, "Unexpected delimiter in dictionary object"},
    {&kDictionary, "<< /A 1 >", kDictionaryContext, "End of buffer reached unexpectedly"},
    {&kDictionary, "<< /A 1 ", kDictionaryContext, "End of buffer reached unexpectedly"},
    {&kDictionary, "<< /A (", kDictionaryContext, "End of buffer reached unexpectedly"},
    {&kDictionary, "<< /A x >>", kDictionaryContext, "Unrecognized object found"},
    {&kStream, "  ", kStreamContext, "Unexpected end of buffer"},
    {&kStream, "<<>> <", kStreamContext, "Unexpected end of buffer"},
    {&kStream, "<<>> ] stream\nx\nendstream", kStreamContext, "Unexpected delimiter"},
    {&kStream, "<<>> x stream\nx\nendstream", kStreamContext, "Unexpected character token"},
    {&kStream, "<<>> stream\nxy", kStreamContext, "Unexpected end of buffer"},
    {&kStream, "<<>> stream\nabcdefghijklmn", kStreamContext, "Unexpected character token"},
    {&kStream, "<<>> strain\nabcdefghijklmnendstream", kStreamContext, "Unexpected character token"},
    {&kBody, "1 2", kBodyContext, "Multiple objects"},
    {&kBody, "<<>> /A", kBodyContext, "Multiple objects"},
    {&kBody, " ) ", kBodyContext, "Unexpected delimiter"},
    {&kBody, " x ", kBodyContext, "Unexpected character token"},
    {&kBody, "[1] stream\nabc\nendstream", kBodyContext, "Unexpected character token"},
    {&kBody, " stream\nabc\nendstream", kBodyContext, "Unexpected character token"},
};

TEST(Parser, ErrorsCarryTheParsersContextAndMessage)
{
    for (const auto& c : kErrorCases) {
        SCOPED_TRACE(c.text);
        // The parser runs inside the lambda so that ThrowsPdfExcpt can catch what it throws and
        // compare both strings. A text refused for another reason than the one in its row
        // therefore fails as well.
        EXPECT_TRUE(ThrowsPdfExcpt([&] { (*c.parse)(c.text); }, c.context, c.message));
    }
}

// The expected bytes are a std::string with its own length, because an escape such as \000 decodes
// to a zero byte that would end a C string early.
struct LiteralCase {
    std::string text;
    std::string bytes;
};

// An octal escape takes at most three digits and stops at the first character that is not one:
// \0012 is byte 1 followed by the character 2, and \53x is 053, or 43, which is "+", followed by
// x. \777 is 511, of which the low eight bits, 0xFF, are kept. A backslash before a character with
// no special meaning, as in \x, is dropped.
const LiteralCase kLiteralCases[] = {
    {"(a(b)c)", "a(b)c"},
    {"(a(b(c)d)e)", "a(b(c)d)e"},
    {"(\\101)", "A"},
    {"(\\7)", "\x07"},
    {"(\\53x)", "+x"},
    {"(\\0012)", std::string("\x01", 1) + "2"},
    {"(\\777)", "\xFF"},
    {"(\\000)", std::string(1, '\0')},
    {"(\\x)", "x"},
    {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f"},
    {"(\\\\\\(\\))", "\\()"},
    {"(a\\\r\nb)", "a\nb"},
    {"(a\\\nb)", "ab"},
    {"(a\\\rb)", "ab"},
    {"(line\r\nend)", "line\r\nend"},
    {"()", ""},
};

TEST(Parser, LiteralStringsResolveEscapesAndNesting)
{
    for (const auto& c : kLiteralCases) {
        SCOPED_TRACE(c.text);
        // With more text after the closing bracket, the consumed count can only match if the
        // parser stops at the balancing ")" and not at the end of the buffer.
        const std::string text = c.text + " trailing";
        int consumed = 0;
        const auto string = CPdfString::ParseFromBuf(text.data(), int(text.size()), consumed);
        EXPECT_TRUE(string->IsBytes());
        EXPECT_EQ(std::string(string->GetData(), string->GetLength()), c.bytes);
        EXPECT_EQ(consumed, int(c.text.size()));
    }
}

TEST(Parser, HexStringsKeepTheirDigitsUntilConverted)
{
    // White space between the digits is dropped while parsing, but the digits stay as text:
    // "48656c" is six characters, not yet three bytes.
    const std::string text = "<48 65\n6c>";
    int consumed = 0;
    const auto string = CPdfString::ParseFromBuf(text.data(), int(text.size()), consumed);
    EXPECT_EQ(consumed, int(text.size()));
    EXPECT_FALSE(string->IsBytes());
    EXPECT_STREQ(string->GetString(), "48656c");
    // Converts the object in place, pairing the digits: 48 is H, 65 is e and 6c is l. The digits
    // can no longer be read from the object afterwards, so they are checked first.
    string->ToBytes();
    EXPECT_STREQ(string->GetString(), "Hel");
}

TEST(Parser, NumbersConvertAsFarAsTheyRead)
{
    // Both values are checked in each row. The getters do not convert into each other: GetReal
    // gives 0 for an integer and GetInt gives 0 for a real, hence the zeros in the table.
    struct NumberCase {
        const char* text;
        bool isInteger;
        int intValue;
        double realValue;
        int consumed;
    };
    // The value and the consumed count can part ways. "1.2.3" reads as 1.2 and "1-2" as 1, yet the
    // whole run of number characters is consumed, so the leftover is not taken for another object.
    // The run ends before a space or delimiter: "+5/" consumes 2. Integers beyond the range of an
    // int are clamped to INT_MAX or INT_MIN rather than wrapped.
    const NumberCase cases[] = {
        {"42", true, 42, 0, 2},
        {"-3 ", true, -3, 0, 2},
        {"+5/", true, 5, 0, 2},
        {"0.5]", false, 0, 0.5, 3},
        {".25", false, 0, 0.25, 3},
        {"-.5", false, 0, -0.5, 3},
        {"1.2.3", false, 0, 1.2, 5},
        {"--5", true, 0, 0, 3},
        {"1-2", true, 1, 0, 3},
        {"99999999999", true, INT_MAX, 0, 11},
        {"-99999999999", true, INT_MIN, 0, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int consumed = 0;
        const auto number = CPdfNumeric::ParseFromBuf(c.text, int(std::strlen(c.text)), consumed);
        EXPECT_EQ(number->IsInteger(), c.isInteger);
        EXPECT_EQ(number->GetInt(), c.intValue);
        EXPECT_DOUBLE_EQ(number->GetReal(), c.realValue);
        EXPECT_EQ(consumed, c.consumed);
    }
}

TEST(Parser, NamesResolveHashEscapes)
{
    // #20 becomes a space and #2f a slash, in lower-case hex too. The escaped slash does not end
    // the name but the bare "(" does, so 9 of the 10 characters are consumed.
    const std::string text = "/A#20B#2f(";
    int consumed = 0;
    const auto name = CPdfName::ParseFromBuf(text.data(), int(text.size()), consumed);
    EXPECT_EQ(name->GetName(), "A B/");
    EXPECT_EQ(consumed, 9);

    // A slash with nothing after it is a valid, empty name. Only the slash is consumed, and the
    // space stays for the caller.
    const std::string empty = "/ x";
    EXPECT_EQ(CPdfName::ParseFromBuf(empty.data(), 3, consumed)->GetName(), "");
    EXPECT_EQ(consumed, 1);
}

TEST(Parser, BooleanAndNullIgnoreWhatFollows)
{
    int consumed = 0;
    // Only the keyword itself is matched, so 4 of the 5 characters are consumed. Whether X may
    // follow is left to the caller.
    EXPECT_TRUE(CPdfBoolean::ParseFromBuf("trueX", 5, consumed)->GetValue());
    EXPECT_EQ(consumed, 4);
    EXPECT_FALSE(CPdfBoolean::ParseFromBuf("false", 5, consumed)->GetValue());
    EXPECT_EQ(consumed, 5);
    CPdfNull::ParseFromBuf("nullity", 7, consumed);
    EXPECT_EQ(consumed, 4);
}

TEST(Parser, TentativeReferencesNeverThrow)
{
    // In tentative mode a text that is no reference gives a null pointer instead of an exception,
    // which lets a caller try a reference first and fall back to a plain number.
    struct RefCase {
        const char* text;
        bool isReference;
        int consumed;
    };
    // Any white space or comment may stand between the parts here, although the strict mode
    // refuses "1\n0 R". In "1 0 % c\nR]" the comment runs to the line feed and R is the ninth
    // character, so 9 are consumed. In "1 0 % R" the comment takes the R with it and nothing is
    // found. The R must also end there, so "1 0 RG" is no reference.
    const RefCase cases[] = {
        {"1 0 R", true, 5},       {"12 3 R/", true, 6},    {"1 \n\t 0 R", true, 8}, {"1\n0\r\nR", true, 6},
        {"1 0 % c\nR]", true, 9}, {"1%c\r0%\nR", true, 8}, {"1 0]", false, 0},      {"1 0 X", false, 0},
        {"1 0 RG", false, 0},     {"1 x R", false, 0},     {"1a 0 R", false, 0},    {"1 0", false, 0},
        {"1.0 0 R", false, 0},    {"-1 0 R", false, 0},    {"1 0 % R", false, 0},   {"1/0 R", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int consumed = 0;
        const auto ref = CPdfIndirectRef::ParseFromBuf(c.text, int(std::strlen(c.text)), consumed, true);
        EXPECT_EQ(ref != nullptr, c.isReference);
        // The count is compared only when a reference was found. The zeros in the other rows are
        // fillers, not a promise that the parser sets consumed to 0.
        if (ref) {
            EXPECT_EQ(consumed, c.consumed);
        }
    }
    int consumed = 0;
    const auto ref = CPdfIndirectRef::ParseFromBuf("12 3 R", 6, consumed);
    EXPECT_EQ(ref->GetNumber(), 12);
    EXPECT_EQ(ref->GetGeneration(), 3);
}

// The expected text is what the object renders to, not the input, so spacing is normalised and
// dictionary keys come out sorted. A change to the rendering will therefore fail these parser
// tests too.
struct ValueCase {
    std::string text;
    std::string rendered; // of the parsed object
};

// Two integers become a reference only if an R follows, so "[1 0]" stays two numbers and "[1 0 R
// 2]" is a reference and a number. The double space in "[1  0 R]" is accepted here although the
// strict reference parser refuses it. White space before the opening bracket is skipped and
// counted as consumed.
const ValueCase kArrayCases[] = {
    {"[1 0 R]", "[ 1 0 R]"},
    {"[1  0 R]", "[ 1 0 R]"},
    {"[1 0]", "[ 1 0]"},
    {"[1 0 R 2]", "[ 1 0 R 2]"},
    {"  [ ]", "[]"},
    {"[/A(b)<63>[true]<</K null>>-1.5]", "[ /A (b) <63> [ true] <<\r\n/K null\r\n>> -1.5]"},
};

TEST(Parser, ArraysParseTheirElements)
{
    for (const auto& c : kArrayCases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text + " 7";
        int consumed = 0;
        const auto array = CPdfArray::ParseFromBuf(text.data(), int(text.size()), consumed);
        EXPECT_EQ(Rendered(*array), c.rendered);
        EXPECT_EQ(consumed, int(c.text.size()));
    }
}

// Comments are white space wherever a parser reads between tokens; a "%" in
// a string is data.
const ValueCase kCommentCases[] = {
    {"[1 % one ]\n2 %two\r3]", "[ 1 2 3]"},
    {"% lead\n[%\n]", "[]"},
    {"[1 % c\n 0 % d\r\n R (100%)]", "[ 1 0 R (100%)]"},
    {"<< % cairo\n/Type /Page % 1\n/Kids [3 0 R % first\n]%\n>>",
     "<<\r\n/Kids [ 3 0 R]\r\n/Type /Page\r\n>>"},
    {"<</A%>>\n1/B(%)>>", "<<\r\n/A 1\r\n/B (%)\r\n>>"},
    {"<< /Title (T) % a note (with parens)\n/A 1 >>", "<<\r\n/A 1\r\n/Title (T)\r\n>>"},
};

// These go through ParseBody, so a comment ahead of the object is covered as well. In
// "<</A%>>\n1/B(%)>>" the first ">>" lies inside a comment and must not close the dictionary: the
// value of /A is the 1 on the next line.
TEST(Parser, CommentsAreWhiteSpace)
{
    for (const auto& c : kCommentCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Rendered(*ParseBody(c.text)), c.rendered);
    }
    // Form feed separates tokens as well.
    EXPECT_EQ(Rendered(*ParseBody("[/A\f1\f2\f0\fR]")), "[ /A 1 2 0 R]");
}

// A repeated key is read to its end but its second value is dropped, so /A stays 1. A lone ">"
// between entries is skipped. In the title rows the value is the string as first closed, (Q), and
// the stray text up to the next ")" is thrown away so that /A 1 is still read.
const ValueCase kDictionaryCases[] = {
    {"<< /A 1 /A 2 >>", "<<\r\n/A 1\r\n>>"},
    {"<< /A 1 > /B 2 >>", "<<\r\n/A 1\r\n/B 2\r\n>>"},
    {"<</Type/Page/Kids[3 0 R]/Parent 2 0 R>>", "<<\r\n/Kids [ 3 0 R]\r\n/Parent 2 0 R\r\n/Type /Page\r\n>>"},
    {"<</D<</E(x)>>/F<41>>>", "<<\r\n/D <<\r\n/E (x)\r\n>>\r\n/F <41>\r\n>>"},
    {"<< /Title (T) /A 1 >>", "<<\r\n/A 1\r\n/Title (T)\r\n>>"},
    {"<< /Title (Q) and A) /A 1 >>", "<<\r\n/A 1\r\n/Title (Q)\r\n>>"},
    {"<< /Title <51> ) /A 1 >>", "<<\r\n/A 1\r\n/Title <51>\r\n>>"},
};

TEST(Parser, DictionariesKeepTheFirstValueAndRepairBrokenTitles)
{
    for (const auto& c : kDictionaryCases) {
        SCOPED_TRACE(c.text);
        int consumed = 0;
        const auto dictionary = CPdfDictionary::ParseFromBuf(c.text.data(), int(c.text.size()), consumed);
        EXPECT_EQ(Rendered(*dictionary), c.rendered);
        EXPECT_EQ(consumed, int(c.text.size()));
    }
    // Only /Title is repaired: elsewhere the stray text is an error.
    EXPECT_TRUE(ThrowsPdfExcpt([] { kDictionary("<< /Subject (Q) and A) /A 1 >>"); }, kDictionaryContext,
                               "Dictionary key is not a name"));
}

// Writes all the openings and then all the closings: "[" and "]" with 2 levels give "[[]]". With
// "<</A " the innermost key is left without a value, which the dictionary parser accepts, as the
// case at the limit shows.
std::string Nested(const std::string& open, const std::string& close, int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

// Hostile files with thousands of "[" must get an error, not a stack overflow.
TEST(Parser, NestingIsBounded)
{
    // Read from the parser, so the cases follow a changed limit. Exactly this many levels must
    // pass and one more must fail, which pins the boundary for arrays and dictionaries alike.
    const int limit = CPdfValueParser::kMaxNestingDepth;
    EXPECT_NO_THROW(kArray(Nested("[", "]", limit)));
    EXPECT_NO_THROW(kDictionary(Nested("<</A ", ">>", limit)));
    EXPECT_TRUE(ThrowsPdfExcpt([&] { kArray(Nested("[", "]", limit + 1)); }, kArrayContext,
                               "Objects nested too deeply"));
    EXPECT_TRUE(ThrowsPdfExcpt([&] { kDictionary(Nested("<</A ", ">>", limit + 1)); }, kDictionaryContext,
                               "Objects nested too deeply"));
    // No bracket is ever closed here, so the depth error must come on the way down. A check made
    // only after the elements were read would come too late.
    EXPECT_TRUE(
        ThrowsPdfExcpt([&] { kBody(std::string(100000, '[')); }, kArrayContext, "Objects nested too deeply"));
    // Arrays and dictionaries alternate, so a count that started afresh at each change of kind
    // would never reach the limit. Which of the two parsers is named in the error can change if
    // the limit changes by one.
    EXPECT_TRUE(ThrowsPdfExcpt([&] { kBody(Nested("[<</A ", ">>]", 50000)); }, kArrayContext,
                               "Objects nested too deeply"));
}

} // namespace
