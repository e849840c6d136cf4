// The font descriptor and font dictionary texts of a replacement font: their
// exact layout, names that need escapes, and a real PDF made of them, which
// qpdf, pdffonts, pdftotext and our own font model must all read as meant.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "FontModelFixtures.h"
#include "pdf/fonts/AfmMetrics.h"
#include "pdf/fonts/ReplacementFontObjects.h"
#include "pdf/fonts/TrueTypeConverter.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirect.h"
#include "pdf/objects/PdfName.h"
#include "support/QpdfFixtures.h"

namespace {

// Reads an object text back with generation 0. Callers pass the same number that they wrote into
// the text.
std::unique_ptr<CPdfIndirect> Parsed(int number, const std::string& text)
{
    return CPdfIndirect::ParseFromBuf(number, 0, text.data(), static_cast<int>(text.size()));
}

// Gives each code a different width, base plus code, so an entry that is missing or out of place
// changes the text.
std::array<int, 256> Widths(int base)
{
    std::array<int, 256> widths;
    for (size_t code = 0; code < widths.size(); ++code)
        widths[code] = base + static_cast<int>(code);
    return widths;
}

TEST(ReplacementFontObjects, WidthsTextIsSixteenLinesOfSixteen)
{
    const std::string text = FontWidthsText(Widths(-100));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The opening line, sixteen rows of widths and the closing bracket make 18.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "/Widths [");
    EXPECT_EQ(lines[1], "-100 -99 -98 -97 -96 -95 -94 -93 -92 -91 -90 -89 -88 -87 -86 -85 ");
    // The last row covers codes 240 to 255: -100 + 240 is 140 and -100 + 255 is 155.
    EXPECT_EQ(lines[16], "140 141 142 143 144 145 146 147 148 149 150 151 152 153 154 155 ");
    EXPECT_EQ(lines[17], " ]");
    // getline swallows the final line break, so it needs a check of its own.
    EXPECT_EQ(text.back(), '\n');
}

TEST(ReplacementFontObjects, ObjectTexts)
{
    // The whole text is compared, so a change in spacing, key order or the fixed flags and angle
    // fails here as well.
    EXPECT_EQ(FontDescriptorText(12, "TimesNewRoman-Bold", {-558, -216, 2000, 677}),
              "12 0 obj\n<<\n/Type /FontDescriptor\n/FontName /TimesNewRoman-Bold\n"
              "/FontBBox [-558 -216 2000 677 ]\n/Flags 34\n/ItalicAngle 0\n>>\nendobj\n");
    std::array<int, 256> widths;
    widths.fill(600);
    EXPECT_EQ(TrueTypeFontText(13, "F1", "TimesNewRoman-Bold", 12, widths),
              "13 0 obj\n<<\n/Type /Font\n/Name /F1\n/Subtype /TrueType\n/Encoding /WinAnsiEncoding\n"
              "/BaseFont /TimesNewRoman-Bold\n/FontDescriptor 12 0 R\n/FirstChar 0\n/LastChar 255\n" +
                  FontWidthsText(widths) + ">>\nendobj\n");
}

TEST(ReplacementFontObjects, NamesThatNeedEscapesReadBackAsGiven)
{
    // Any byte but NUL, which no PDF name can hold.
    const std::string name = "A B/C#(D)<E>[F]{G}%H\tI\xE9J";
    const std::string descriptor = FontDescriptorText(1, name, {});
    // Delimiters, white space, the number sign and the byte above ASCII become # and two hex
    // digits: the space turns into #20, the tab into #09. Letters stay as they are.
    EXPECT_NE(descriptor.find("/FontName /A#20B#2FC#23#28D#29#3CE#3E#5BF#5D#7BG#7D#25H#09I#E9J\n"),
              std::string::npos);
    // The pointers taken below lead into this object, so it is held for the rest of the test.
    const std::unique_ptr<CPdfIndirect> object = Parsed(1, descriptor);
    const IPdfObject* body = object->GetObject();
    ASSERT_TRUE(body && body->GetType() == PdfObjectType::Dictionary);
    const IPdfObject* fontName = static_cast<const CPdfDictionary*>(body)->Lookup("FontName");
    ASSERT_TRUE(fontName && fontName->GetType() == PdfObjectType::Name);
    EXPECT_EQ(static_cast<const CPdfName*>(fontName)->GetName(), name);
}

// A one-page PDF whose text is set in the replacement font made of a real
// TrueType font: objects 1 to 4, then the descriptor (5) and the font (6).
std::string PdfWithReplacementFont(const std::string& path, const AfmMetrics& metrics,
                                   const std::string& text)
{
    // The text goes into a literal string as it is, so it must not contain unbalanced parentheses
    // or backslashes.
    const std::string content = "BT /F1 100 Tf 50 500 Td (" + text + ") Tj ET";
    const std::string objects[] = {
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
        ">> "
        "/Contents 4 0 R >>\nendobj\n",
        "4 0 obj\n<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
            "\nendstream\nendobj\n",
        FontDescriptorText(5, metrics.BaseFontName(), metrics.bbox),
        TrueTypeFontText(6, "F1", metrics.BaseFontName(), 5, metrics.widths),
    };
    std::string pdf = "%PDF-1.4\n";
    // Seven entries: the head of the free list for object 0, then the six objects. Each entry must
    // be exactly 20 bytes, which is why there is a space before the line break.
    std::string xref = "xref\n0 7\n0000000000 65535 f \n";
    for (const std::string& object : objects) {
        char entry[32];
        // The offset is taken before the object is appended. The first object therefore gets 9,
        // the length of the header line. The array order must match the object numbers, as entries
        // are found by position.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
        xref += entry;
        pdf += object;
    }
    // Taken before the table is appended, because startxref must point at the word xref itself.
    const size_t xrefOffset = pdf.size();
    pdf +=
        xref + "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    WriteFileBytes(path, pdf);
    return path;
}

// Converts an installed font to metrics, writes a PDF from them and asks three outside tools what
// they see, then puts the same two object texts into our own font model. The test is skipped when
// one of the tools is missing.
TEST(ReplacementFontObjects, RealFontInARealPdf)
{
    for (const char* tool : {"qpdf", "pdffonts", "pdftotext"}) {
        if (RunCommand(std::string("command -v ") + tool + " >/dev/null").exitCode != 0)
            GTEST_SKIP() << tool << " is missing";
    }
    ScopedTempDir dir;
    const std::string font = dir.File("DejaVuSerif-Bold.ttf");
    // The conversion works on a copy in the temporary directory, so it does not run on the
    // installed font file.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", font);
    const AfmMetrics metrics = ReadAfmMetrics(ConvertTrueType(font));
    ASSERT_EQ(metrics.BaseFontName(), "DejaVuSerif-Bold");
    const std::string pdf = PdfWithReplacementFont(dir.File("font.pdf"), metrics, "Wi\x80");

    EXPECT_EQ(RunCommand("qpdf --check " + pdf + " >/dev/null").exitCode, 0);
    const std::string fonts = RunCommand("pdffonts " + pdf).output;
    std::istringstream rows(fonts);
    std::string header, rule, name, type, encoding, embedded, subset;
    // The first two lines are the column titles and the dashes under them. The row for the font
    // follows, and its columns can be split at white space because none of the expected values
    // contains any.
    std::getline(rows, header);
    std::getline(rows, rule);
    rows >> name >> type >> encoding >> embedded >> subset;
    EXPECT_EQ(name + " " + type + " " + encoding + " " + embedded + " " + subset,
              "DejaVuSerif-Bold TrueType WinAnsi no no")
        << fonts;

    // pdftotext places the word by our /Widths: at 100 points its width is
    // a tenth of the three widths in 1/1000 em. The Euro is code 0x80.
    const std::string words = RunCommand("pdftotext -bbox " + pdf + " -").output;
    // The search finds the end of the word's element first and then goes back to its opening tag,
    // where the coordinates are.
    const size_t word = words.find("\">Wi\xE2\x82\xAC</word>");
    ASSERT_NE(word, std::string::npos) << words;
    const size_t start = words.rfind("<word", word);
    double xMin = 0, xMax = 0;
    // yMin is matched but not stored, so a full match counts two values, not three.
    ASSERT_EQ(
        std::sscanf(words.c_str() + start, "<word xMin=\"%lf\" yMin=\"%*f\" xMax=\"%lf\"", &xMin, &xMax), 2);
    const int widths = metrics.widths['W'] + metrics.widths['i'] + metrics.widths[0x80];
    EXPECT_NEAR(xMax - xMin, widths / 10.0, 0.01);
    // If all three widths were the default, the distance above could agree without any real
    // metrics having been read.
    EXPECT_NE(widths, 3 * AfmMetrics::kDefaultWidth);

    // Our own font model reads the same object the same way.
    FontObjects objects;
    // The font refers to its descriptor as 5 0 R, so the descriptor has to be in the document
    // before the font is built.
    objects.Document().AddObject(Parsed(5, FontDescriptorText(5, metrics.BaseFontName(), metrics.bbox)));
    objects.Document().AddObject(
        Parsed(6, TrueTypeFontText(6, "F1", metrics.BaseFontName(), 5, metrics.widths)));
    const std::unique_ptr<CPdfFont> parsed = objects.Font(6);
    // The model gives widths as a fraction of the em, so a width of 600 in the metrics would come
    // back as 0.6.
    double euroWidth = 0;
    EXPECT_EQ(UnicodeOf(*parsed, 0x80, &euroWidth), U"\u20AC");
    EXPECT_NEAR(euroWidth, metrics.widths[0x80] / 1000.0, 1e-9);
}

} // namespace
