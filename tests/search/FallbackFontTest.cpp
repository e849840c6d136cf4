#include "pdf/search/FallbackFont.h"

#include "pdf/document/PdfDocument.h"
#include "pdf/fonts/TrueTypeConverter.h"
#include "pdf/search/FontReplacement.h"
#include "pdf/search/TagBranding.h"
#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/ProducerEbooks.h"
#include "support/QpdfFixtures.h"
#include "support/SubsetFontPdfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
const std::string kSans = kFonts + "DejaVuSans.ttf";
const std::string kSerif = kFonts + "DejaVuSerif.ttf";
const std::string kSerifBold = kFonts + "DejaVuSerif-Bold.ttf";

// The characters of the page below and those of "Zo Quixby" (no "ë").
const char* const kPageCharacters = "Dear -8-YourNam, welcomZQuixby";

struct Branded {
    std::vector<FallbackUse> uses;
    std::vector<FallbackFontStyle> asked; // every question to the chooser
    std::vector<PdfWarning> warnings;
};

// Loads, searches and brands `input` with the values, the chooser giving
// `fallback` (none when empty) for every style.
Branded BrandWithFallback(const std::string& input, const std::map<std::wstring, std::wstring>& values,
                          const std::string& output, const std::string& fallback = kSans,
                          CPdfFontReplacement* (*fontJob)(CTagBranding&) = nullptr)
{
    Branded branded;
    CTagBranding branding;
    EXPECT_TRUE(branding.Load(input));
    EXPECT_TRUE(branding.Search());
    std::unique_ptr<CPdfFontReplacement> job(fontJob ? fontJob(branding) : nullptr);
    branding.SetFallbackFontChooser([&branded, &fallback](const FallbackFontStyle& style) {
        branded.asked.push_back(style);
        return fallback;
    });
    EXPECT_TRUE(branding.Brand(branding.MakeRequests(values), output));
    branded.uses = branding.GetFallbackUses();
    branded.warnings = branding.GetDocument().GetWarnings();
    return branded;
}

bool QpdfChecks(const std::string& file)
{
    return RunCommand("qpdf --check " + ShellQuote(file) + " >/dev/null 2>&1").exitCode == 0;
}

// The pdffonts line of the font whose name holds `name` after a subset tag.
std::string PdffontsLine(const std::string& file, const std::string& name)
{
    for (const std::string& line : Lines(RunCommand("pdffonts " + ShellQuote(file) + " 2>&1").output)) {
        if (line.find("+" + name + " ") != std::string::npos)
            return line;
    }
    return "";
}

// Checks with fontTools every embedded composite font whose name holds
// `name`: each code its ToUnicode maps (the glyphs drawn) must have an
// outline in the embedded program, but for white space. Prints the codes
// checked, or what failed.
std::string CheckDrawnGlyphs(const std::string& file, const std::string& name)
{
    static const char* const kScript = R"(
import base64, io, json, re, subprocess, sys
from fontTools.ttLib import TTFont
doc = json.loads(subprocess.run(["qpdf", "--json", "--json-stream-data=inline", "--decode-level=generalized",
                                 sys.argv[1]], capture_output=True, check=True).stdout)
objects = doc["qpdf"][1]
def get(ref):
    item = objects.get("obj:" + ref) if isinstance(ref, str) else None
    return item if item is not None else ref
def value(ref):
    item = get(ref)
    return item.get("value", item.get("stream", {}).get("dict")) if isinstance(item, dict) else item
def data(ref):
    return base64.b64decode(get(ref)["stream"]["data"])
checked = 0
for key, item in objects.items():
    font = item.get("value") if isinstance(item, dict) else None
    if not isinstance(font, dict) or font.get("/Subtype") != "/Type0" or sys.argv[2] not in font.get("/BaseFont", ""):
        continue
    cid = value(value(font["/DescendantFonts"])[0])
    program = TTFont(io.BytesIO(data(value(cid["/FontDescriptor"])["/FontFile2"])))
    order, glyf = program.getGlyphOrder(), program["glyf"]
    cmap = data(font["/ToUnicode"]).decode("latin-1").split("endcodespacerange")[-1]
    for code, text in re.findall(r"<([0-9A-F]{4})> <([0-9A-F]+)>", cmap):
        char = bytes.fromhex(text).decode("utf-16-be")
        glyph = glyf[order[int(code, 16)]]
        if not char.isspace() and len(glyph.getCoordinates(glyf)[0]) == 0:
            print("no outline for", code, char)
            sys.exit(1)
        checked += 1
print("checked", checked)
)";
    // Beside the file: tests running at once each write their own.
    const std::string script = std::filesystem::path(file).parent_path() / "check-drawn-glyphs.py";
    WriteFileBytes(script, kScript);
    const CommandResult result = RunCommand("/usr/bin/python3 " + ShellQuote(script) + " " +
                                            ShellQuote(file) + " " + ShellQuote(name));
    return result.exitCode == 0 ? result.output : "failed: " + result.output;
}

bool HasLeftOutWarning(const std::vector<PdfWarning>& warnings)
{
    for (const PdfWarning& warning : warnings) {
        if (warning.text.find("Character left out") != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// A book's subset font lacks "ë" and every Greek letter: the value is drawn
// whole, the missing characters in the fallback font at the tag's size,
// and read back exactly; a character no font has is left out and told.
TEST(FallbackFont, DrawsWhatTheTagsSubsetFontLacks)
{
    struct Case {
        std::wstring value;
        std::string text; // pdftotext's first line, UTF-8
        std::wstring drawnInFallback;
        std::wstring leftOut;
    };
    const Case cases[] = {
        {L"Zo\u00EB Quixby", "Dear Zo\u00EB Quixby, welcome", L"\u00EB", L""},
        {L"\u0391\u03BB\u03AD\u03BE\u03B7\u03C2 \u03A0\u03B1\u03C0\u03C0\u03AC\u03C2",
         "Dear \xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82 "
         "\xCE\xA0\xCE\xB1\xCF\x80\xCF\x80\xCE\xAC\xCF\x82, welcome",
         L"\u0391\u03BB\u03AD\u03BE\u03B7\u03C2\u03A0\u03B1\u03C0\u03AC", L""},
        {L"Zo\u00EB\uE000 Quixby", "Dear Zo\u00EB Quixby, welcome", L"\u00EB", L"\uE000"},
    };
    ScopedTempDir dir;
    const std::string input =
        WriteSubsetFontPage(dir.File("in.pdf"), {{kSerif, kPageCharacters}},
                            "BT /F1 12 Tf 72 700 Td (Dear -8-Your Name-8-, welcome) Tj ET");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string output = dir.File("out" + std::to_string(n++) + ".pdf");
        const Branded branded = BrandWithFallback(input, {{L"Your Name", c.value}}, output);
        EXPECT_TRUE(QpdfChecks(output));
        const std::string text = PdfToText(output);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.text);

        ASSERT_EQ(branded.uses.size(), 1u);
        EXPECT_EQ(branded.uses[0].tag, L"Your Name");
        EXPECT_EQ(branded.uses[0].fallbackCharacters, c.drawnInFallback);
        EXPECT_EQ(branded.uses[0].fallbackFontName, "DejaVu Sans");
        EXPECT_EQ(branded.uses[0].missingCharacters, c.leftOut);
        EXPECT_EQ(HasLeftOutWarning(branded.warnings), !c.leftOut.empty());

        // An embedded composite subset with its own ToUnicode, switched to
        // at the tag's size and back.
        const std::string line = PdffontsLine(output, "DejaVuSans");
        EXPECT_NE(line.find("CID TrueType"), std::string::npos) << line;
        EXPECT_NE(line.find("Identity-H"), std::string::npos) << line;
        EXPECT_NE(line.find(" yes yes yes "), std::string::npos) << line;
        const std::string content = QpdfPageContents(output);
        EXPECT_NE(content.find("/TS1 12 Tf"), std::string::npos) << content;
        EXPECT_NE(content.find("/F1 12 Tf", content.find("/TS1 12 Tf")), std::string::npos) << content;
        EXPECT_EQ(CheckDrawnGlyphs(output, "DejaVuSans").rfind("checked ", 0), 0u)
            << CheckDrawnGlyphs(output, "DejaVuSans");
    }
}

// The tag's font is a composite one (glyph ids, as cairo writes them): the
// value's codes in it and in the fallback font are both four hex digits.
TEST(FallbackFont, ATagInACompositeFontTakesTheFallbackToo)
{
    ScopedTempDir dir;
    const std::string input = WriteSubsetFontPage(
        dir.File("in.pdf"), {{kSans, kPageCharacters, true}},
        "BT /F1 12 Tf 72 700 Td " + GlyphIdString(kSans, "Dear -8-Your Name-8-, welcome") + " Tj ET");
    ASSERT_EQ(PdfToText(input).substr(0, 30), "Dear -8-Your Name-8-, welcome\n");
    const std::string output = dir.File("out.pdf");
    const Branded branded = BrandWithFallback(input, {{L"Your Name", L"Zo\u00EB Quixby"}}, output, kSerif);
    EXPECT_TRUE(QpdfChecks(output));
    EXPECT_EQ(PdfToText(output).substr(0, 26), "Dear Zo\u00EB Quixby, welcome\n");
    ASSERT_EQ(branded.uses.size(), 1u);
    EXPECT_EQ(branded.uses[0].fallbackCharacters, L"\u00EB");
    EXPECT_NE(PdffontsLine(output, "DejaVuSerif").find(" yes yes yes "), std::string::npos);
    EXPECT_EQ(CheckDrawnGlyphs(output, "DejaVuSerif").rfind("checked 1", 0), 0u)
        << CheckDrawnGlyphs(output, "DejaVuSerif");
}

// A tag already drawn in the font the user picked (a simple WinAnsi font)
// with a Greek value: the Greek letters come from the fallback font, the
// space from the picked font.
TEST(FallbackFont, TheFontJobsFontWithAGreekValue)
{
    ScopedTempDir dir;
    const std::string input =
        WriteSubsetFontPage(dir.File("in.pdf"), {{kSerif, kPageCharacters}},
                            "BT /F1 12 Tf 72 700 Td (Dear -8-Your Name-8-, welcome) Tj ET");
    static std::string trueType;
    static std::string metrics;
    trueType = dir.File("DejaVuSerif.ttf");
    std::filesystem::copy_file(kSerif, trueType);
    metrics = ConvertTrueType(trueType);
    const std::string output = dir.File("out.pdf");
    const Branded branded = BrandWithFallback(
        input, {{L"Your Name", L"\u0391\u03BB\u03AD\u03BE\u03B7\u03C2 \u03A0\u03B1\u03C0\u03C0\u03AC\u03C2"}},
        output, kSans, [](CTagBranding& branding) {
            auto* job = new CPdfFontReplacement(branding.GetDocument(), trueType, metrics);
            for (const auto& result : branding.GetResults())
                job->ReplaceFont(*result);
            EXPECT_TRUE(job->Finish());
            return job;
        });
    EXPECT_TRUE(QpdfChecks(output));
    const std::string text = PdfToText(output);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Dear \xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82 "
                                               "\xCE\xA0\xCE\xB1\xCF\x80\xCF\x80\xCE\xAC\xCF\x82, welcome");
    // Asked with the style of the picked font (DejaVu Serif), not the page's.
    ASSERT_EQ(branded.asked.size(), 1u);
    EXPECT_TRUE(branded.asked[0].serif);
    EXPECT_FALSE(branded.asked[0].bold);
    const std::string content = QpdfPageContents(output);
    EXPECT_NE(content.find("/TS1 12 Tf"), std::string::npos) << content;
    EXPECT_NE(content.find("/TS2 12 Tf"), std::string::npos) << content;
    EXPECT_NE(PdffontsLine(output, "DejaVuSans").find("CID TrueType"), std::string::npos);
    EXPECT_EQ(CheckDrawnGlyphs(output, "DejaVuSans").rfind("checked 10", 0), 0u)
        << CheckDrawnGlyphs(output, "DejaVuSans");
}

// The chooser is asked once per style of tag font, with that style; a
// style whose font cannot be used leaves the characters out, and says so.
TEST(FallbackFont, TheChooserIsAskedOncePerStyle)
{
    ScopedTempDir dir;
    const std::string input = WriteSubsetFontPage(
        dir.File("in.pdf"), {{kSerifBold, kPageCharacters}, {kSans, "-8-Shopsa"}},
        "BT /F1 14 Tf 72 700 Td (Dear -8-Your Name-8-, welcome) Tj ET\n"
        "BT /F1 14 Tf 72 680 Td (-8-Your Name-8-) Tj /F2 10 Tf 0 -20 Td (-8-Shop-8-) Tj ET");
    std::vector<FallbackFontStyle> asked;
    CTagBranding branding;
    ASSERT_TRUE(branding.Load(input));
    ASSERT_TRUE(branding.Search());
    branding.SetFallbackFontChooser([&asked](const FallbackFontStyle& style) {
        asked.push_back(style);
        return style.serif ? kSerifBold : kFonts + "NoSuchFont.ttf";
    });
    const std::string output = dir.File("out.pdf");
    ASSERT_TRUE(
        branding.Brand(branding.MakeRequests({{L"Your Name", L"Zo\u00EB"}, {L"Shop", L"\u00C5sa"}}), output));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].serif && asked[0].bold && !asked[0].italic && !asked[0].fixedPitch);
    EXPECT_TRUE(!asked[1].serif && !asked[1].bold && !asked[1].italic && !asked[1].fixedPitch);

    const std::vector<FallbackUse>& uses = branding.GetFallbackUses();
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].tag, L"Your Name");
    EXPECT_EQ(uses[0].fallbackCharacters, L"\u00EB");
    EXPECT_EQ(uses[0].fallbackFontName, "DejaVu Serif");
    EXPECT_EQ(uses[1].tag, L"Shop");
    EXPECT_EQ(uses[1].fallbackCharacters, L"");
    EXPECT_EQ(uses[1].missingCharacters, L"\u00C5");
    std::vector<std::string> warnings;
    for (const PdfWarning& warning : branding.GetDocument().GetWarnings())
        warnings.push_back(warning.text);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "Fallback font cannot be used: Cannot open the font file"),
              warnings.end());
    EXPECT_TRUE(QpdfChecks(output));
    const std::vector<std::string> lines = Lines(PdfToText(output));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Dear Zo\u00EB, welcome");
    EXPECT_EQ(lines[1], "Zo\u00EB");
    EXPECT_EQ(lines[2], "sa");
    // One font for both occurrences, on the page once.
    EXPECT_NE(PdffontsLine(output, "DejaVuSerif-Bold"), "");
    EXPECT_EQ(QpdfPageContents(output).find("/TS2"), std::string::npos);
}

// Real books, branded as the program brands them: their subset fonts lack
// the "ë".
TEST(FallbackFont, ProducerBooksBrandWithTheFallback)
{
    ScopedTempDir dir;
    int branded = 0;
    for (const EbookProducer& producer : EbookProducers()) {
        if (producer.name != "LibreOffice" && producer.name != "Ghostscript")
            continue;
        SCOPED_TRACE(producer.name);
        if (!ProducerInstalled(producer))
            continue;
        const ProducedEbook& book = ProducerEbook(producer);
        ASSERT_NE(book.pdf, "") << book.log;
        const std::string output = dir.File(producer.name + ".pdf");
        const Branded result = BrandWithFallback(book.pdf, {{L"Your Name", L"Zo\u00EB Quixby"}}, output);
        ++branded;
        EXPECT_TRUE(QpdfChecks(output));
        const std::string text = PdfToText(output);
        EXPECT_NE(text.find("Zo\u00EB Quixby"), std::string::npos) << text;
        EXPECT_EQ(text.find("Your Name"), std::string::npos) << text;
        ASSERT_EQ(result.uses.size(), 1u);
        EXPECT_NE(result.uses[0].fallbackCharacters.find(L'\u00EB'), std::wstring::npos);
        EXPECT_EQ(result.uses[0].missingCharacters, L"");
        EXPECT_NE(PdffontsLine(output, "DejaVuSans").find(" yes yes yes "), std::string::npos);
        EXPECT_EQ(CheckDrawnGlyphs(output, "DejaVuSans").rfind("checked ", 0), 0u)
            << CheckDrawnGlyphs(output, "DejaVuSans");
    }
    if (branded == 0)
        GTEST_SKIP() << "neither LibreOffice nor Ghostscript is installed";
}
