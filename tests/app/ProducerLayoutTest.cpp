// A branded page must look as if the publishing tool had set the values
// itself. Each producer's book is branded through the built program and
// compared with a reference: the same source with the values typed in,
// made by the same tool with the same settings. Compared are where the
// words lie (pdftotext -bbox), what the link rectangles cover, every pixel
// outside the values, and that every character of a value is drawn with a
// real glyph.

#include "ConsoleTestSupport.h"
#include "support/ProducerEbooks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kProgram = BuiltProgram();

// How far words may lie from the reference's: those after a value follow
// its width, computed from other numbers than the tool's; the rest of the
// page is not touched at all.
constexpr double kAfterValueTolerance = 1.0;
constexpr double kUntouchedTolerance = 0.1;
// The pages are rendered at 4 x 72 dpi. A pixel differs when its grey
// level is more than kGreyTolerance away from every pixel at and next to
// its place in the other picture: a renderer may put glyphs on whole
// pixels, so text moved by a thousandth of a point (a tool's rounding) may
// move by one of them. Up to a 72 dpi pixel's worth of them are forgiven.
constexpr int kFine = 4;
constexpr int kGreyTolerance = 40;
constexpr int kStrayPixelsAllowed = kFine * kFine;
constexpr int kValuePadding = 2; // pixels around a value's box

// --- the book's lines as words

// Text as compared: ligatures spelled out, pdftotext's entities decoded.
std::wstring Spelled(const std::string& utf8)
{
    static const wchar_t* const kLigatures[] = {L"ff", L"fi", L"fl", L"ffi", L"ffl"};
    std::string decoded = utf8;
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
        for (size_t at = decoded.find(entity); at != std::string::npos; at = decoded.find(entity, at + 1))
            decoded.replace(at, entity.size(), character);
    }
    std::wstring out;
    for (const wchar_t c : WideFromUtf8(decoded)) {
        if (c >= 0xFB00 && c <= 0xFB04)
            out += kLigatures[c - 0xFB00];
        else
            out += c;
    }
    return out;
}

std::vector<std::wstring> Words(const std::string& text)
{
    std::vector<std::wstring> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(Spelled(word));
    return words;
}

// One line of the book: the words before its tag, the tag's value and the
// words after it (a line without a tag has only words before).
struct BookLine {
    std::string text; // as the reference sets it
    std::vector<std::wstring> before;
    std::string value;
    bool hasValue = false;
    std::vector<std::wstring> after;
};

std::vector<BookLine> BookLines()
{
    const ProducerBookText& book = ProducerBook();
    std::vector<std::string> lines = {book.heading};
    lines.insert(lines.end(), book.body.begin(), book.body.end());
    lines.push_back(book.linkLead + book.linkText);
    lines.insert(lines.end(), book.coverage.begin(), book.coverage.end());
    std::vector<BookLine> out;
    for (const std::string& tagged : lines) {
        BookLine line;
        line.text = tagged;
        line.before = Words(tagged);
        for (const ProducerBookField& field : ProducerBookFields()) {
            const size_t at = tagged.find(field.tag);
            if (at == std::string::npos)
                continue;
            line.value = ProducerValueOf(field);
            line.hasValue = true;
            line.before = Words(tagged.substr(0, at));
            line.after = Words(tagged.substr(at + field.tag.size()));
            line.text = tagged.substr(0, at) + line.value + tagged.substr(at + field.tag.size());
        }
        out.push_back(line);
    }
    return out;
}

// The words of one line as a page shows them.
struct PlacedLine {
    std::vector<BoxedWord> before, value, after;
    std::string problem; // why the line's words are not those of the book, "" when they are
};

// pdftotext's words of page 1 cut into the book's lines: the words before
// and after each value are found by their text, the value is what lies
// between. A line whose words are not found is marked, and the next line
// is looked for from its first word on.
// How many of the words from `at` on make the word `text`, 0 when they do
// not: pdftotext may cut a word where the tool kerned or placed its letters
// apart ("PA" "CK", "today" "."). The pieces' box goes to `word`.
size_t PiecesOf(const std::vector<BoxedWord>& words, size_t at, const std::wstring& text, BoxedWord& word)
{
    std::wstring joined;
    for (size_t piece = at; piece < words.size(); ++piece) {
        joined += Spelled(words[piece].text);
        if (text.compare(0, joined.size(), joined) != 0)
            return 0;
        const BoxedWord& part = words[piece];
        word = piece == at ? part
                           : BoxedWord{word.text + part.text, std::min(word.xMin, part.xMin),
                                       std::min(word.yMin, part.yMin), std::max(word.xMax, part.xMax),
                                       std::max(word.yMax, part.yMax)};
        if (joined == text)
            return piece - at + 1;
    }
    return 0;
}

std::vector<PlacedLine> PlacedLines(const std::string& file, const std::vector<BookLine>& lines)
{
    const std::vector<BoxedWord> words = PdfToTextBoxes(file, 1);
    std::vector<PlacedLine> placed(lines.size());
    size_t next = 0;
    auto firstWordOf = [&lines](size_t index) -> const std::wstring* {
        if (index >= lines.size())
            return nullptr;
        const BookLine& line = lines[index];
        if (!line.before.empty())
            return &line.before.front();
        return line.hasValue || line.after.empty() ? nullptr : &line.after.front();
    };
    auto startsAt = [&words](size_t at, const std::wstring& text) {
        BoxedWord unused;
        return PiecesOf(words, at, text, unused) != 0;
    };
    for (size_t k = 0; k < lines.size(); ++k) {
        const BookLine& line = lines[k];
        PlacedLine& out = placed[k];
        const size_t lineStart = next;
        auto expect = [&](const std::wstring& text, std::vector<BoxedWord>& into) {
            if (!out.problem.empty())
                return;
            BoxedWord word;
            const size_t pieces = PiecesOf(words, next, text, word);
            if (pieces != 0) {
                into.push_back(word);
                next += pieces;
                return;
            }
            out.problem = "\"" + WideToUtf8(text) + "\" not found, the page has \"" +
                          (next < words.size() ? words[next].text : std::string("(end)")) + "\" there";
        };
        for (const std::wstring& word : line.before)
            expect(word, out.before);
        if (line.hasValue && out.problem.empty()) {
            // The value runs to the next word the book knows; a value
            // drawn into that word hides it, which is a finding of its own.
            const std::wstring* anchor = !line.after.empty() ? &line.after.front() : firstWordOf(k + 1);
            const size_t limit = next + Words(line.value).size() + 3;
            while (next < words.size() && next < limit && !(anchor && startsAt(next, *anchor)))
                out.value.push_back(words[next++]);
            if (anchor && !startsAt(next, *anchor))
                out.problem = "\"" + WideToUtf8(*anchor) + "\" not found after the value";
        }
        for (const std::wstring& word : line.after)
            expect(word, out.after);
        if (!out.problem.empty()) {
            // The next line from its first word on, wherever this line's
            // search stopped.
            const std::wstring* resume = firstWordOf(k + 1);
            for (next = lineStart + 1; resume && next < words.size() && !startsAt(next, *resume);)
                ++next;
        }
    }
    return placed;
}

std::string Format(const char* pattern, double a, double b, double c)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// How a word lies along its line against the reference's, "" when within
// the tolerance. (Its box's height comes from the font's ascent, which a
// tool may compute from the glyphs of its subset: the pictures judge
// heights.)
std::string Misplacement(const BoxedWord& branded, const BoxedWord& reference, double tolerance)
{
    std::string out;
    const struct {
        const char* name;
        double branded, reference;
    } edges[] = {{"xMin", branded.xMin, reference.xMin}, {"xMax", branded.xMax, reference.xMax}};
    for (const auto& edge : edges) {
        const double off = edge.branded - edge.reference;
        if (std::fabs(off) > tolerance)
            out += std::string(out.empty() ? "" : ", ") + edge.name +
                   Format(" %.2f (reference %.2f, %+.2f pt)", edge.branded, edge.reference, off);
    }
    return out;
}

// --- link rectangles

struct Rect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // PDF space, normalised
};

std::vector<Rect> LinkRects(const std::string& file)
{
    std::vector<Rect> rects;
    for (const std::vector<double>& r : QpdfLinkRects(file)) {
        if (r.size() == 4)
            rects.push_back(
                {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])});
    }
    return rects;
}

double PageHeight(const std::string& file)
{
    const std::string info = RunCommand("pdfinfo " + ShellQuote(file) + " 2>/dev/null").output;
    const size_t at = info.find("Page size:");
    double width = 0, height = 0;
    if (at != std::string::npos)
        std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height);
    return height;
}

// The words of page 1 whose box centre lies in the rectangle.
std::vector<std::string> CoveredWords(const std::string& file, const Rect& rect)
{
    const double height = PageHeight(file);
    std::vector<std::string> covered;
    for (const BoxedWord& word : PdfToTextBoxes(file, 1)) {
        const double x = (word.xMin + word.xMax) / 2;
        const double y = height - (word.yMin + word.yMax) / 2;
        if (x >= rect.x1 && x <= rect.x2 && y >= rect.y1 && y <= rect.y2)
            covered.push_back(WideToUtf8(Spelled(word.text)));
    }
    return covered;
}

std::string Listed(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "\"" : " \"") + word + "\"";
    return "[" + out + "]";
}

// --- pictures

// A PNG of 8-bit grey (channels 1) or RGB (channels 3) pixels.
void WritePng(const std::string& path, int width, int height, int channels, const std::string& pixels)
{
    auto be32 = [](std::string& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((value >> shift) & 0xFF);
    };
    auto chunk = [&be32](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        const std::string body = type + data;
        out += body;
        be32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string raw;
    const size_t row = static_cast<size_t>(width) * channels;
    for (int y = 0; y < height; ++y)
        raw += '\0' + pixels.substr(y * row, row); // filter type 0 per row
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    std::string header;
    be32(header, static_cast<uint32_t>(width));
    be32(header, static_cast<uint32_t>(height));
    header += std::string{8, static_cast<char>(channels == 1 ? 0 : 2), 0, 0, 0};
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    WriteFileBytes(path, png);
}

// Page 1 rendered by MuPDF in shades of grey. (pdftoppm hints TrueType
// glyphs, and a glyph's hinting changes with the subset it is in: the same
// text in the tool's two subsets would differ.)
GrayPage Rendered(const std::string& file, int dpi)
{
    const ScopedTempDir dir;
    const std::string pgm = dir.File("page.pgm");
    RunCommand("mutool draw -q -r " + std::to_string(dpi) + " -c gray -o " + ShellQuote(pgm) + " " +
               ShellQuote(file) + " 1 >/dev/null 2>&1");
    std::string bytes;
    try {
        bytes = ReadFileBytes(pgm);
    } catch (...) {
        return {};
    }
    // "P5 width height 255" and one byte of white space, then the pixels.
    std::istringstream header(bytes);
    std::string magic;
    int maxValue = 0;
    GrayPage page;
    header >> magic >> page.width >> page.height >> maxValue;
    if (magic != "P5" || maxValue != 255 || !header)
        return {};
    const auto start = static_cast<size_t>(header.tellg()) + 1;
    const size_t size = static_cast<size_t>(page.width) * static_cast<size_t>(page.height);
    if (bytes.size() < start + size)
        return {};
    page.pixels = bytes.substr(start, size);
    return page;
}

// How far a pixel's grey level is from the nearest of the other picture's
// pixels at and next to its place.
int Distance(const GrayPage& page, int x, int y, const GrayPage& other)
{
    int nearest = 255;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int ox = x + dx;
            const int oy = y + dy;
            if (ox >= 0 && oy >= 0 && ox < other.width && oy < other.height)
                nearest = std::min(nearest, std::abs(page.At(x, y) - other.At(ox, oy)));
        }
    }
    return nearest;
}

// A picture at a quarter of the size, each pixel the mean of 4 x 4.
GrayPage Quartered(const GrayPage& fine)
{
    GrayPage page;
    page.width = fine.width / kFine;
    page.height = fine.height / kFine;
    page.pixels.resize(static_cast<size_t>(page.width) * page.height);
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            int sum = 0;
            for (int dy = 0; dy < kFine; ++dy) {
                for (int dx = 0; dx < kFine; ++dx)
                    sum += fine.At(x * kFine + dx, y * kFine + dy);
            }
            page.pixels[static_cast<size_t>(y) * page.width + x] = static_cast<char>(sum / (kFine * kFine));
        }
    }
    return page;
}

// Pixel rectangles (top-down, inclusive) where differences do not count.
struct PixelBox {
    int x1, y1, x2, y2;
    bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

class ProducerLayoutTest : public ::testing::TestWithParam<EbookProducer> {
protected:
    void SetUp() override
    {
        const EbookProducer& producer = GetParam();
        if (kProgram == nullptr)
            GTEST_SKIP() << "the tagsmith program is not part of this build";
        if (!ProducerInstalled(producer))
            GTEST_SKIP() << producer.name << " is not installed (" << producer.tool << ")";
        const ProducedEbook& book = ProducerEbook(producer);
        ASSERT_FALSE(book.pdf.empty()) << producer.name << " is installed but made no PDF:\n" << book.log;
        const ProducedEbook& reference = ProducerReferenceEbook(producer);
        ASSERT_FALSE(reference.pdf.empty()) << producer.name << " made no reference PDF:\n" << reference.log;
        m_reference = reference.pdf;
        m_lines = BookLines();

        // The reference must hold the book's words where they belong, or
        // there is nothing to compare with.
        m_referenceLines = PlacedLines(m_reference, m_lines);
        for (size_t k = 0; k < m_lines.size(); ++k)
            ASSERT_EQ(m_referenceLines[k].problem, "")
                << producer.name << "'s reference, line \"" << m_lines[k].text << "\"";

        m_branded = m_dir.File("branded.pdf");
        Brand(book.pdf, m_branded);
        ASSERT_TRUE(std::filesystem::exists(m_branded)) << "nothing was written";
        m_brandedLines = PlacedLines(m_branded, m_lines);
    }

    // Brands the book with every value through the program, linked into the
    // test's folder so that its log and settings stay there.
    void Brand(const std::string& book, const std::string& output)
    {
        const std::string program = m_dir.File("tagsmith");
        std::error_code ec;
        std::filesystem::create_hard_link(kProgram, program, ec);
        if (ec)
            std::filesystem::copy_file(kProgram, program);
        std::string arguments = "-pdf " + ShellQuote(book) + " -out " + ShellQuote(output);
        for (const auto& [name, value] : ProducerBookValues())
            arguments += " -tag " + ShellQuote(name) + " -new " + ShellQuote(value);
        const CommandResult run = RunCommand("XDG_CONFIG_HOME=" + ShellQuote(m_dir.File("config")) +
                                             " XDG_STATE_HOME=" + ShellQuote(m_dir.File("state")) + " " +
                                             ShellQuote(program) + " " + arguments + " 2>&1");
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }

    void TearDown() override
    {
        if (HasFailure() && !m_branded.empty() && std::filesystem::exists(m_branded)) {
            const auto overwrite = std::filesystem::copy_options::overwrite_existing;
            std::filesystem::copy_file(m_branded, KeepFile("branded.pdf"), overwrite);
            std::filesystem::copy_file(m_reference, KeepFile("reference.pdf"), overwrite);
            std::printf("[%s] the files compared: %s\n", GetParam().name.c_str(), KeepFile("").c_str());
        }
    }

    // A failure's files, kept beside the test program's output for a look.
    std::string KeepFile(const std::string& name)
    {
        const std::filesystem::path dir =
            std::filesystem::absolute("producer-layout-failures") / GetParam().name;
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

    // Where the pictures may differ, in pixels at 72 dpi (pdftotext's
    // points, top down): the values of both pages, and the words after a
    // value that lie within the point the words' check allows (moved by a
    // fraction of a point, their edges would differ here).
    std::vector<PixelBox> FreeBoxes() const
    {
        std::vector<PixelBox> boxes;
        auto add = [&boxes](const BoxedWord& word) {
            boxes.push_back({static_cast<int>(std::floor(word.xMin)) - kValuePadding,
                             static_cast<int>(std::floor(word.yMin)) - kValuePadding,
                             static_cast<int>(std::ceil(word.xMax)) + kValuePadding,
                             static_cast<int>(std::ceil(word.yMax)) + kValuePadding});
        };
        for (size_t k = 0; k < m_lines.size(); ++k) {
            const PlacedLine& branded = m_brandedLines[k];
            const PlacedLine& reference = m_referenceLines[k];
            for (const PlacedLine* line : {&branded, &reference})
                std::for_each(line->value.begin(), line->value.end(), add);
            for (size_t i = 0; i < branded.after.size() && i < reference.after.size(); ++i) {
                if (Misplacement(branded.after[i], reference.after[i], kAfterValueTolerance).empty()) {
                    add(branded.after[i]);
                    add(reference.after[i]);
                }
            }
        }
        return boxes;
    }

    ScopedTempDir m_dir;
    std::string m_reference;
    std::string m_branded;
    std::vector<BookLine> m_lines;
    std::vector<PlacedLine> m_referenceLines;
    std::vector<PlacedLine> m_brandedLines;
};

// Fails with `problems`, naming the producer.
void ExpectNoProblems(const std::string& problems)
{
    const std::string& name = ::testing::TestWithParam<EbookProducer>::GetParam().name;
    EXPECT_TRUE(problems.empty()) << name << ": " << problems;
}

// Every word after a value lies where the reference's does (within a
// point), every other word exactly where it was.
TEST_P(ProducerLayoutTest, WordsLieWhereTheToolSetsThem)
{
    std::string problems;
    for (size_t k = 0; k < m_lines.size(); ++k) {
        const PlacedLine& branded = m_brandedLines[k];
        const PlacedLine& reference = m_referenceLines[k];
        std::string found;
        if (!branded.problem.empty())
            found += "\n    " + branded.problem;
        auto compare = [&found](const std::vector<BoxedWord>& words, const std::vector<BoxedWord>& expected,
                                double tolerance) {
            for (size_t i = 0; i < words.size() && i < expected.size(); ++i) {
                const std::string off = Misplacement(words[i], expected[i], tolerance);
                if (!off.empty())
                    found += "\n    \"" + words[i].text + "\": " + off;
            }
        };
        compare(branded.before, reference.before, kUntouchedTolerance);
        compare(branded.after, reference.after, kAfterValueTolerance);
        if (!found.empty())
            problems += "  line \"" + m_lines[k].text + "\":" + found + "\n";
    }
    if (!problems.empty())
        problems = "words not where the reference has them\n" + problems;
    ExpectNoProblems(problems);
}

// Each link rectangle covers the words the reference's covers and ends
// where it ends.
TEST_P(ProducerLayoutTest, LinkRectanglesCoverTheirText)
{
    const std::vector<Rect> branded = LinkRects(m_branded);
    const std::vector<Rect> reference = LinkRects(m_reference);
    ASSERT_EQ(branded.size(), reference.size()) << GetParam().name << ": link annotations";
    std::string problems;
    for (size_t i = 0; i < branded.size(); ++i) {
        const std::vector<std::string> covered = CoveredWords(m_branded, branded[i]);
        const std::vector<std::string> expected = CoveredWords(m_reference, reference[i]);
        if (covered != expected)
            problems += "  link " + std::to_string(i + 1) + " covers " + Listed(covered) +
                        ", the reference's " + Listed(expected) + "\n";
        const double off = branded[i].x2 - reference[i].x2;
        if (std::fabs(off) > kAfterValueTolerance)
            problems += "  link " + std::to_string(i + 1) +
                        Format(" ends at x %.2f, the reference's at %.2f (%+.2f pt)\n", branded[i].x2,
                               reference[i].x2, off);
    }
    EXPECT_TRUE(problems.empty()) << GetParam().name << ": link rectangles\n" << problems;
}

// Outside the values' boxes the branded page is the reference pixel for
// pixel: underlines, rules and the rest of the text.
// (Words after a value are compared by place above, within a point.)
TEST_P(ProducerLayoutTest, DrawsWhatTheReferenceDrawsOutsideTheValues)
{
    const GrayPage branded = Rendered(m_branded, 72 * kFine);
    const GrayPage reference = Rendered(m_reference, 72 * kFine);
    ASSERT_FALSE(reference.pixels.empty()) << "mutool draw rendered nothing";
    ASSERT_EQ(branded.width, reference.width);
    ASSERT_EQ(branded.height, reference.height);
    const std::vector<PixelBox> free = FreeBoxes();
    // The picture of the differences, at 72 dpi: the reference faded,
    // where the pages may differ blue, where they do red.
    GrayPage small = Quartered(reference);
    std::string diff(static_cast<size_t>(small.width) * small.height * 3, '\0');
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            const bool masked = std::any_of(free.begin(), free.end(),
                                            [x, y](const PixelBox& box) { return box.Holds(x, y); });
            char* pixel = &diff[(static_cast<size_t>(y) * small.width + x) * 3];
            const char faded = static_cast<char>(160 + small.At(x, y) * 95 / 255);
            pixel[0] = pixel[1] = faded;
            pixel[2] = masked ? '\xff' : faded;
        }
    }
    int stray = 0;
    int maxDifference = 0;
    PixelBox spread = {small.width, small.height, -1, -1};
    for (int y = 0; y < branded.height; ++y) {
        for (int x = 0; x < branded.width; ++x) {
            const int sx = x / kFine;
            const int sy = y / kFine;
            if (sx >= small.width || sy >= small.height ||
                std::any_of(free.begin(), free.end(),
                            [sx, sy](const PixelBox& box) { return box.Holds(sx, sy); }))
                continue;
            const int off = std::max(Distance(branded, x, y, reference), Distance(reference, x, y, branded));
            if (off <= kGreyTolerance)
                continue;
            ++stray;
            maxDifference = std::max(maxDifference, off);
            spread = {std::min(spread.x1, sx), std::min(spread.y1, sy), std::max(spread.x2, sx),
                      std::max(spread.y2, sy)};
            char* pixel = &diff[(static_cast<size_t>(sy) * small.width + sx) * 3];
            pixel[0] = '\xff';
            pixel[1] = pixel[2] = '\0';
        }
    }
    if (stray <= kStrayPixelsAllowed)
        return;
    const GrayPage brandedSmall = Quartered(branded);
    const std::string brandedPng = KeepFile("branded.png");
    const std::string referencePng = KeepFile("reference.png");
    const std::string diffPng = KeepFile("diff.png");
    WritePng(brandedPng, brandedSmall.width, brandedSmall.height, 1, brandedSmall.pixels);
    WritePng(referencePng, small.width, small.height, 1, small.pixels);
    WritePng(diffPng, small.width, small.height, 3, diff);
    std::ostringstream problem;
    problem << stray << " pixels at " << 72 * kFine << " dpi outside the values differ (by up to "
            << maxDifference << " grey levels), between x " << spread.x1 << ".." << spread.x2 << " and y "
            << spread.y1 << ".." << spread.y2 << " (points from the top left)\n  branded:   " << brandedPng
            << "\n  reference: " << referencePng
            << "\n  difference (red; where it may differ blue): " << diffPng;
    ExpectNoProblems(problem.str());
}

// The page text of page 1, spelled, its white space runs as one space.
std::wstring ReadAsWords(const std::string& file)
{
    std::wstring text;
    for (const wchar_t c : Spelled(PdfToText(file, 1))) {
        const bool space = std::iswspace(static_cast<wint_t>(c)) || c == 0xA0;
        if (!space)
            text += c;
        else if (!text.empty() && text.back() != L' ')
            text += L' ';
    }
    return text;
}

// Every value reads whole in the page text, and every glyph the page
// draws in an embedded font is a real one: no code is dropped, none shows
// as .notdef or as an empty glyph.
TEST_P(ProducerLayoutTest, DrawsEveryCharacterOfTheValues)
{
    const std::wstring text = ReadAsWords(m_branded);
    const std::wstring referenceText = ReadAsWords(m_reference);
    std::string missing;
    for (const BookLine& line : m_lines) {
        if (!line.hasValue)
            continue;
        std::wstring value;
        for (const std::wstring& word : Words(line.value))
            value += (value.empty() ? L"" : L" ") + word;
        if (text.find(value) == std::wstring::npos)
            missing += "  \"" + line.value + "\"" +
                       (referenceText.find(value) == std::wstring::npos ? " (nor does the reference)" : "") +
                       "\n";
    }
    EXPECT_TRUE(missing.empty()) << GetParam().name << ": values not read whole from the page\n"
                                 << missing << "the page reads:\n"
                                 << PdfToText(m_branded);

    const CommandResult glyphs = RunCommand(
        "/usr/bin/python3 " + ShellQuote(std::string(TAGSMITH_SOURCE_DIR) + "/tests/app/drawn_glyphs.py") +
        " " + ShellQuote(m_branded) + " 1 2>/dev/null");
    ASSERT_EQ(glyphs.exitCode, 0) << "drawn_glyphs.py could not read the branded file";
    ExpectNoProblems(glyphs.output.empty() ? "" : "glyphs drawn as nothing\n" + glyphs.output);

    // A character drawn from a fallback font is drawn in the look of its
    // tag's letters: the books set no text in a fixed-pitch font.
    for (const ListedFont& font : PdfFonts(m_branded))
        EXPECT_EQ(font.name.find("Mono"), std::string::npos) << GetParam().name << ": " << font.name;
}

INSTANTIATE_TEST_SUITE_P(Producers, ProducerLayoutTest, ::testing::ValuesIn(EbookProducers()),
                         [](const ::testing::TestParamInfo<EbookProducer>& info) { return info.param.name; });

} // namespace
