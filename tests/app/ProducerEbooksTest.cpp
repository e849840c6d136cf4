// E-books made by the publishing tools resellers' files come from, branded
// through the built program as a user runs it: "--list" names every field
// as the source wrote it, and branding with those names puts every value
// into the page text and the link target, and leaves a sound file.

#include "support/ProducerEbooks.h"
#include "ConsoleTestSupport.h"
#include "pdf/search/TagBranding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kProgram = BuiltProgram();

// The program linked into a scratch folder of its own, so that its error
// log (which also holds the warnings of a successful brand) lands there
// and its settings stay out of the user's.
class ScratchProgram {
public:
    ScratchProgram()
    {
        // A hard link where the folders share a file system (the program
        // finds its folder from its own path, which a link gives it too).
        std::error_code ec;
        std::filesystem::create_hard_link(kProgram, m_dir.File("tagsmith"), ec);
        if (ec)
            std::filesystem::copy_file(kProgram, m_dir.File("tagsmith"));
    }

    // Runs it with these shell-quoted arguments; standard output only.
    CommandResult Run(const std::string& arguments) const
    {
        return RunCommand("XDG_CONFIG_HOME=" + ShellQuote(m_dir.File("config")) +
                          " XDG_STATE_HOME=" + ShellQuote(m_dir.File("state")) + " " +
                          ShellQuote(m_dir.File("tagsmith")) + " " + arguments + " 2>/dev/null");
    }

    // The error log, emptied for the next run.
    std::string TakeLog() const
    {
        std::string log;
        try {
            log = ReadFileBytes(m_dir.File("tagsmith.log"));
        } catch (...) {
            return "";
        }
        std::filesystem::remove(m_dir.File("tagsmith.log"));
        return log;
    }

private:
    ScopedTempDir m_dir;
};

// What a reseller types; Email keeps its default. "Zoë" has a letter that
// the book never shows, so no subset font holds its glyph; every other
// letter of the values is in the book's text in the same font.
const std::map<std::string, std::string>& Values()
{
    static const std::map<std::string, std::string> values = {
        {"Your Name", "Zo\xc3\xab Lovelace"},   {"Book Title", "Brew Book"},    {"AffiliateID", "zoe-42"},
        {"Official Profile", "Lovelace Books"}, {"Staff Pick", "Pale Ale Kit"}, {"Coupon Code", "SAVE 10"},
    };
    return values;
}

std::string ValueOf(const ProducerBookField& field)
{
    const auto typed = Values().find(field.name);
    return typed == Values().end() ? field.defaultValue : typed->second;
}

// Text as compared: ligature characters spelled out, and white space,
// which the tools set as glyphs, as gaps or not at all, either kept as one
// space per run or left out.
std::wstring Spelled(const std::string& utf8, bool keepSpaces)
{
    static const wchar_t* const kLigatures[] = {L"ff", L"fi", L"fl", L"ffi", L"ffl"};
    std::wstring out;
    for (const wchar_t c : WideFromUtf8(utf8)) {
        if (c >= 0xFB00 && c <= 0xFB04) {
            out += kLigatures[c - 0xFB00];
        } else if (std::iswspace(static_cast<wint_t>(c)) || c == 0xA0) {
            if (keepSpaces && !out.empty() && out.back() != L' ')
                out += L' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring Collapsed(const std::string& utf8)
{
    return Spelled(utf8, true);
}

std::wstring Squeezed(const std::string& utf8)
{
    return Spelled(utf8, false);
}

// The value with only its ASCII characters: what is left where the tag's
// font has no glyph for the others.
std::string AsciiPart(const std::string& utf8)
{
    std::string out;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) < 0x80)
            out += c;
    }
    return out;
}

std::string Latin1(const std::string& utf8)
{
    std::string out;
    for (const wchar_t c : WideFromUtf8(utf8))
        out += static_cast<char>(c);
    return out;
}

template <typename Text> Text Replaced(Text text, const Text& from, const Text& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += "  " + line + "\n";
    return out;
}

// What "--list" prints for the book (one line per field: name, default,
// places), sorted.
std::vector<std::string> ExpectedListing(bool withLinks)
{
    std::vector<std::string> lines;
    for (const ProducerBookField& field : ProducerBookFields())
        lines.push_back(field.name + "\t" + field.defaultValue + "\t" +
                        (withLinks && field.inLinkTarget ? "text,link" : "text"));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The book's link target with every tag replaced by its value, percent-
// decoded, as the program writes non-ASCII letters: in Latin-1 or UTF-8.
std::vector<std::string> ExpectedTargets()
{
    std::string utf8 = PercentDecoded(ProducerBook().linkTarget);
    std::string latin1 = utf8;
    for (const ProducerBookField& field : ProducerBookFields()) {
        if (!field.inLinkTarget)
            continue;
        utf8 = Replaced(utf8, field.tag, ValueOf(field));
        latin1 = Replaced(latin1, field.tag, Latin1(ValueOf(field)));
    }
    return {latin1, utf8};
}

// The page text in content order (pdftotext -raw, so that a gap left by a
// shorter value does not move the rest of a line elsewhere), squeezed, with
// only its ASCII characters: the letters of the text as drawn.
std::wstring DrawnLetters(const std::string& file)
{
    const CommandResult raw =
        RunCommand("pdftotext -q -raw -enc UTF-8 " + ShellQuote(file) + " - 2>/dev/null");
    std::wstring out;
    for (const wchar_t c : Squeezed(raw.output)) {
        if (c < 0x80)
            out += c;
    }
    return out;
}

// Where two texts first differ, with some of each around it; "" when equal.
std::string FirstDifference(const std::wstring& actual, const std::wstring& expected)
{
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    if (at == actual.size() && at == expected.size())
        return "";
    const size_t from = at < 20 ? 0 : at - 20;
    return "at letter " + std::to_string(at) + ": \"" + WideToUtf8(actual.substr(from, 50)) +
           "\", expected \"" + WideToUtf8(expected.substr(from, 50)) + "\"";
}

// Pairs of words on one line of page 1 whose boxes overlap by more than a
// point: text drawn over text.
std::vector<std::string> OverlappingWords(const std::string& file)
{
    const std::vector<BoxedWord> words = PdfToTextBoxes(file, 1);
    std::vector<std::string> pairs;
    for (size_t i = 0; i < words.size(); ++i) {
        for (size_t j = i + 1; j < words.size(); ++j) {
            const BoxedWord& a = words[i];
            const BoxedWord& b = words[j];
            const double height = std::min(a.yMax - a.yMin, b.yMax - b.yMin);
            const double across = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            const double along = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            if (across > height / 2 && along > 1)
                pairs.push_back(a.text + " / " + b.text);
        }
    }
    return pairs;
}

class ProducerEbooksTest : public ::testing::TestWithParam<EbookProducer> {
protected:
    void SetUp() override
    {
        const EbookProducer& producer = GetParam();
        if (kProgram == nullptr)
            GTEST_SKIP() << "the tagsmith program is not part of this build";
        if (!ProducerInstalled(producer))
            GTEST_SKIP() << producer.name << " is not installed (" << producer.tool << ")";
        // The tool is there, so a missing book is a failure, not a skip:
        // CI installs every tool and must not hide a broken maker.
        const ProducedEbook& book = ProducerEbook(producer);
        ASSERT_FALSE(book.pdf.empty()) << producer.name << " is installed but made no PDF:\n" << book.log;
        m_book = book.pdf;

        // The tool kept every tag and the link as the source wrote them, and
        // set no text over other text: what the program is judged against.
        const std::wstring text = Squeezed(PdfToText(m_book));
        for (const ProducerBookField& field : ProducerBookFields())
            ASSERT_NE(text.find(Squeezed(field.tag)), std::wstring::npos)
                << producer.name << " lost " << field.tag;
        m_targets = QpdfLinkTargets(m_book);
        ASSERT_EQ(m_targets.empty(), !producer.makesLinks);
        for (const std::string& target : m_targets)
            ASSERT_EQ(PercentDecoded(target), PercentDecoded(ProducerBook().linkTarget));
        ASSERT_EQ(OverlappingWords(m_book), std::vector<std::string>());
    }

    // The book's letters with each tag's replaced by its value's (ASCII
    // letters: those DrawnLetters keeps), in their order, and nothing drawn
    // over them, except where the text after a value keeps its place.
    void ExpectTextAroundValues(const std::string& output) const
    {
        std::wstring letters = DrawnLetters(m_book);
        for (const ProducerBookField& field : ProducerBookFields())
            letters = Replaced(letters, Squeezed(field.tag), Squeezed(AsciiPart(ValueOf(field))));
        EXPECT_EQ(FirstDifference(DrawnLetters(output), letters), "");
        EXPECT_EQ(OverlappingWords(output), std::vector<std::string>());
    }

    std::string m_book;
    std::vector<std::string> m_targets;
};

TEST_P(ProducerEbooksTest, ListsEveryFieldAsWrittenAndBrandsTextAndLinks)
{
    const EbookProducer& producer = GetParam();
    static const ScratchProgram program;
    ScopedTempDir dir;

    // Every field once, named as written, with its default and places.
    const CommandResult list = program.Run("--list " + ShellQuote(m_book));
    EXPECT_EQ(list.exitCode, 0) << list.output;
    const std::vector<std::string> listed = SortedLines(list.output);
    const std::vector<std::string> expected = ExpectedListing(producer.makesLinks);
    EXPECT_TRUE(listed == expected) << "listed:\n" << Joined(listed) << "expected:\n" << Joined(expected);
    program.TakeLog();

    // Branding with those names; Email is left to its default.
    const std::string output = dir.File("branded.pdf");
    std::string arguments = "-pdf " + ShellQuote(m_book) + " -out " + ShellQuote(output);
    for (const auto& [name, value] : Values())
        arguments += " -tag " + ShellQuote(name) + " -new " + ShellQuote(value);
    const CommandResult brand = program.Run(arguments);
    const std::string log = program.TakeLog();
    EXPECT_EQ(brand.exitCode, 0) << brand.output << log;
    ASSERT_TRUE(std::filesystem::exists(output)) << "nothing was written";
    if (!log.empty())
        std::printf("[%s] the brand logged:\n%s", producer.name.c_str(), log.c_str());
    EXPECT_EQ(QpdfCheckProblems(output), "");

    // Every value in the page text with its spaces. Letters that the tag's
    // subset font has no glyph for (the ë of Zoë) are left out today; the
    // rest of such a value must be there.
    const std::string text = PdfToText(output);
    const std::wstring collapsed = Collapsed(text);
    std::string missing;
    for (const ProducerBookField& field : ProducerBookFields()) {
        const std::string value = ValueOf(field);
        const bool whole = collapsed.find(Collapsed(value)) != std::wstring::npos;
        const bool asciiPart = collapsed.find(Collapsed(AsciiPart(value))) != std::wstring::npos;
        if (!whole && !(value != AsciiPart(value) && asciiPart))
            missing += " \"" + value + "\"";
        if (!whole && asciiPart)
            std::printf("[%s] \"%s\" shows as \"%s\": the tag's font has no glyph for the rest\n",
                        producer.name.c_str(), value.c_str(), AsciiPart(value).c_str());
    }
    EXPECT_EQ(missing, "") << "values missing from the page text:\n" << text;
    const std::wstring squeezed = Squeezed(text);
    for (const ProducerBookField& field : ProducerBookFields())
        EXPECT_EQ(squeezed.find(Squeezed(field.tag)), std::wstring::npos)
            << "the page text keeps " << field.tag;

    // The rest of the text as it was, in its order, and nothing drawn over
    // it.
    ExpectTextAroundValues(output);

    // The values in the link targets, percent-decoded as the program reads them.
    const std::vector<std::string> targets = QpdfLinkTargets(output);
    EXPECT_EQ(targets.size(), m_targets.size());
    const std::vector<std::string> accepted = ExpectedTargets();
    for (const std::string& target : targets)
        EXPECT_NE(std::find(accepted.begin(), accepted.end(), PercentDecoded(target)), accepted.end())
            << target << "\nexpected " << accepted.back();
}

// The same book with every tag set in a TrueType font first (-ttf): the
// new font is embedded, every value is whole in the page text (the ë of
// Zoë too: DejaVu Serif has it, where the book's subset fonts do not), and
// the text around the values stays as it was.
TEST_P(ProducerEbooksTest, SetsTheTagsInATrueTypeFontAndBrands)
{
    static const ScratchProgram program;
    ScopedTempDir dir;
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    ASSERT_TRUE(std::filesystem::exists(font)) << "fonts-dejavu-core is not installed";
    std::filesystem::copy_file(font, dir.File("DejaVuSerif.ttf"));

    const std::string output = dir.File("branded.pdf");
    std::string arguments = "-pdf " + ShellQuote(m_book) + " -out " + ShellQuote(output) + " -ttf " +
                            ShellQuote(dir.File("DejaVuSerif.ttf"));
    for (const auto& [name, value] : Values())
        arguments += " -tag " + ShellQuote(name) + " -new " + ShellQuote(value);
    const CommandResult brand = program.Run(arguments);
    const std::string log = program.TakeLog();
    EXPECT_EQ(brand.exitCode, 0) << brand.output << log;
    ASSERT_TRUE(std::filesystem::exists(output)) << "nothing was written";
    EXPECT_EQ(QpdfCheckProblems(output), "");

    bool embedded = false;
    for (const ListedFont& listed : PdfFonts(output))
        embedded = embedded || (listed.name.find("+DejaVuSerif") != std::string::npos && listed.embedded);
    EXPECT_TRUE(embedded) << "the new font is not listed as embedded";

    const std::string text = PdfToText(output);
    const std::wstring collapsed = Collapsed(text);
    const std::wstring squeezed = Squeezed(text);
    for (const ProducerBookField& field : ProducerBookFields()) {
        EXPECT_NE(collapsed.find(Collapsed(ValueOf(field))), std::wstring::npos)
            << "\"" << ValueOf(field) << "\" is not whole in the page text:\n"
            << text;
        EXPECT_EQ(squeezed.find(Squeezed(field.tag)), std::wstring::npos)
            << "the page text keeps " << field.tag;
    }
    ExpectTextAroundValues(output);
}

INSTANTIATE_TEST_SUITE_P(Producers, ProducerEbooksTest, ::testing::ValuesIn(EbookProducers()),
                         [](const ::testing::TestParamInfo<EbookProducer>& info) { return info.param.name; });

} // namespace
