// Simple (one byte per code) fonts built from hand-written dictionaries.

#include <gtest/gtest.h>

#include "FontFixtures.h"
#include "FontModelFixtures.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/fonts/PdfFont8Bit.h"
#include "pdf/fonts/StandardFonts.h"

namespace {

// Reaches the members that only one-byte fonts have. The cast is to a reference, so a font of
// another class throws std::bad_cast and fails the test instead of yielding a null pointer.
CPdf8BitFont& Simple(const std::unique_ptr<CPdfFont>& font)
{
    return dynamic_cast<CPdf8BitFont&>(*font);
}

TEST(SimpleFontTest, AliasTakesTheStandardFontsNameMetricsAndEncoding)
{
    FontObjects objects;
    auto font = objects.Font("<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold >>");
    ASSERT_TRUE(font->IsOk());
    EXPECT_FALSE(font->IsCIDFont());
    // GetName gives the standard font that the alias stands for, while GetWrittenName keeps the
    // spelling of /BaseFont.
    EXPECT_EQ(font->GetName(), "Helvetica-Bold");
    EXPECT_EQ(font->GetWrittenName(), "Arial,Bold");
    EXPECT_EQ(font->GetType(), CPdfFontType::TrueType);
    // A dictionary written inline is no indirect object, so there is no object number and -1 is
    // reported.
    EXPECT_EQ(font->GetId().GetNumber(), -1);
    // Helvetica-Bold: A 722, space 278, its ascent and box.
    EXPECT_DOUBLE_EQ(font->GetCharWidth('A'), 0.722);
    EXPECT_DOUBLE_EQ(font->GetCharWidth(' '), 0.278);
    EXPECT_DOUBLE_EQ(font->GetAscent(), 0.718);
    EXPECT_DOUBLE_EQ(font->GetDescent(), -0.207);
    // Index 2 is the right edge of the box, scaled like the widths: 1003 becomes 1.003.
    EXPECT_DOUBLE_EQ(font->GetFontBBox()[2], 1.003);
    // A standard font brings its own encoding, even for a TrueType subtype.
    EXPECT_TRUE(Simple(font).HasEncoding());
    EXPECT_EQ(font->GetEncodingName(), "StandardEncoding");
    EXPECT_EQ(UnicodeOf(*font, 0x27), U"\u2019"); // quoteright in StandardEncoding
}

TEST(SimpleFontTest, SubtypeSelectsTheFontType)
{
    // MMType1 is folded into Type1. A name outside the known ones and a string in place of a name
    // both end as Unknown without raising an error.
    const struct {
        const char* subtype;
        CPdfFontType type;
    } cases[] = {
        {"/Type1", CPdfFontType::Type1},       {"/MMType1", CPdfFontType::Type1},
        {"/Type1C", CPdfFontType::Type1C},     {"/Type3", CPdfFontType::Type3},
        {"/TrueType", CPdfFontType::TrueType}, {"/OpenType", CPdfFontType::Unknown},
        {"(Type1)", CPdfFontType::Unknown},
    };
    for (const auto& c : cases) {
        FontObjects objects;
        auto font = objects.Font(std::string("<< /Subtype ") + c.subtype + " /BaseFont /Custom >>");
        EXPECT_EQ(font->GetType(), c.type) << c.subtype;
        // These fonts have no descriptor to take flags from, so each gets the serif flag alone,
        // whatever its subtype.
        EXPECT_EQ(font->GetFlags(), kFontFlagSerif) << "default flags";
    }
}

TEST(SimpleFontTest, DifferencesReplaceNamesOverTheBaseEncoding)
{
    FontObjects objects;
    // A number sets the next code, and each name takes that code and moves on by one: A lands on
    // 65 and B on 66, while a and b would land on 300 and 301.
    auto font = objects.Font("<< /Subtype /Type1 /BaseFont /Custom "
                             "/Encoding << /Differences [32 /space 65 /A /B 300 /a /b -1 /x /Omega] >> >>");
    EXPECT_TRUE(Simple(font).HasEncoding());
    EXPECT_EQ(UnicodeOf(*font, 65), U"A");
    EXPECT_EQ(UnicodeOf(*font, 66), U"B");
    EXPECT_STREQ(font->GetCharName(66), "B");
    // Out-of-range codes change nothing, but still count: -1 /x lands nowhere, 0 takes Omega.
    EXPECT_EQ(UnicodeOf(*font, 0), U"\u2126");
    EXPECT_STREQ(font->GetCharName(67), "C"); // StandardEncoding elsewhere
    EXPECT_EQ(UnicodeOf(*font, 0x60), U"\u2018");
    // StandardEncoding leaves 0x80 unassigned, which shows as a null name and as empty text, not
    // as an error.
    EXPECT_EQ(font->GetCharName(0x80), nullptr);
    EXPECT_EQ(UnicodeOf(*font, 0x80), U"");
}

TEST(SimpleFontTest, GlyphNamesBeyondTheGlyphListGiveTheirCharacters)
{
    // How TeX, groff and font tools name ligature and unlisted glyphs.
    FontObjects objects;
    // The names take codes 1 to 9 in order. Underscores join parts, a suffix after the dot is
    // ignored, and uni may be followed by several groups of four hex digits, so uni00660066 is two
    // letters f.
    auto font =
        objects.Font("<< /Subtype /Type1 /BaseFont /Custom /Encoding << /Differences "
                     "[1 /f_f_i /uniFB01 /fi.alt /uni00660066 /u1F600 /a.sc /s_t /f_nosuch /uniD800] >> >>");
    EXPECT_EQ(UnicodeOf(*font, 1), U"ffi");
    EXPECT_EQ(UnicodeOf(*font, 2), U"\uFB01");
    EXPECT_EQ(UnicodeOf(*font, 3), U"\uFB01");
    EXPECT_EQ(UnicodeOf(*font, 4), U"ff");
    EXPECT_EQ(UnicodeOf(*font, 5), U"\U0001F600");
    EXPECT_EQ(UnicodeOf(*font, 6), U"a");
    EXPECT_EQ(UnicodeOf(*font, 7), U"st");
    EXPECT_EQ(UnicodeOf(*font, 8), U""); // "nosuch" is no glyph name we know
    EXPECT_EQ(UnicodeOf(*font, 9), U""); // a surrogate is no character
    // A ligature answers for its letters together, never for one of them.
    const uint32_t ffi[] = {'f', 'f', 'i'};
    EXPECT_EQ(font->GetCodeForUnicodes(ffi, 3), 1u);
    // The lookup needs the whole sequence to match: two letters f lead to code 4, not to the
    // longer ligature at code 1.
    EXPECT_EQ(font->GetCodeForUnicodes(ffi, 2), 4u);
    // 99 is none of the expected answers, so a lookup that left the variable alone would be
    // noticed.
    uint32_t code = 99;
    font->GetCodeForUnicode(code, 'f');
    EXPECT_EQ(code, 0x66u); // StandardEncoding's own f
    font->GetCodeForUnicode(code, 0xFB01);
    // Codes 2 and 3 both show U+FB01, and the lookup answers with the lower one.
    EXPECT_EQ(code, 2u);
}

TEST(SimpleFontTest, Type3GlyphsNamedAfterTheirCodeGiveThoseAsciiCharacters)
{
    // pdfTeX names bitmap glyphs "a<decimal code>", dvipdfmx "x<hex code>".
    const std::string differences =
        "/Encoding << /Differences [36 /a36 37 /x25 38 /a99 65 /g65 200 /a200] >>";
    FontObjects objects;
    auto type3 = objects.Font("<< /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1 1] " +
                              differences + " >>");
    EXPECT_EQ(UnicodeOf(*type3, 36), U"$");
    // The digits after x are hexadecimal: 25 is 37, the code the glyph sits at.
    EXPECT_EQ(UnicodeOf(*type3, 37), U"%");
    EXPECT_EQ(UnicodeOf(*type3, 38), U""); // a name for another code says nothing
    // The name g65 is accepted as well, as its number equals the code.
    EXPECT_EQ(UnicodeOf(*type3, 65), U"A");
    EXPECT_EQ(UnicodeOf(*type3, 200), U""); // beyond ASCII the codes are the font's own
    auto type1 = objects.Font("<< /Subtype /Type1 /BaseFont /Custom " + differences + " >>");
    // The same names in a Type1 font give nothing, so the rule must stay limited to Type3.
    EXPECT_EQ(UnicodeOf(*type1, 36), U"");
}

TEST(SimpleFontTest, NamedAndReferencedEncodings)
{
    FontObjects objects;
    // Both the encoding and its /Differences are references, so two lookups have to succeed before
    // Euro can replace the A at 65.
    objects.Add(5, "<< /BaseEncoding /MacRomanEncoding /Differences 6 0 R >>");
    objects.Add(6, "[65 /Euro]");
    objects.Add(7, "<< /Subtype /Type1 /BaseFont /Custom /Encoding 5 0 R >>");
    auto font = objects.Font(7);
    // The name reported is that of the base encoding, even though /Differences changes one of its
    // codes.
    EXPECT_EQ(font->GetEncodingName(), "MacRomanEncoding");
    EXPECT_EQ(UnicodeOf(*font, 0xB9), U"\u03C0"); // pi, one of the added Mac OS Roman glyphs
    EXPECT_EQ(UnicodeOf(*font, 65), U"\u20AC");

    // A TrueType font without an encoding reads WinAnsi but does not claim to have one.
    auto trueType = objects.Font("<< /Subtype /TrueType /BaseFont /ABCDEF+Verdana >>");
    EXPECT_EQ(trueType->GetEncodingName(), "WinAnsiEncoding");
    EXPECT_FALSE(Simple(trueType).HasEncoding());
    // The subset prefix and the unlisted font name do not get in the way of the default encoding.
    EXPECT_EQ(UnicodeOf(*trueType, 0x80), U"\u20AC");
    EXPECT_EQ(UnicodeOf(*trueType, 0x9E), U"\u017E");

    // An unknown encoding name selects nothing: the default follows.
    auto unknown = objects.Font("<< /Subtype /Type1 /BaseFont /Custom /Encoding /Foo >>");
    EXPECT_EQ(unknown->GetEncodingName(), "StandardEncoding");
    EXPECT_FALSE(Simple(unknown).HasEncoding());
}

TEST(SimpleFontTest, DifferencesWithAStringRaise)
{
    FontObjects objects;
    // The error comes while the font is being built, so the construction itself has to run inside
    // the lambda. Only numbers and names are accepted in the array; the string is not skipped.
    EXPECT_EQ(ErrorOf([&] { objects.Font("<< /Subtype /Type1 /Encoding << /Differences [65 (A)] >> >>"); }),
              "CPdf8BitFont: Wrong type in font encoding resource differences");
}

TEST(SimpleFontTest, WidthsArray)
{
    FontObjects objects;
    // Three widths for 65..69: 68 and 69 keep the missing width.
    objects.Add(3, "<< /Type /FontDescriptor /Flags 32 /MissingWidth 250 >>");
    // The range asks for five widths and the array has three. The /x still takes up a place, so
    // 700 belongs to 67 and not to 66.
    auto font = objects.Font("<< /Subtype /TrueType /BaseFont /Custom /FirstChar 65 /LastChar 69 "
                             "/Widths [500 /x 700] /FontDescriptor 3 0 R >>");
    double width = 0;
    // This width comes from decoding the code, the others from GetCharWidth; both must give
    // thousandths of the em as a fraction.
    UnicodeOf(*font, 65, &width);
    EXPECT_DOUBLE_EQ(width, 0.5);
    EXPECT_DOUBLE_EQ(font->GetCharWidth(66), 0.25); // not a number: missing width
    EXPECT_DOUBLE_EQ(font->GetCharWidth(67), 0.7);
    EXPECT_DOUBLE_EQ(font->GetCharWidth(68), 0.25);
    EXPECT_DOUBLE_EQ(font->GetCharWidth(64), 0.25);
    // The descriptor's flags do not include fixed pitch, and widths that differ must not add it.
    EXPECT_EQ(font->GetFlags() & kFontFlagFixedPitch, 0);

    auto fixed = objects.Font(
        "<< /Subtype /Type1 /BaseFont /Custom /FirstChar 32 /LastChar 34 /Widths [600 600 600] >>");
    // There is no descriptor here: three equal widths are enough to set the flag.
    EXPECT_NE(fixed->GetFlags() & kFontFlagFixedPitch, 0);

    // FirstChar and LastChar outside 0..255 fall back to 0 and 255.
    auto outside =
        objects.Font("<< /Subtype /Type1 /BaseFont /Custom /FirstChar 300 /LastChar -4 /Widths [100 200] >>");
    // With FirstChar taken as 0, the array covers codes 0 and 1, so code 1 gets 200 / 1000. Code 2
    // lies past the array and gets the missing width, which is 0 without a descriptor.
    EXPECT_DOUBLE_EQ(outside->GetCharWidth(1), 0.2);
    EXPECT_DOUBLE_EQ(outside->GetCharWidth(2), 0);
}

TEST(SimpleFontTest, WithoutWidthsTheFlagsChooseASubstitute)
{
    // W tells the substitutes apart: it is 600 wide in Courier, 889 in Times-BoldItalic and 944 in
    // Helvetica. No flags at all means the upright sans serif.
    const struct {
        int flags;
        const char* glyphWidthFont;
    } cases[] = {
        {kFontFlagFixedPitch, "Courier"},
        {kFontFlagSerif | kFontFlagForceBold | kFontFlagItalic, "Times-BoldItalic"},
        {0, "Helvetica"},
    };
    for (const auto& c : cases) {
        FontObjects objects;
        objects.Add(3, "<< /Type /FontDescriptor /Flags " + std::to_string(c.flags) + " >>");
        auto font = objects.Font("<< /Subtype /TrueType /BaseFont /Custom /FontDescriptor 3 0 R >>");
        int expected = 0;
        // The expected width is looked up in the standard font's own table, so the test does not
        // depend on copied numbers.
        ASSERT_TRUE(FindStandardFont(c.glyphWidthFont)->FindWidth("W", expected));
        EXPECT_DOUBLE_EQ(font->GetCharWidth('W'), expected * 0.001) << c.glyphWidthFont;
    }
}

TEST(SimpleFontTest, Type3ScalesByItsMatrixAndKeepsItsBox)
{
    FontObjects objects;
    objects.Add(4, "<< /a 5 0 R >>");
    // Type3 widths are in glyph space: 50 times the matrix entry 0.01 is 0.5, where the other
    // types divide by 1000.
    auto font = objects.Font("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 -20 80 90] "
                             "/CharProcs 4 0 R /Resources << >> /FirstChar 97 /LastChar 97 /Widths [50] "
                             "/Encoding << /Differences [97 /a] >> >>");
    EXPECT_EQ(font->GetType(), CPdfFontType::Type3);
    EXPECT_DOUBLE_EQ(font->GetCharWidth('a'), 0.5);
    EXPECT_DOUBLE_EQ(font->GetFontMatrix()[0], 0.01);
    // The box stays in glyph space, so 90 comes back unscaled.
    EXPECT_DOUBLE_EQ(font->GetFontBBox()[3], 90);
    // /CharProcs is given by reference and /Resources inline, and both must be found.
    EXPECT_NE(Simple(font).GetCharProcs(), nullptr);
    EXPECT_NE(Simple(font).GetResources(), nullptr);
}

TEST(SimpleFontTest, ToUnicodeOverridesTheEncodingAndInvertsBack)
{
    FontObjects objects;
    // Code 0x41 is moved from A to b, and code 0x66 gets two characters, so a single code may
    // stand for a longer text.
    objects.AddFlateStream(5, "",
                           "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                           "2 beginbfchar\n<41> <0062>\n<66> <00660069>\nendbfchar\nendcmap\n");
    objects.Add(6, "<< /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >>");
    auto font = objects.Font(6);
    EXPECT_EQ(UnicodeOf(*font, 0x41), U"b");
    EXPECT_EQ(UnicodeOf(*font, 0x66), U"fi");
    EXPECT_EQ(UnicodeOf(*font, 0x42), U"B"); // untouched codes keep the encoding's value
    uint32_t code = 99;
    EXPECT_EQ(font->GetCodeForUnicode(code, 'b'), 1);
    // Helvetica's own encoding also has b at 0x62, yet the lookup answers with the code that
    // /ToUnicode gave that character.
    EXPECT_EQ(code, 0x41u);
    font->GetCodeForUnicode(code, 0x4E00);
    // A character the font lacks sets the code to 0. The old value 0x41 does not survive, so a
    // caller cannot take it for an answer.
    EXPECT_EQ(code, 0u);
    // The stream was decoded in place.
    EXPECT_TRUE(static_cast<CPdfStream*>(objects.Object(5))->IsDecoded());

    // GetNextChar without bytes reads nothing.
    uint32_t values[8];
    // The count and the distances start with values other than zero, so the check below shows that
    // the count is really reset when there is no input.
    int count = 5;
    double dx = 1, dy = 1, ox = 1, oy = 1;
    EXPECT_EQ(font->GetNextChar(nullptr, 0, code, values, 8, count, dx, dy, ox, oy), 0);
    EXPECT_EQ(count, 0);
}

TEST(SimpleFontTest, FontDescriptorValues)
{
    FontObjects objects;
    // The flags are 262144 + 32 + 2: force bold, nonsymbolic and serif.
    objects.Add(3, "<< /Type /FontDescriptor /FontName /ABCDEF+Custom /Flags 262178 /MissingWidth 300 "
                   "/Ascent 800 /Descent 200 /FontBBox [-100 -200 1000 900] >>");
    auto font = objects.Font("<< /Subtype /TrueType /BaseFont /Custom /FontDescriptor 3 0 R >>");
    EXPECT_EQ(font->GetEmbeddedFontName(), "ABCDEF+Custom");
    EXPECT_EQ(font->GetFlags(), 262178);
    // The missing width is returned as written in the descriptor, in thousandths, unlike the
    // ascent, descent and box, which are scaled: 800 becomes 0.8.
    EXPECT_DOUBLE_EQ(font->GetMissingWidth(), 300);
    EXPECT_DOUBLE_EQ(font->GetAscent(), 0.8);
    EXPECT_DOUBLE_EQ(font->GetDescent(), -0.2); // a positive descent is turned downwards
    EXPECT_DOUBLE_EQ(font->GetFontBBox()[0], -0.1);
    EXPECT_DOUBLE_EQ(font->GetFontBBox()[3], 0.9);
    // No font file key is present, and -1 as the object number says so.
    EXPECT_EQ(font->GetEmbeddedFontFile().GetNumber(), -1);

    // Without a descriptor a non-standard font keeps the fallback metrics.
    auto bare = objects.Font("<< /Subtype /TrueType /BaseFont /Custom >>");
    EXPECT_DOUBLE_EQ(bare->GetAscent(), 0.95);
    EXPECT_DOUBLE_EQ(bare->GetDescent(), -0.35);
}

TEST(SimpleFontTest, EmbeddedFileMustSuitTheFontType)
{
    const std::string mismatch =
        "CPdfFont::ReadFontDescriptor: Mismatch between font type and embedded font file";
    const std::string unknown = "CPdfFont::ReadFontDescriptor: Unknown embedded font type";
    // Each row pairs a font subtype with a file key and, for FontFile3, the subtype of the stream.
    // An empty error means the font must be built. A known subtype that does not fit the font is a
    // mismatch; OpenType or no subtype at all is reported as unknown.
    const struct {
        const char* subtype;
        const char* fileKey;
        const char* fileSubtype; // FontFile3 only
        std::string error;
    } cases[] = {
        {"TrueType", "FontFile", "", mismatch},
        {"Type1", "FontFile2", "", mismatch},
        {"TrueType", "FontFile3", "/Type1C", mismatch},
        {"Type1C", "FontFile3", "/Type1", mismatch},
        {"Type1", "FontFile3", "/TrueType", mismatch},
        {"Type1", "FontFile3", "/OpenType", unknown},
        {"Type1", "FontFile3", "", unknown},
        {"Type1", "FontFile3", "/CIDFontType0C", mismatch},
        {"Type1", "FontFile", "", ""},
        {"TrueType", "FontFile2", "", ""},
        {"TrueType", "FontFile3", "/TrueType", ""},
    };
    for (const auto& c : cases) {
        FontObjects objects;
        // The stream holds the same bytes in each case, so the outcome depends on the keys and
        // subtypes alone. An empty file subtype leaves the /Subtype entry out.
        objects.AddStream(4, *c.fileSubtype ? std::string("/Subtype ") + c.fileSubtype : "",
                          "%!PS-AdobeFont-1.0: Custom\n");
        objects.Add(3, std::string("<< /Type /FontDescriptor /") + c.fileKey + " 4 0 R >>");
        objects.Add(2,
                    std::string("<< /Subtype /") + c.subtype + " /BaseFont /Custom /FontDescriptor 3 0 R >>");
        EXPECT_EQ(ErrorOf([&] { objects.Font(2); }), c.error)
            << c.subtype << " " << c.fileKey << " " << c.fileSubtype;
    }
}

TEST(SimpleFontTest, MissingEmbeddedFileRaises)
{
    FontObjects objects;
    // Object 9 is never added, so the reference leads nowhere. The font must raise an error rather
    // than carry on as if it were not embedded.
    objects.Add(3, "<< /Type /FontDescriptor /FontFile 9 0 R >>");
    objects.Add(2, "<< /Subtype /Type1 /BaseFont /Custom /FontDescriptor 3 0 R >>");
    EXPECT_EQ(ErrorOf([&] { objects.Font(2); }), "CPdfFont::ReadEmbFontFile: Unknown embedded font type");
}

TEST(SimpleFontTest, EmbeddedType1ProgramGivesNameAndEncoding)
{
    // The loop first sets all 256 codes to .notdef; then 65 becomes B and 97 Omega, so the program
    // differs from StandardEncoding at codes a test can tell apart.
    const std::string program = "%!PS-AdobeFont-1.0: Embedded 001\n/FontName /Embedded def\n"
                                "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                                "dup 65 /B put\ndup 97 /Omega put\nreadonly def\ncurrentdict end\n";
    FontObjects objects;
    objects.AddFlateStream(4, "", program);
    objects.Add(3, "<< /Type /FontDescriptor /FontName /Descriptor /FontFile 4 0 R >>");
    // Fonts 2 and 5 share the descriptor and the program, so only the /Encoding entry can make
    // them differ.
    objects.Add(2, "<< /Subtype /Type1 /BaseFont /Custom /FontDescriptor 3 0 R >>");
    objects.Add(5,
                "<< /Subtype /Type1 /BaseFont /Custom /FontDescriptor 3 0 R /Encoding /WinAnsiEncoding >>");

    auto font = objects.Font(2);
    // The name inside the program wins over the descriptor's /FontName.
    EXPECT_EQ(font->GetEmbeddedFontName(), "Embedded");
    EXPECT_EQ(UnicodeOf(*font, 65), U"B");
    EXPECT_EQ(UnicodeOf(*font, 97), U"\u2126");
    EXPECT_EQ(UnicodeOf(*font, 66), U""); // the program's encoding leaves it empty
    // An encoding read from the program has no name of its own, so the name is empty instead of
    // StandardEncoding.
    EXPECT_EQ(font->GetEncodingName(), "");

    // A named encoding wins over the program's; the name is still read.
    auto named = objects.Font(5);
    EXPECT_EQ(named->GetEmbeddedFontName(), "Embedded");
    EXPECT_EQ(UnicodeOf(*named, 65), U"A");
}

TEST(SimpleFontTest, EmbeddedCffProgramFillsGapsFromStandardEncoding)
{
    fontfixtures::CffLayout layout;
    layout.name = "CffFont";
    layout.strings = {"Gamma"};
    // The count includes glyph 0, .notdef, which the charset and the encoding below leave out.
    layout.numGlyphs = 3;
    // SIDs are two bytes with the high byte first: 1, 0x87 is 256 + 135 = 391. CFF has 391
    // standard strings, numbered 0 to 390, so 391 is the first of the font's own strings.
    layout.charset = {0, 0, 34, 1, 0x87}; // format 0: glyph 1 = SID 34 (A), glyph 2 = SID 391 (Gamma)
    layout.encoding = {0, 2, 0x61, 0x62}; // format 0: glyph 1 at 'a', glyph 2 at 'b'
    const std::vector<uint8_t> cff = fontfixtures::BuildCff(layout);

    FontObjects objects;
    objects.AddStream(4, "/Subtype /Type1C", std::string(cff.begin(), cff.end()));
    objects.Add(3, "<< /Type /FontDescriptor /FontName /ABCDEF+Other /FontFile3 4 0 R >>");
    objects.Add(2, "<< /Subtype /Type1 /BaseFont /ABCDEF+Other /FontDescriptor 3 0 R >>");
    auto font = objects.Font(2);
    // The dictionary says Type1, but the subtype of the embedded file refines the type to Type1C.
    EXPECT_EQ(font->GetType(), CPdfFontType::Type1C);
    EXPECT_EQ(font->GetEmbeddedFontName(), "CffFont");
    EXPECT_EQ(font->GetEmbeddedFontFile().GetNumber(), 4);
    // The code leads to a glyph through the encoding, and the glyph to its name through the
    // charset: 'a' is glyph 1, whose SID 34 is A.
    EXPECT_EQ(UnicodeOf(*font, 'a'), U"A");
    EXPECT_EQ(UnicodeOf(*font, 'b'), U"\u0393");
    EXPECT_EQ(UnicodeOf(*font, 'c'), U"c"); // not in the program: StandardEncoding
}

} // namespace
