// Composite (Type 0) fonts built from hand-written dictionaries.

#include <gtest/gtest.h>

#include "FontModelFixtures.h"
#include "pdf/fonts/CMap.h"
#include "pdf/fonts/PdfCIDFont.h"

namespace {

// Registry and Ordering are joined with a hyphen to name the collection, here "Adobe-Japan1"; the
// supplement does not show in that name.
const char* const kJapan1 = "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>";

// Gives access to the members that only composite fonts have. The cast throws std::bad_cast for
// another kind of font, and the pointer must not be null. The reference is valid only as long as
// the unique_ptr keeps the font.
CPdfCIDFont& Composite(const std::unique_ptr<CPdfFont>& font)
{
    return dynamic_cast<CPdfCIDFont&>(*font);
}

TEST(CIDFontTest, IdentityFontWithoutToUnicode)
{
    FontObjects objects;
    // The second argument goes into the Type 0 dictionary and the third into its descendant.
    // Object 1 is the font and object 2 the descendant, so tests number their own objects from 3.
    AddType0Font(objects, "/Encoding /Identity-H", "/DW 1000");
    auto font = objects.Font(1);
    ASSERT_TRUE(font->IsOk());
    EXPECT_TRUE(font->IsCIDFont());
    EXPECT_EQ(font->GetType(), CPdfFontType::CIDType2);
    EXPECT_EQ(font->GetName(), "ABCDEF+Test");
    EXPECT_EQ(Composite(font).GetCollection(), "Adobe-Identity");
    ASSERT_NE(Composite(font).GetCMap(), nullptr);
    EXPECT_EQ(Composite(font).GetCMap()->GetWMode(), 0);
    EXPECT_EQ(font->GetCharName(0x41), nullptr);

    // The start values differ from the expected results, so an output that is never written makes
    // the test fail.
    uint32_t code = 0x0102, values[8];
    int count = -1;
    double dx = 0, dy = 1, ox = 1, oy = 1;
    // No string is passed, so the code set beforehand is the one looked up. It stays unchanged,
    // and 2 is the byte length of an Identity-H code.
    EXPECT_EQ(font->GetNextChar(nullptr, 0, code, values, 8, count, dx, dy, ox, oy), 2);
    EXPECT_EQ(code, 0x0102u);
    EXPECT_EQ(count, 0);
    // Widths are given in thousandths, so /DW 1000 becomes 1.0.
    EXPECT_DOUBLE_EQ(dx, 1.0);
    EXPECT_EQ(dy + ox + oy, 0);
    // Without a ToUnicode map nothing leads back from Unicode, and the old code 0x0102 is replaced
    // by 0.
    font->GetCodeForUnicode(code, 'A');
    EXPECT_EQ(code, 0u);
}

TEST(CIDFontTest, IdentityVIsVertical)
{
    FontObjects objects;
    AddType0Font(objects, "/Encoding /Identity-V", "", "/CIDFontType0");
    auto font = objects.Font(1);
    EXPECT_EQ(font->GetType(), CPdfFontType::CIDType0);
    EXPECT_EQ(Composite(font).GetCMap()->GetWMode(), 1);
    EXPECT_EQ(Composite(font).GetCMap()->GetCMapName(), "Identity-V");
    // The font's own GetWMode() stays 0 even here, so the writing direction has to be taken from
    // the CMap.
    EXPECT_EQ(font->GetWMode(), 0);
}

TEST(CIDFontTest, ToUnicodeMapsCodesAndInvertsBack)
{
    FontObjects objects;
    // The range maps codes 3 to 5 onto U+0410 to U+0412, so code 4 gives U+0411. Code 0x10 maps to
    // one character beyond the 16-bit range, written as a surrogate pair.
    objects.AddFlateStream(3, "",
                           "begincmap 1 beginbfrange <0003> <0005> <0410> endbfrange "
                           "1 beginbfchar <0010> <D835DC9C> endbfchar endcmap");
    AddType0Font(objects, "/Encoding /Identity-H /ToUnicode 3 0 R", "", "/CIDFontType2", "[2 0 R]", kJapan1);
    auto font = objects.Font(1);
    EXPECT_EQ(Composite(font).GetCollection(), "Adobe-Japan1");
    uint32_t values[8];
    int count = 0;
    double dx, dy, ox, oy;
    uint32_t code = 4;
    font->GetNextChar(nullptr, 0, code, values, 8, count, dx, dy, ox, oy);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(values[0], 0x411u);
    code = 0x10;
    font->GetNextChar(nullptr, 0, code, values, 8, count, dx, dy, ox, oy);
    // The surrogate pair comes out as two values, so a count of 2 does not mean two characters.
    EXPECT_EQ(count, 2);
    // Clearing the code first means that the 5 can only come from the reverse lookup.
    code = 0;
    font->GetCodeForUnicode(code, 0x412);
    EXPECT_EQ(code, 5u);
}

TEST(CIDFontTest, WidthsFromW)
{
    FontObjects objects;
    // /W mixes two forms: "10 20 300" gives CIDs 10 to 20 one width, while "1 [500 600]" gives
    // CIDs 1 and 2 a width each. The higher CIDs come first to show that the order in the file
    // does not matter.
    objects.Add(3, "[10 20 300 1 [500 600]]");
    AddType0Font(objects, "/Encoding /Identity-H", "/DW 700 /W 3 0 R");
    auto font = objects.Font(1);
    // The CIDs lie on and just outside the edges of each entry, up to the last two-byte code.
    // Whatever /W does not cover falls back to /DW, 700 / 1000 = 0.7.
    const struct {
        uint32_t cid;
        double width;
    } cases[] = {{0, 0.7},  {1, 0.5},  {2, 0.6},  {3, 0.7},     {9, 0.7},
                 {10, 0.3}, {20, 0.3}, {21, 0.7}, {0xFFFF, 0.7}};
    for (const auto& c : cases) {
        uint32_t code = c.cid, values[8];
        int count;
        double dx = -1, dy, ox, oy;
        font->GetNextChar(nullptr, 0, code, values, 8, count, dx, dy, ox, oy);
        EXPECT_DOUBLE_EQ(dx, c.width) << c.cid;
        EXPECT_DOUBLE_EQ(font->GetCharWidth(c.cid), c.width) << c.cid;
    }
    // The list form makes one exception per CID and the range form a single one, so the total is 1
    // + 1 + 1 = 3. The assert also guards the index below.
    ASSERT_EQ(Composite(font).GetWidthExceptions().size(), 3u);
    EXPECT_EQ(Composite(font).GetWidthExceptions()[0].first, 1); // sorted by first CID
}

TEST(CIDFontTest, VerticalMetrics)
{
    FontObjects objects;
    // /DW2 holds the origin's y first, then the height. In /W2 each CID takes three numbers:
    // height, origin x, origin y. The list after 20 therefore covers CIDs 20 and 21, and "30 40"
    // starts a range with one shared triple.
    AddType0Font(objects, "/Encoding /Identity-V",
                 "/DW2 [880 -1000] /W2 [20 [-1000 500 880 -900 400 800] 30 40 -500 250 700]");
    auto font = objects.Font(1);
    const CPdfCIDFont& cid = Composite(font);
    EXPECT_DOUBLE_EQ(cid.GetDefaultOriginY(), 0.88);
    EXPECT_DOUBLE_EQ(cid.GetDefaultHeight(), -1.0);
    ASSERT_EQ(cid.GetVerticalExceptions().size(), 3u);
    // The second triple of the list belongs to CID 21, and its height -900 becomes -0.9.
    EXPECT_EQ(cid.GetVerticalExceptions()[1].first, 21);
    EXPECT_DOUBLE_EQ(cid.GetVerticalExceptions()[1].height, -0.9);
    EXPECT_EQ(cid.GetVerticalExceptions()[2].last, 40);
    EXPECT_DOUBLE_EQ(cid.GetVerticalExceptions()[2].originY, 0.7);
}

TEST(CIDFontTest, EmbeddedCffProgramMakesCIDType0C)
{
    FontObjects objects;
    // The stream's bytes are no font program, so the type must follow from the /Subtype of
    // FontFile3 alone. Without the embedded stream, /CIDFontType0 gives CIDType0.
    objects.AddStream(4, "/Subtype /CIDFontType0C", "not read");
    objects.Add(3, "<< /Type /FontDescriptor /FontName /ABCDEF+Test /FontFile3 4 0 R >>");
    AddType0Font(objects, "/Encoding /Identity-H", "/FontDescriptor 3 0 R", "/CIDFontType0");
    EXPECT_EQ(objects.Font(1)->GetType(), CPdfFontType::CIDType0C);
}

TEST(CIDFontTest, ConstructionErrors)
{
    const std::string identity = "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
    // Each row breaks one part of an otherwise valid font. Descendants given as a bare reference
    // count as missing, while an empty array counts as bad. The Japan1 row fails because it has no
    // ToUnicode map; with one, the same collection loads in the ToUnicode test. "/W [1 2]" names a
    // range but no width for it.
    const struct {
        const char* type0;
        const char* descendants;
        const char* descendant;
        const char* subtype;
        std::string systemInfo;
        const char* error;
    } cases[] = {
        {"/Encoding /Identity-H", "", "", "/CIDFontType2", identity,
         "Missing DescendantFonts entry in type 0 font"},
        {"/Encoding /Identity-H", "2 0 R", "", "/CIDFontType2", identity,
         "Missing DescendantFonts entry in type 0 font"},
        {"/Encoding /Identity-H", "[/Foo]", "", "/CIDFontType2", identity,
         "Bad descendant font in type 0 font"},
        {"/Encoding /Identity-H", "[]", "", "/CIDFontType2", identity, "Bad descendant font in type 0 font"},
        {"/Encoding /Identity-H", "[2 0 R]", "", "/TrueType", identity,
         "Unknown type 0 descendant font type"},
        {"/Encoding /Identity-H", "[2 0 R]", "", "5", identity,
         "Missing Subtype entry in type 0 descendant font"},
        {"/Encoding /Identity-H", "[2 0 R]", "", "", identity,
         "Missing Subtype entry in type 0 descendant font"},
        {"/Encoding /Identity-H", "[2 0 R]", "", "/CIDFontType2", "",
         "Missing CIDSystemInfo dictionary in type 0 descendant font"},
        {"/Encoding /Identity-H", "[2 0 R]", "", "/CIDFontType2",
         "<< /Registry /Adobe /Ordering (Identity) >>",
         "Invalid CIDSystemInfo dictionary in type 0 descendant font"},
        {"/Encoding /Identity-H", "[2 0 R]", "", "/CIDFontType2", kJapan1, "Unknown character collection"},
        {"", "[2 0 R]", "", "/CIDFontType2", identity, "Missing or invalid Encoding entry in Type 0 font"},
        {"/Encoding (Identity-H)", "[2 0 R]", "", "/CIDFontType2", identity,
         "Missing or invalid Encoding entry in Type 0 font"},
        {"/Encoding /Identity-H", "[2 0 R]", "/CIDToGIDMap /Foo", "/CIDFontType2", identity,
         "Invalid CIDToGIDMap entry in CID font"},
        {"/Encoding /Identity-H", "[2 0 R]", "/W [1 2 (x)]", "/CIDFontType2", identity,
         "Bad widths array in type 0 font"},
        {"/Encoding /Identity-H", "[2 0 R]", "/W [1 [500 /x]]", "/CIDFontType2", identity,
         "Bad widths array in type 0 font"},
        {"/Encoding /Identity-H", "[2 0 R]", "/W [1 2]", "/CIDFontType2", identity,
         "Bad widths array in type 0 font"},
        {"/Encoding /Identity-H", "[2 0 R]", "/W2 [1 2 3 4 /x]", "/CIDFontType2", identity,
         "Bad widths (W2) array in type 0 font"},
        {"/Encoding /Identity-H", "[2 0 R]", "/W2 [1 [3 4 (x)]]", "/CIDFontType2", identity,
         "Bad widths (W2) array in type 0 font"},
    };
    for (const auto& c : cases) {
        // Each row needs fresh objects, since all of them use the same object numbers.
        FontObjects objects;
        // The argument order differs from the field order of the struct, so the fields are passed
        // by name.
        AddType0Font(objects, c.type0, c.descendant, c.subtype, c.descendants, c.systemInfo);
        // ErrorOf() returns the message of the exception, or "" when none is thrown.
        EXPECT_EQ(ErrorOf([&] { objects.Font(1); }), std::string("CPdfCIDFont: ") + c.error)
            << c.type0 << " | " << c.descendant;
    }
    // CIDType0 fonts ignore CIDToGIDMap; a stream is accepted for CIDType2.
    FontObjects objects;
    // The stream is empty, so construction accepts the map by its object type and not by its
    // contents.
    objects.AddStream(3, "", "");
    AddType0Font(objects, "/Encoding /Identity-H", "/CIDToGIDMap 3 0 R");
    EXPECT_EQ(ErrorOf([&] { objects.Font(1); }), "");
    FontObjects type0;
    // The same /Foo is an error for /CIDFontType2 in the table above.
    AddType0Font(type0, "/Encoding /Identity-H", "/CIDToGIDMap /Foo", "/CIDFontType0");
    EXPECT_EQ(ErrorOf([&] { type0.Font(1); }), "");
}

TEST(CIDFontTest, OtherCMapsRaiseTheCMapError)
{
    FontObjects objects;
    objects.AddStream(3, "", "begincmap 1 beginbfchar <0001> <0041> endbfchar endcmap");
    // The ToUnicode stream gets the Japan1 font past the collection check, so construction goes on
    // to load the CMap named by /Encoding.
    AddType0Font(objects, "/Encoding /UniJIS-UCS2-H /ToUnicode 3 0 R", "", "/CIDFontType0", "[2 0 R]",
                 kJapan1);
    // The CMap's message arrives unchanged, without the "CPdfCIDFont: " prefix of the font's own
    // errors.
    EXPECT_EQ(ErrorOf([&] { objects.Font(1); }),
              "CMap::parse: Couldn't find 'UniJIS-UCS2-H' CMap file for 'Adobe-Japan1' collection");
}

} // namespace
