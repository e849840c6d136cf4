// Rendered forms of every object class, and the rendering bounds callers size
// their buffers by.
#include "pdf/objects/PdfObjects.h"
#include "support/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// The object is built by a function so that this happens inside the test. If the table held the
// objects themselves, an exception from ParseBody would end the program before any test ran.
struct RenderCase {
    const char* label;
    std::function<std::unique_ptr<IPdfObject>()> build;
    std::string expected;
};

CPdfArray NumbersArray(int count)
{
    CPdfArray array;
    for (int i = 1; i <= count; ++i)
        array.Add(CPdfNumeric(i));
    return array;
}

// Returns a clone because the object passed in is often a temporary that is gone once the call's
// expression ends. Cases built this way therefore check Clone along with the rendering.
std::unique_ptr<IPdfObject> Make(const IPdfObject& object)
{
    return object.Clone();
}

// Some rows fix less obvious choices. A real that rounds to zero loses its minus sign: -1e-9 gives
// "0". In a literal string, brackets, backslashes, CR and LF are escaped, while tab, zero and 0xFF
// are written as raw bytes, so that expected text needs an explicit length of 13.
const RenderCase kRenderCases[] = {
    {"null", [] { return Make(CPdfNull()); }, "null"},
    {"true", [] { return Make(CPdfBoolean(true)); }, "true"},
    {"false", [] { return Make(CPdfBoolean(false)); }, "false"},
    {"integer", [] { return Make(CPdfNumeric(-3)); }, "-3"},
    {"real", [] { return Make(CPdfNumeric(0.5)); }, "0.5"},
    {"real without its final zeros", [] { return Make(CPdfNumeric(-12.25)); }, "-12.25"},
    {"real that is whole", [] { return Make(CPdfNumeric(3.0)); }, "3"},
    {"real rounded to six decimals", [] { return Make(CPdfNumeric(1.0 / 3)); }, "0.333333"},
    {"real too small for six decimals", [] { return Make(CPdfNumeric(-1e-9)); }, "0"},
    {"reference", [] { return Make(CPdfIndirectRef(12, 3)); }, "12 3 R"},
    {"name with space", [] { return Make(CPdfName("A B")); }, "/A#20B"},
    {"name with hash", [] { return Make(CPdfName("A#B")); }, "/A#B"},
    {"name with delimiters", [] { return Make(CPdfName("a/(b)\t")); }, "/a#2f#28b#29#09"},
    {"string bytes", [] { return Make(CPdfString("ab", 2)); }, "<6162>"},
    {"string high bytes", [] { return Make(CPdfString("\xFF\x00", 2)); }, "<ff00>"},
    {"hex string keeps its digits", [] { return ParseBody("<6A 6b>"); }, "<6A6b>"},
    {"literal stays literal", [] { return ParseBody("(a\\051b)"); }, "(a\\)b)"},
    {"literal escapes what would end it or read as another byte",
     [] { return ParseBody("(\\(\\\\\\r\n\\t\\000\\377)"); }, std::string("(\\(\\\\\\r\\n\t\0\xff)", 13)},
    {"literal given hex digits writes their bytes",
     [] {
         // The string was parsed as a literal and stays one when given digits. 28 is "(", which
         // must be escaped, and the odd last digit F is completed with a zero to F0.
         auto string = ParseBody("(x)");
         static_cast<CPdfString&>(*string).SetHexDigits("28F", 3);
         return string;
     },
     "(\\(\xf0)"},
    {"empty array", [] { return Make(CPdfArray()); }, "[]"},
    {"three numbers", [] { return Make(NumbersArray(3)); }, "[ 1 2 3]"},
    {"line feed before every tenth", [] { return Make(NumbersArray(12)); }, "[ 1 2 3 4 5 6 7 8 9\n10 11 12]"},
    {"empty dictionary", [] { return Make(CPdfDictionary()); }, "<<\r\n>>"},
    {"dictionary in key order",
     [] {
         // The keys are set in the reverse of their rendered order, so the expected text shows
         // sorting rather than insertion order.
         CPdfDictionary dictionary;
         dictionary.Set("Type", CPdfName("Page"));
         dictionary.Set("A B", CPdfNumeric(1));
         return Make(dictionary);
     },
     "<<\r\n/A#20B 1\r\n/Type /Page\r\n>>"},
    {"stream",
     [] {
         CPdfStream stream;
         // /Length is never set here; it appears in the rendering as 3, the size of this data.
         stream.SetData("abc");
         return Make(stream);
     },
     "<<\r\n/Length 3\r\n>>\r\nstream\r\nabc\r\nendstream"},
    {"indirect with object",
     [] {
         CPdfIndirect indirect(7, 1);
         indirect.SetObject(std::make_unique<CPdfBoolean>(false));
         return Make(indirect);
     },
     "7 1 obj\r\nfalse\r\nendobj"},
    {"indirect never parsed renders its raw body",
     [] {
         // The number written comes from the arguments, 4 and 0, not from the "99 0 obj" in the
         // text. The bytes between obj and endobj are copied as they are, double space included.
         const std::string text = "99 0 obj \n<</A  (x)>>\r\n endobj";
         return std::unique_ptr<IPdfObject>(CPdfIndirect::ParseFromBuf(4, 0, text.data(), int(text.size())));
     },
     "4 0 obj\r\n \n<</A  (x)>>\r\n \r\nendobj"},
};

TEST(Rendering, FormsAreByteExactAndWithinTheBound)
{
    for (const auto& c : kRenderCases) {
        SCOPED_TRACE(c.label);
        const auto object = c.build();
        ASSERT_NE(object, nullptr);
        const std::string text = Rendered(*object);
        EXPECT_EQ(text, c.expected);
        // The bound may be larger than the text but never smaller, since a buffer of that size
        // would be overrun. The cast is needed because the bound belongs to IPdfRenderable, not to
        // IPdfObject.
        EXPECT_GE(dynamic_cast<const IPdfRenderable&>(*object).GetMaxRenderingLen(), int(text.size()));
    }
}

TEST(Rendering, StringInByteFormKeepsItsFormAfterRendering)
{
    CPdfString string("ab", 2);
    EXPECT_EQ(Rendered(string), "<6162>");
    EXPECT_TRUE(string.IsBytes());
    // Had rendering switched the string to its hex digits, the data would now begin with "61"
    // instead of "ab".
    EXPECT_EQ(std::string(string.GetData(), 2), "ab");
}

TEST(Rendering, HugeRealsAreClampedIntoTheBound)
{
    // Values far outside the range, both infinities, and 3e38, which is large but still written
    // unclamped.
    for (const double value : {1e300, -1e300, 1e39, 3e38, HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(value);
        const CPdfNumeric number(value);
        const std::string text = Rendered(number);
        EXPECT_LE(int(text.size()), number.GetMaxRenderingLen());
        const double written = std::strtod(text.c_str(), nullptr);
        EXPECT_LE(std::abs(written), CPdfNumeric::kMaxRenderedReal);
        // Clamping must keep the sign, so negative infinity becomes the largest negative value.
        EXPECT_EQ(written < 0, value < 0);
    }
    // Written out in plain digits, without an exponent.
    EXPECT_EQ(Rendered(CPdfNumeric(3e38)).substr(0, 4), "3000");
}

// Containers used to bound at twice the sum of their children, doubling at
// every level: a few dozen levels overflowed an int.
TEST(Rendering, NestedContainerBoundsStayLinear)
{
    // Built by hand from the inside out, each level taking ownership of the one before, so the
    // parser's nesting limit plays no part.
    std::unique_ptr<IPdfObject> nested = std::make_unique<CPdfString>("xyz", 3);
    for (int level = 0; level < 1000; ++level) {
        if (level % 2 == 0) {
            auto array = std::make_unique<CPdfArray>();
            array->Add(CPdfNull());
            array->Attach(std::move(nested));
            nested = std::move(array);
        } else {
            auto dictionary = std::make_unique<CPdfDictionary>();
            dictionary->Attach("K", std::move(nested));
            dictionary->Set("A B", CPdfNumeric(1.5));
            nested = std::move(dictionary);
        }
    }
    const std::string text = Rendered(*nested);
    const int bound = dynamic_cast<const IPdfRenderable&>(*nested).GetMaxRenderingLen();
    EXPECT_GE(bound, int(text.size()));
    // Each level adds a fixed amount of text, so a sound bound stays within a constant factor. One
    // that doubled at each level would be far past this, or past an int, long before level 1000.
    EXPECT_LT(bound, 10 * int(text.size()));
}

// A renderable whose bound is as large as an int allows.
class CHugeRenderable : public IPdfObject, public IPdfRenderable {
public:
    PdfObjectType GetType() const override { return PdfObjectType::Null; }
    std::unique_ptr<IPdfObject> Clone() const override { return std::make_unique<CHugeRenderable>(); }
    // Fits an int by itself but leaves room for only 10 more. Two of them added in an int would
    // wrap to -22.
    int GetMaxRenderingLen() const override { return INT_MAX - 10; }
    // The bound must throw before anything is written, so reaching this is a failure.
    void Render(char**, int*) const override { ADD_FAILURE() << "must not be rendered"; }
};

TEST(Rendering, BoundsPastIntMaxThrowInsteadOfWrapping)
{
    CPdfArray array;
    array.Add(CHugeRenderable());
    array.Add(CHugeRenderable());
    EXPECT_TRUE(ThrowsPdfExcpt([&] { array.GetMaxRenderingLen(); }, "CPdfArray::GetMaxRenderingLen()",
                               "Rendering length exceeds the supported size"));

    CPdfDictionary dictionary;
    // One is enough here: the brackets, the key and the line ends already need more than the 10
    // left.
    dictionary.Set("Huge", CHugeRenderable());
    EXPECT_TRUE(ThrowsPdfExcpt([&] { dictionary.GetMaxRenderingLen(); },
                               "CPdfDictionary::GetMaxRenderingLen()",
                               "Rendering length exceeds the supported size"));

    CPdfStream stream;
    stream.GetDictionary().Set("Huge", CHugeRenderable());
    stream.SetData(std::string(100, 'x'));
    // The stream asks its dictionary for a bound first, so the dictionary's context is the one
    // reported.
    EXPECT_TRUE(ThrowsPdfExcpt([&] { stream.GetMaxRenderingLen(); }, "CPdfDictionary::GetMaxRenderingLen()",
                               "Rendering length exceeds the supported size"));

    CPdfIndirect indirect(1, 0);
    // The "1 0 obj" and "endobj" lines add 17 characters, more than the 10 left.
    indirect.SetObject(std::make_unique<CHugeRenderable>());
    EXPECT_TRUE(ThrowsPdfExcpt([&] { indirect.GetMaxRenderingLen(); }, "CPdfIndirect::GetMaxRenderingLen()",
                               "Rendering length exceeds the supported size"));
}

TEST(Rendering, IndirectWithUnrenderableObjectThrows)
{
    CPdfIndirect indirect(1, 0);
    // An entry can be set as the object but cannot be rendered by itself. The message speaks of
    // NULL even though an object is present.
    indirect.SetObject(std::make_unique<CPdfDictionaryEntry>("K", std::make_unique<CPdfNull>()));
    EXPECT_TRUE(
        ThrowsPdfExcpt([&] { indirect.GetMaxRenderingLen(); }, "unknown", "Error: NULL in indirect object"));
}

TEST(Rendering, EveryRenderBufferHoldsExactlyTheRenderedBytes)
{
    CPdfArray array = NumbersArray(2);
    char* buffer = nullptr;
    // Starts at -1 so that a length left unset by Render would show.
    int length = -1;
    array.Render(&buffer, &length);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer, length), "[ 1 2]");
    // Render allocates the buffer and hands it to the caller, who must free it with delete[].
    delete[] buffer;
}

} // namespace
