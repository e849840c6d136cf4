/*
 * Checks what CFoFiType1 reads from Type 1 font programs: the font name and encoding from the
 * clear text, and the glyph names from the encrypted part. Short handwritten programs cover line
 * endings, the order of items and odd array entries, while installed fonts are compared with known
 * values and with fontTools. Nearly all programs go through Type1File, which keeps the bytes next
 * to the reader that points into them. Tests that need installed fonts or tools skip when these
 * are missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "FontFixtures.h"
#include "pdf/fonts/Encodings.h"
#include "pdf/fonts/FoFiType1.h"

using namespace fontfixtures;

namespace {

// The reader borrows the bytes: keep them with it.
struct Type1File {
    explicit Type1File(std::string text)
        : bytes(std::move(text)),
          reader(CFoFiType1::FromBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size())))
    {
    }
    // Deleting the copy also suppresses the move. Moving a short string can put its characters at
    // a new address, and the reader would still point to the old one.
    Type1File(const Type1File&) = delete;
    CFoFiType1* operator->() const { return reader.get(); }

    // The order of these two members matters: bytes is initialised first, so the reader gets a
    // pointer into the finished string, and it is destroyed last, after the reader has gone.
    std::string bytes;
    std::unique_ptr<CFoFiType1> reader;
};

Type1File Read(std::string text)
{
    // The returned temporary is built directly in the caller's variable, so this works although
    // the type can be neither copied nor moved.
    return Type1File(std::move(text));
}

TEST(FoFiType1, NameAndStandardEncoding)
{
    auto font = Read("%!PS-AdobeFont-1.0: Test 001\r\n/FontName /Test-Roman def\r\n"
                     "/Encoding StandardEncoding def\r\ncurrentdict end\r\n");
    ASSERT_STREQ(font->GetFontName(), "Test-Roman");
    // Compares addresses, not contents: for StandardEncoding the reader returns the shared table
    // itself.
    EXPECT_EQ(font->GetEncoding(), kStandardEncoding);
}

TEST(FoFiType1, EncodingBeforeTheNameStillFindsTheName)
{
    // Finding the encoding first must not end the search, and the tab after the name must not
    // become part of it.
    auto font = Read("/Encoding StandardEncoding def\n/FontName /Late\tdef\n");
    EXPECT_EQ(font->GetEncoding(), kStandardEncoding);
    ASSERT_NE(font->GetFontName(), nullptr);
    EXPECT_STREQ(font->GetFontName(), "Late");
}

TEST(FoFiType1, EncodingArray)
{
    // Lines end in a bare carriage return here. Codes 65, 66 and 68 are read despite different
    // spacing, 300 lies outside the 256 codes, 67 has no glyph name, and "readonly def" closes the
    // array before 69.
    auto font = Read("/FontName/Arr def\r"
                     "/Encoding 256 array\r0 1 255 {1 index exch /.notdef put} for\r"
                     "dup 65 /A put\r  dup 66 /B put\r\tdup 300 /x put\rdup 67 put\rdup 68/D put\r"
                     "readonly def\rdup 69 /E put\r");
    EXPECT_STREQ(font->GetFontName(), "Arr");
    const char* const* encoding = font->GetEncoding();
    ASSERT_NE(encoding, nullptr);
    EXPECT_STREQ(encoding[65], "A");
    EXPECT_STREQ(encoding[66], "B");
    EXPECT_EQ(encoding[67], nullptr);
    EXPECT_STREQ(encoding[68], "D");
    EXPECT_EQ(encoding[69], nullptr); // after the array ended
    // Codes without an entry are null, not ".notdef", although the PostScript loop fills the array
    // with that name.
    EXPECT_EQ(encoding[32], nullptr);
}

TEST(FoFiType1, MissingItemsAndOddInput)
{
    // The key is there but no name follows it, which gives null and not an empty string.
    auto none = Read("%!PS\n/FontName\n");
    EXPECT_EQ(none->GetFontName(), nullptr);
    EXPECT_EQ(none->GetEncoding(), nullptr);
    auto empty = CFoFiType1::FromBytes(nullptr, 0);
    EXPECT_EQ(empty->GetFontName(), nullptr);
    // Only the first 50 lines are looked at.
    std::string late;
    // Sixty comment lines push the name past the last line that is looked at.
    for (int i = 0; i < 60; ++i) {
        late += "% line\n";
    }
    EXPECT_EQ(Read(late + "/FontName /TooLate def\n")->GetFontName(), nullptr);
    // A line without an end at the end of the data.
    EXPECT_STREQ(Read("/FontName /Cut")->GetFontName(), "Cut");
}

// Ghostscript's URW fonts: the name and encoding their clear text declares.
TEST(FoFiType1, GhostscriptFontFiles)
{
    // The flag standardEncoding tells whether the font must return the shared table or one of its
    // own; code and glyph are one sample entry of it.
    struct Case {
        const char* file;
        const char* name;
        bool standardEncoding;
        int code;
        const char* glyph;
    };
    const Case cases[] = {
        {"NimbusSans-Regular.t1", "NimbusSans-Regular", true, 'A', "A"},
        {"NimbusRoman-Bold.t1", "NimbusRoman-Bold", true, 0xAE, "fi"},
        {"StandardSymbolsPS.t1", "StandardSymbolsPS", false, 'a', "alpha"},
        {"D050000L.t1", "D050000L", false, 0x21, "a1"},
    };
    const std::string dir = "/usr/share/fonts/type1/urw-base35/";
    for (const Case& c : cases) {
        std::string bytes = ReadFileBytes(dir + c.file);
        if (bytes.empty()) {
            // The skip leaves the whole test, so the first file that is missing also ends the
            // cases after it.
            GTEST_SKIP() << "Ghostscript's URW fonts are not installed";
        }
        Type1File font(bytes);
        ASSERT_NE(font->GetFontName(), nullptr) << c.file;
        EXPECT_STREQ(font->GetFontName(), c.name);
        const char* const* encoding = font->GetEncoding();
        ASSERT_NE(encoding, nullptr) << c.file;
        EXPECT_EQ(encoding == kStandardEncoding, c.standardEncoding) << c.file;
        ASSERT_NE(encoding[c.code], nullptr) << c.file;
        EXPECT_STREQ(encoding[c.code], c.glyph) << c.file;
    }
}

} // namespace

namespace {

// The glyph names fontTools reads from a Type 1 font file, sorted.
std::vector<std::string> FontToolsGlyphNames(const std::string& path)
{
    // The shell gets the script in double quotes, so the Python text uses only single quotes
    // inside. A failed command gives an empty list, which the caller takes as a reason to skip.
    std::string output;
    const std::string script = "from fontTools.t1Lib import T1Font\n"
                               "import sys\n"
                               "font = T1Font(sys.argv[1])\n"
                               "font.parse()\n"
                               "print(' '.join(sorted(font.font['CharStrings'].keys())))\n";
    if (!RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + path + "' 2>/dev/null", &output))
        return {};
    std::vector<std::string> names;
    std::istringstream words(output);
    for (std::string name; words >> name;)
        names.push_back(name);
    return names;
}

} // namespace

// The glyphs of the encrypted part, in each form a program comes in: as a
// PDF embeds it, as the PC file (segment headers) and in hexadecimal form.
TEST(FoFiType1, GlyphNamesOfTheEncryptedPart)
{
    const std::string path = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
    const std::string whole = ReadFileBytes(path);
    const std::vector<std::string> expected = FontToolsGlyphNames(path);
    if (whole.empty() || expected.empty() || !HaveTool("t1ascii"))
        GTEST_SKIP() << "Ghostscript's URW fonts, fontTools or t1utils missing";
    const std::string dir = MakeTempDir();
    ASSERT_TRUE(RunCommand("t1binary '" + path + "' '" + dir + "/font.pfb'"));
    ASSERT_TRUE(RunCommand("t1ascii '" + path + "' '" + dir + "/font.pfa'"));
    // The same font in three wrappings, so one list of expected names serves for all.
    const std::string forms[] = {whole, ReadFileBytes(dir + "/font.pfb"), ReadFileBytes(dir + "/font.pfa")};
    for (const std::string& form : forms) {
        Type1File font(form);
        std::vector<std::string> names;
        ASSERT_TRUE(font->GetGlyphNames(names));
        // The expected list is sorted, so the order in which the reader finds the glyphs does not
        // count.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected);
    }
    // A program cut short in its encrypted part gives what it holds, or
    // nothing, and never reads past its end.
    std::vector<std::string> names;
    // The cuts fall three characters after the word "eexec", at half the file and 3000 bytes
    // before its end. The return value is ignored because both outcomes are allowed, but each cut
    // must lose at least one glyph.
    for (const size_t cut : {whole.find("eexec") + 8, whole.size() / 2, whole.size() - 3000}) {
        Type1File font(whole.substr(0, cut));
        font->GetGlyphNames(names);
        EXPECT_LT(names.size(), expected.size());
    }
    // Without an encrypted part there are no glyph names to read, and the call reports false.
    EXPECT_FALSE(Read("/FontName /Clear def\n")->GetGlyphNames(names));
}
