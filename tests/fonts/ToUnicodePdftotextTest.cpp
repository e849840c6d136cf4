/*
 * Checks the project's ToUnicode parser against poppler's pdftotext by having both decode the same
 * codes. The test writes two CMap texts, one for single-byte and one for two-byte codes, and
 * builds a small PDF around them. pdftotext extracts the page text, while Decode runs the same
 * maps and codes through CCharCodeToUnicode. The two results are compared without white space,
 * then our text is compared with literal strings, so a mistake shared by both readers would still
 * show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FontFixtures.h"
#include "pdf/fonts/CharCodeToUnicode.h"

using namespace fontfixtures;

namespace {

// A one-page PDF showing `codes8` in a simple font and `codes16` (two bytes
// per code) in an Identity-H composite font, each with its ToUnicode map.
std::string BuildPdf(const std::string& cmap8, const std::string& codes8, const std::string& cmap16,
                     const std::string& codes16)
{
    auto hex = [](const std::string& bytes) {
        static const char* digits = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    auto stream = [](const std::string& data) {
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const std::string content = "BT /F1 12 Tf 72 700 Td <" + hex(codes8) +
                                "> Tj ET\nBT /F2 12 Tf 72 650 Td <" + hex(codes16) + "> Tj ET";
    // Position decides the object number: entry i becomes object i + 1, and the "n 0 R" references
    // are written by hand. Inserting or reordering an entry means renumbering them, for example
    // /ToUnicode 7 0 R for cmap8 and 9 0 R for cmap16.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R /F2 6 0 R >> "
        ">> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7 0 R >>",
        stream(content),
        "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts [8 0 R] "
        "/ToUnicode 9 0 R >>",
        stream(cmap8),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> >>",
        stream(cmap16),
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, since an xref offset must point at the first byte
        // of "n 0 obj".
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // An xref entry must be exactly 20 bytes, so the space before the newline is needed.
        snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Appends one code point in one to four bytes. U+263A takes the three-byte branch: 0xE0 | 2, 0x80
// | 0x18, 0x80 | 0x3A, giving E2 98 BA.
void AppendUtf8(std::string& out, uint32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// The text our map gives for a run of codes of `bytesPerCode` bytes.
std::string Decode(const std::string& cmap, int bits, const std::string& codes)
{
    CCharCodeToUnicode* map = CCharCodeToUnicode::FromCMapText(cmap.data(), cmap.size(), bits);
    std::string text;
    const size_t step = bits / 8;
    for (size_t i = 0; i + step <= codes.size(); i += step) {
        uint32_t code = 0;
        for (size_t j = 0; j < step; ++j) {
            // High byte first, as in the PDF string: 01 00 becomes 0x0100.
            code = (code << 8) | static_cast<unsigned char>(codes[i + j]);
        }
        uint32_t values[CCharCodeToUnicode::kMaxUnicodeValues];
        // One code can give several values: 0x42 yields "f" and "i" from <00660069>.
        int count = map->GetUnicode(code, values, CCharCodeToUnicode::kMaxUnicodeValues);
        for (int k = 0; k < count; ++k) {
            AppendUtf8(text, values[k]);
        }
    }
    map->Release();
    return text;
}

// Spaces and line or page breaks in pdftotext's output come from layout, not from the maps, so
// they are dropped from both sides.
std::string WithoutSpace(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\n' && c != '\f' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// `body` must end in a newline, because "endcmap" follows it directly.
std::string Wrap(const std::string& codeSpace, const std::string& body)
{
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapName /Test def\n/CMapType 2 "
           "def\n"
           "1 begincodespacerange " +
           codeSpace + " endcodespacerange\n" + body +
           "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// pdftotext reads the same ToUnicode maps: the text it extracts must be the
// text our maps give for the shown codes.
TEST(ToUnicodeAgainstPdftotext, SameTextForTheShownCodes)
{
    if (!HaveTool("pdftotext")) {
        GTEST_SKIP() << "pdftotext missing";
    }
    // Covers the forms a parser must handle: a multi-character target, a commented-out mapping, a
    // counting range, an array range, and a target with a space inside its hex. In the last range
    // only the final unit counts up, so 0x70 gives "fi" and 0x71 "fj".
    const std::string cmap8 =
        Wrap("<00> <FF>", "2 beginbfchar\n<41> <005A>\n<42> <00660069>\nendbfchar\n"
                          "% a comment <43> <0051>\n"
                          "3 beginbfrange\n<61> <63> <0078>\n<30> <32> [<0031> <00410042> <263A>]\n"
                          "<70> <71> <0066 0069>\nendbfrange\n");
    const std::string codes8 = "ABabc012pq";
    const std::string cmap16 = Wrap("<0000> <FFFF>", "1 beginbfchar\n<0003> <0048>\nendbfchar\n"
                                                     "2 beginbfrange\n<0010> <0012> <00E9>\n"
                                                     "<0100> <0101> <00540068>\nendbfrange\n");
    // The explicit length is needed because the codes contain zero bytes; ten bytes make five
    // codes.
    const std::string codes16("\x00\x03\x00\x10\x00\x11\x00\x12\x01\x00", 10);

    const std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    WriteFileBytes(dir + "/tu.pdf", BuildPdf(cmap8, codes8, cmap16, codes16));
    std::string extracted;
    ASSERT_TRUE(RunCommand("pdftotext -raw " + dir + "/tu.pdf -", &extracted));
    // Same order as the two Tj operators in the page content, which -raw keeps.
    const std::string ours = Decode(cmap8, 8, codes8) + Decode(cmap16, 16, codes16);
    EXPECT_EQ(WithoutSpace(extracted), WithoutSpace(ours));
    // The literal is split after \xBA because the "f" that follows would otherwise be read as
    // another hex digit.
    EXPECT_EQ(Decode(cmap8, 8, codes8), "Zfixyz1AB\xE2\x98\xBA"
                                        "fifj");
    EXPECT_EQ(Decode(cmap16, 16, codes16), "H\xC3\xA9\xC3\xAA\xC3\xAB"
                                           "Th");
    std::filesystem::remove_all(dir);
}

} // namespace
