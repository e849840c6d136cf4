/*
 * Feeds small ToUnicode CMap texts and value arrays to CCharCodeToUnicode and checks the resulting
 * map in both directions, from code to characters and back. Parse turns text into an owned map,
 * and Values reads one code back as a vector, so an unmapped code compares equal to an empty
 * vector. The parse tests cover accepted forms, malformed entries, range limits and heavily
 * repeated input; the others cover merging, lookups and reference counts. Each test builds its own
 * maps, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/CharCodeToUnicode.h"

namespace {

// The map is reference counted, so the smart pointer gives back its one reference through Release
// and never calls delete. A test that takes another reference must release that one itself.
struct MapReleaser {
    void operator()(CCharCodeToUnicode* map) const { map->Release(); }
};
using MapPtr = std::unique_ptr<CCharCodeToUnicode, MapReleaser>;

// The bits argument is the width of a character code and fixes how many hex digits a code needs:
// two for 8, four for 16.
MapPtr Parse(const std::string& text, int bits)
{
    return MapPtr(CCharCodeToUnicode::FromCMapText(text.data(), text.size(), bits));
}

std::vector<uint32_t> Values(const CCharCodeToUnicode& map, uint32_t code)
{
    // The buffer has room for the most values one code can hold. Only the count that GetUnicode
    // returns goes into the vector, so the zeros behind it never reach a comparison.
    uint32_t out[CCharCodeToUnicode::kMaxUnicodeValues] = {};
    int count = map.GetUnicode(code, out, CCharCodeToUnicode::kMaxUnicodeValues);
    return std::vector<uint32_t>(out, out + count);
}

using U = std::vector<uint32_t>;

// A ToUnicode stream as producers write it, with the usual preamble.
std::string Wrap(const std::string& body)
{
    // None of the preamble may be taken for a mapping, not even the code space range with its
    // bracketed hex. The body has to end in whitespace, because "endcmap" is joined directly to
    // it.
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
           body + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

TEST(ToUnicodeParse, BfcharAndBfrangeForms)
{
    MapPtr map = Parse(Wrap("2 beginbfchar\n<0041> <0061>\n<0003> <00660066>\nendbfchar\n"
                            "3 beginbfrange\n<0010> <0012> <0041>\n<0020> <0021> <00660069>\n"
                            "<0005> <0007> [<0078> <0079>]\nendbfrange\n"),
                       16);
    EXPECT_EQ(Values(*map, 0x41), U{0x61});
    // The extra parentheses keep the commas of a list with several values from splitting the
    // macro's arguments.
    EXPECT_EQ(Values(*map, 0x03), (U{0x66, 0x66}));
    EXPECT_EQ(Values(*map, 0x10), U{0x41});
    EXPECT_EQ(Values(*map, 0x11), U{0x42});
    // Third code of the range that starts at 0x10, so the offset is 2 and 0x41 + 2 gives 0x43.
    EXPECT_EQ(Values(*map, 0x12), U{0x43});
    EXPECT_EQ(Values(*map, 0x13), U{});
    // The offset goes to the last value of a multi-value destination.
    EXPECT_EQ(Values(*map, 0x20), (U{0x66, 0x69}));
    EXPECT_EQ(Values(*map, 0x21), (U{0x66, 0x6A}));
    // An array shorter than the range leaves the rest unmapped.
    EXPECT_EQ(Values(*map, 0x05), U{0x78});
    EXPECT_EQ(Values(*map, 0x06), U{0x79});
    EXPECT_EQ(Values(*map, 0x07), U{});
    EXPECT_EQ(map->GetRefCount(), 1);
    EXPECT_EQ(map->GetTag(), "");
}

TEST(ToUnicodeParse, MalformedEntriesAreSkipped)
{
    // Each case parses one text and looks up a single code in it; an empty expected list means
    // that the code must stay unmapped.
    struct Case {
        const char* what;
        std::string text;
        int bits;
        uint32_t code;
        U expected;
    };
    // The zero-byte cases pass the length 52 because a string built from the literal alone would
    // end at the zero: 27 characters stand before it and 24 after it. In the cut-token cases the
    // bracketed value is 302 characters long, well over the 255 that a token keeps.
    const Case cases[] = {
        {"two digits in a 16-bit map", "1 beginbfchar <41> <0061> endbfchar", 16, 0x41, {}},
        {"four digits in an 8-bit map", "1 beginbfchar <0041> <0061> endbfchar", 8, 0x41, {}},
        {"8-bit map", "1 beginbfchar <41> <0062> endbfchar", 8, 0x41, {0x62}},
        {"bad hex in the code", "1 beginbfchar <00G1> <0061> endbfchar", 16, 0x41, {}},
        {"bad hex in the value", "1 beginbfchar <0041> <00Z1> endbfchar", 16, 0x41, {}},
        {"empty value", "1 beginbfchar <0041> <> endbfchar", 16, 0x41, {}},
        {"value not in brackets", "1 beginbfchar <0041> 65 endbfchar", 16, 0x41, {}},
        {"whitespace inside the value", "1 beginbfchar <0041> <0066 0069> endbfchar", 16, 0x41, {0x66, 0x69}},
        {"lower-case hex", "1 beginbfchar <004a> <00e9> endbfchar", 16, 0x4A, {0xE9}},
        {"no end keyword", "1 beginbfchar <0041> <0061>", 16, 0x41, {0x61}},
        {"text after a zero byte",
         std::string("1 beginbfchar <0041> <0061>\0 <0042> <0062> endbfchar", 52),
         16,
         0x42,
         {}},
        {"before a zero byte",
         std::string("1 beginbfchar <0041> <0061>\0 <0042> <0062> endbfchar", 52),
         16,
         0x41,
         {0x61}},
        {"comment", "1 beginbfchar % <0041> <0062>\n<0041> <0061> endbfchar", 16, 0x41, {0x61}},
        {"usecmap is ignored", "/Base usecmap 1 beginbfchar <0041> <0061> endbfchar", 16, 0x41, {0x61}},
        {"range with its codes reversed", "1 beginbfrange <0012> <0010> <0041> endbfrange", 16, 0x10, {}},
        {"range with a bad destination", "1 beginbfrange <0010> <0012> (A) endbfrange", 16, 0x10, {}},
        {"array longer than its range",
         "2 beginbfrange <0001> <0001> [<0061> <0062>] <0002> <0002> <0063> endbfrange",
         16,
         0x02,
         {0x63}},
        {"array left open ends at endbfrange",
         "1 beginbfrange <0001> <0001> [<0061> <0062> endbfrange 1 beginbfchar <0002> <0063> endbfchar",
         16,
         0x02,
         {0x63}},
        {"more than eight values keep eight",
         "1 beginbfchar <0001> <000100020003000400050006000700080009> endbfchar",
         16,
         0x01,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a token cut at 255 characters loses its '>'",
         "2 beginbfchar <0041> <" + std::string(300, '0') + "> <0042> <0062> endbfchar",
         16,
         0x41,
         {}},
        {"entries after a cut token still count",
         "2 beginbfchar <0041> <" + std::string(300, '0') + "> <0042> <0062> endbfchar",
         16,
         0x42,
         {0x62}},
        {"a string token with a parenthesis",
         "(a\\)b) 1 beginbfchar <0041> <0061> endbfchar",
         16,
         0x41,
         {0x61}},
    };
    for (const Case& c : cases) {
        MapPtr map = Parse(c.text, c.bits);
        EXPECT_EQ(Values(*map, c.code), c.expected) << c.what;
    }
}

TEST(ToUnicodeParse, RangesStayInsideTheCodeSpace)
{
    // A full two-byte range grows the array once, to 65536 entries.
    MapPtr wide = Parse("1 beginbfrange <0000> <FFFF> <0020> endbfrange", 16);
    EXPECT_EQ(wide->GetArrayLength(), 65536u);
    // Values may go past 16 bits: the last code has offset 0xFFFF, and 0x20 + 0xFFFF is 0x1001F.
    EXPECT_EQ(Values(*wide, 0xFFFF), U{0xFFFF + 0x20});
    // Codes wider than the font's code width are not codes at all.
    MapPtr tooWide = Parse("1 beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange", 16);
    // 256 is also the length of a map made from empty text, so the range was refused before the
    // array grew.
    EXPECT_EQ(tooWide->GetArrayLength(), 256u);
    // The first range fills all 256 codes of an 8-bit map. The code <0100> has four digits, so it
    // must be dropped instead of growing the array.
    MapPtr narrow =
        Parse("1 beginbfrange <00> <FF> <0041> endbfrange 1 beginbfchar <0100> <0041> endbfchar", 8);
    EXPECT_EQ(narrow->GetArrayLength(), 256u);
    EXPECT_EQ(Values(*narrow, 0xFF), U{0x41 + 0xFF});
}

TEST(ToUnicodeParse, HostileRepeatsStayBounded)
{
    // Thousands of full ranges with ligature destinations: the list keeps one
    // entry per code and the expansion stops at its budget, so this returns
    // quickly with bounded memory.
    std::string text = "2000 beginbfrange\n";
    // Expanded in full, this would be 2000 times 65536, about 131 million, assignments.
    for (int i = 0; i < 2000; ++i) {
        text += "<0000> <FFFF> <00410042>\n";
    }
    text += "endbfrange\n";
    MapPtr map = Parse(text, 16);
    EXPECT_EQ(map->GetArrayLength(), 65536u);
    // Code 1 is the second of the range, so the last value moves from 0x42 to 0x43 while the first
    // stays 0x41.
    EXPECT_EQ(Values(*map, 0x0001), (U{0x41, 0x43}));
}

TEST(ToUnicodeMerge, LaterMappingsReplaceEarlierOnes)
{
    // The index is the code and 0 stands for no value, so just two codes are mapped before the
    // merge.
    uint32_t base[256] = {};
    base[0x41] = 0x41;
    base[0x42] = 0x42;
    MapPtr map(CCharCodeToUnicode::FromUnicodeArray(base));
    EXPECT_EQ(map->GetArrayLength(), 256u);
    // Covers three outcomes of a merge: 0x41 is overwritten, 0x42 is not mentioned and keeps its
    // value, and 0x43 is added by the first block and then replaced by the second.
    const std::string text = "2 beginbfchar <41> <0061> <43> <00660069> endbfchar "
                             "1 beginbfchar <43> <00660066> endbfchar";
    map->MergeCMapText(text.data(), text.size(), 8);
    EXPECT_EQ(Values(*map, 0x41), U{0x61});
    EXPECT_EQ(Values(*map, 0x42), U{0x42});
    EXPECT_EQ(Values(*map, 0x43), (U{0x66, 0x66}));

    // A single value replacing a ligature also answers the reverse lookup.
    const uint32_t x = 0x78;
    map->SetEntry(0x43, &x, 1);
    EXPECT_EQ(Values(*map, 0x43), U{0x78});
    uint32_t code = 0;
    EXPECT_FALSE(map->FindCode(code, 0x66));
}

TEST(ToUnicodeLookup, GetUnicodeAndFindCode)
{
    const uint32_t values0[1] = {0x5A};
    MapPtr map = Parse("2 beginbfchar <0005> <00410042> <0007> <0041> endbfchar", 16);
    uint32_t out[2] = {};
    // A buffer too small for all the values gets the leading ones, and the return value counts
    // what was written, not what the code has.
    EXPECT_EQ(map->GetUnicode(0x05, out, 1), 1);
    EXPECT_EQ(out[0], 0x41u);
    EXPECT_EQ(map->GetUnicode(0x05, out, 0), 0);
    EXPECT_EQ(map->GetUnicode(0x10000, out, 2), 0);
    // The largest 32-bit code must fail the range check too, without wrapping round to a small or
    // negative index.
    EXPECT_EQ(map->GetUnicode(0xFFFFFFFF, out, 2), 0);

    uint32_t code = 0;
    // The code of "A" alone, not the ligature that begins with it.
    ASSERT_TRUE(map->FindCode(code, 0x41));
    EXPECT_EQ(code, 0x07u);
    // Code 7 now gives 0x5A, which takes away the only code that mapped to 0x41 alone.
    map->SetEntry(0x07, values0, 1);
    EXPECT_FALSE(map->FindCode(code, 0x41)); // only the ligature is left: no code draws "A" alone
    EXPECT_FALSE(map->FindCode(code, 0x42));
    EXPECT_FALSE(map->FindCode(code, 0)); // 0 is "no value", not a character
    const uint32_t ab[] = {0x41, 0x42};
    ASSERT_TRUE(map->FindCodeForValues(code, ab, 2));
    EXPECT_EQ(code, 0x05u);
    // An empty sequence matches nothing, although many codes of the map have no values.
    EXPECT_FALSE(map->FindCodeForValues(code, ab, 0));
    const uint32_t z[] = {0x5A};
    ASSERT_TRUE(map->FindCodeForValues(code, z, 1));
    EXPECT_EQ(code, 0x07u);

    uint32_t values[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    map->SetEntry(0x20, values, 10);
    EXPECT_EQ(Values(*map, 0x20), (U{1, 2, 3, 4, 5, 6, 7, 8}));
    map->SetEntry(0x1234, values, 1);
    EXPECT_EQ(Values(*map, 0x1234), U{1});
    // Storing at 0x1234 grows the array to 0x1300, the next multiple of 256.
    EXPECT_EQ(map->GetArrayLength(), 0x1300u);
    map->SetEntry(0x10000, values, 1); // beyond two-byte codes: ignored
    EXPECT_EQ(map->GetArrayLength(), 0x1300u);

    // Lowest code of the array wins.
    map->SetEntry(0x30, values + 4, 1);
    map->SetEntry(0x31, values + 4, 1);
    ASSERT_TRUE(map->FindCode(code, 5));
    EXPECT_EQ(code, 0x30u);
}

TEST(ToUnicodeLookup, ReferenceCounting)
{
    // Empty text still gives a usable map, with 256 unmapped codes and one reference.
    MapPtr map = Parse("", 16);
    EXPECT_EQ(map->GetArrayLength(), 256u);
    map->AddRef();
    EXPECT_EQ(map->GetRefCount(), 2);
    // Balances the AddRef above; the last reference goes when MapPtr leaves scope.
    map->Release();
    EXPECT_EQ(map->GetRefCount(), 1);
}

} // namespace
