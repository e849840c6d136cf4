// The console's "-ttf FILE" (set the tags in that TrueType font before
// branding) and "-font NAME" (only the tags set in the font NAME), end to
// end on books that LibreOffice, Ghostscript and cairo make during the run,
// judged from the outside: qpdf, pdftotext, pdffonts and pdftoppm.

#include "ConsoleTestSupport.h"
#include "support/ProducerEbooks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// What a reseller types, ASCII only, so that every value can be drawn in
// the book's own subset fonts as well; Email keeps its default.
const std::vector<std::pair<std::wstring, std::wstring>>& Values()
{
    static const std::vector<std::pair<std::wstring, std::wstring>> values = {
        {L"Your Name", L"Ada Lovelace"},     {L"Book Title", L"Brew Book"},    {L"AffiliateID", L"ada-42"},
        {L"Official Profile", L"Ada Books"}, {L"Staff Pick", L"Pale Ale Kit"}, {L"Coupon Code", L"SAVE 10"},
    };
    return values;
}

// Brands `book` into `output` through the console's entry, with the values
// and `more` options.
ConsoleRun Brand(const std::string& book, const std::string& output,
                 const std::vector<std::wstring>& more = {})
{
    std::vector<std::wstring> args = {L"-pdf", Wide(book), L"-out", Wide(output)};
    for (const auto& [tag, value] : Values()) {
        args.insert(args.end(), {L"-tag", tag, L"-new", value});
    }
    args.insert(args.end(), more.begin(), more.end());
    return RunConsole(args);
}

// True when pdffonts lists an embedded font whose name holds `name`.
bool HasEmbeddedFont(const std::string& file, const std::string& name)
{
    for (const ListedFont& font : PdfFonts(file)) {
        if (font.embedded && font.name.find(name) != std::string::npos)
            return true;
    }
    return false;
}

// A rectangle of page pixels, right and bottom excluded.
struct PixelArea {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

bool IsTagWord(const std::string& word)
{
    for (const char* delimiter : {"-8", "8-", "{--", "--}"}) {
        if (word.find(delimiter) != std::string::npos)
            return true;
    }
    return false;
}

// Where page 1 of `book` may differ between two brandings that set its tags
// in different fonts, in pixels at 72 dpi (a point a pixel): from the first
// word of each tag to the end of its line, as a value of another width moves
// the words after it, and half a line above and below it for the glyphs of
// another font (ascenders, descenders, accents) and for an underline that
// follows the value. In the order of the page's words.
std::vector<PixelArea> TagAreas(const std::string& book, int pageWidth)
{
    std::vector<PixelArea> areas;
    for (const BoxedWord& word : PdfToTextBoxes(book, 1)) {
        if (!IsTagWord(word.text))
            continue;
        const double height = word.yMax - word.yMin;
        areas.push_back({static_cast<int>(word.xMin) - 2, static_cast<int>(word.yMin - height / 2) - 2,
                         pageWidth, static_cast<int>(word.yMax + height / 2) + 3});
    }
    return areas;
}

// The pixels of page 1 that differ between two files outside `areas`: how
// many, and where the first is.
std::string DifferencesOutside(const std::string& a, const std::string& b,
                               const std::function<std::vector<PixelArea>(int)>& areasOfWidth)
{
    const GrayPage first = RenderGray(a, 1, 72);
    const GrayPage second = RenderGray(b, 1, 72);
    if (first.pixels.empty() || first.width != second.width || first.height != second.height)
        return "the pages did not render alike";
    const std::vector<PixelArea> areas = areasOfWidth(first.width);
    int count = 0;
    std::string where;
    for (int y = 0; y < first.height; ++y) {
        for (int x = 0; x < first.width; ++x) {
            if (first.At(x, y) == second.At(x, y))
                continue;
            if (std::any_of(areas.begin(), areas.end(),
                            [&](const PixelArea& area) { return area.Holds(x, y); }))
                continue;
            if (count++ == 0)
                where = " first at " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ" + where;
}

// True when the two files render page 1 differently somewhere.
bool RenderDiffers(const std::string& a, const std::string& b)
{
    const GrayPage first = RenderGray(a, 1, 72);
    const GrayPage second = RenderGray(b, 1, 72);
    return first.pixels != second.pixels;
}

// A folder that takes no new file, even from root: the permission bits for
// everyone else, the immutable attribute for root, who writes whatever the
// bits say. Usable() is false when neither holds here.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : m_path(std::move(path))
    {
        ::chmod(m_path.c_str(), 0555);
        if (TakesNewFiles()) {
            m_immutable = RunCommand("chattr +i " + ShellQuote(m_path) + " >/dev/null 2>&1").exitCode == 0;
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            RunCommand("chattr -i " + ShellQuote(m_path) + " >/dev/null 2>&1");
        ::chmod(m_path.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Usable() const { return !TakesNewFiles(); }

private:
    bool TakesNewFiles() const
    {
        const std::string probe = m_path + "/.probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

    std::string m_path;
    bool m_immutable = false;
};

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<EbookProducer> ProducersOfThisTest()
{
    std::vector<EbookProducer> chosen;
    for (const EbookProducer& producer : EbookProducers()) {
        if (producer.name == "LibreOffice" || producer.name == "Ghostscript" || producer.name == "Cairo")
            chosen.push_back(producer);
    }
    return chosen;
}

const EbookProducer& ProducerNamed(const std::string& name)
{
    const std::vector<EbookProducer>& producers = EbookProducers();
    return *std::find_if(producers.begin(), producers.end(),
                         [&name](const EbookProducer& producer) { return producer.name == name; });
}

// A producer's book, a copy of a TrueType font and the book branded without
// it; the cache folder is the test's own.
class ProducerBookWithFont {
protected:
    ProducerBookWithFont() : m_cache("XDG_CACHE_HOME", m_dir.File("cache")) {}

    void Prepare(const EbookProducer& producer)
    {
        if (!ProducerInstalled(producer))
            GTEST_SKIP() << producer.name << " is not installed (" << producer.tool << ")";
        const ProducedEbook& book = ProducerEbook(producer);
        ASSERT_FALSE(book.pdf.empty()) << producer.name << " is installed but made no PDF:\n" << book.log;
        m_book = book.pdf;
        fs::create_directories(m_dir.File("fonts"));
        m_font = m_dir.File("fonts/Sans.ttf");
        fs::copy_file(kLiberationSans, m_font);
        m_plain = m_dir.File("plain.pdf");
        const ConsoleRun plain = Brand(m_book, m_plain);
        ASSERT_EQ(plain.exitStatus, 0) << WideToUtf8(plain.output);
    }

    ScopedTempDir m_dir;
    EnvironmentOverride m_cache;
    ScopedErrorLogFile m_log;
    std::string m_book;
    std::string m_font;
    std::string m_plain; // the book branded without -ttf
};

class ConsoleFontTest : public ProducerBookWithFont, public ::testing::TestWithParam<EbookProducer> {
protected:
    void SetUp() override { Prepare(GetParam()); }
};

// The cairo book sets its heading in a font of its own, DejaVuSerif-Bold,
// and the rest in DejaVuSerif, both as subsets ("ABCDEF+DejaVuSerif-Bold").
class ConsoleFontOptionTest : public ProducerBookWithFont, public ::testing::Test {
protected:
    void SetUp() override { Prepare(ProducerNamed("Cairo")); }
};

TEST_P(ConsoleFontTest, SetsEveryTagInTheFontAndLeavesTheRestAsBrandingDoes)
{
    const std::string bookBefore = ReadFileBytes(m_book);
    const std::string output = m_dir.File("font.pdf");
    const ConsoleRun run = Brand(m_book, output, {L"-ttf", Wide(m_font)});
    ASSERT_EQ(run.exitStatus, 0) << WideToUtf8(run.output) << m_log.Text();
    EXPECT_EQ(QpdfCheckProblems(output), "");

    // The values and the untouched text read exactly as without the font.
    EXPECT_EQ(PdfToText(output), PdfToText(m_plain));
    EXPECT_TRUE(HasEmbeddedFont(output, "LiberationSans"))
        << RunCommand("pdffonts " + ShellQuote(output)).output;
    EXPECT_FALSE(HasEmbeddedFont(m_plain, "LiberationSans"));

    // Drawn as without the font, the tags' lines from each tag on excepted;
    // and there the new font shows.
    EXPECT_EQ(DifferencesOutside(output, m_plain, [this](int width) { return TagAreas(m_book, width); }), "");
    EXPECT_TRUE(RenderDiffers(output, m_plain));

    EXPECT_EQ(ReadFileBytes(m_book), bookBefore);
    // The metrics stay beside the font for the next run; nothing went to the cache.
    EXPECT_EQ(FilesIn(m_dir.File("fonts")), (std::vector<std::string>{"Sans.afm", "Sans.ttf"}));
    EXPECT_EQ(FilesIn(m_dir.File("cache")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Producers, ConsoleFontTest, ::testing::ValuesIn(ProducersOfThisTest()),
                         [](const ::testing::TestParamInfo<EbookProducer>& info) { return info.param.name; });

// "-font" takes the name as the replace-font dialog shows it: a subset's
// name after its "+".
TEST_F(ConsoleFontOptionTest, LimitsTheReplacementToTheTagsInThatFont)
{
    const std::string output = m_dir.File("bold.pdf");
    const ConsoleRun run = Brand(m_book, output, {L"-ttf", Wide(m_font), L"-font", L"DejaVuSerif-Bold"});
    ASSERT_EQ(run.exitStatus, 0) << WideToUtf8(run.output) << m_log.Text();
    EXPECT_EQ(QpdfCheckProblems(output), "");
    EXPECT_EQ(PdfToText(output), PdfToText(m_plain));
    EXPECT_TRUE(HasEmbeddedFont(output, "LiberationSans"));
    // Only the heading's tag, the one tag in the bold font, differs.
    const auto headingOnly = [this](int width) {
        std::vector<PixelArea> areas = TagAreas(m_book, width);
        areas.resize(1); // the heading comes first on the page
        return areas;
    };
    EXPECT_EQ(DifferencesOutside(output, m_plain, headingOnly), "");
    EXPECT_TRUE(RenderDiffers(output, m_plain));

    // A font the book does not use: branded as without -ttf.
    const std::string none = m_dir.File("none.pdf");
    const ConsoleRun unused = Brand(m_book, none, {L"-font", L"NoSuchFont", L"-ttf", Wide(m_font)});
    ASSERT_EQ(unused.exitStatus, 0) << WideToUtf8(unused.output);
    EXPECT_FALSE(HasEmbeddedFont(none, "LiberationSans"));
    EXPECT_FALSE(RenderDiffers(none, m_plain));
}

// A font that cannot be used fails the file as a failed save does: the
// message of string 134, nothing written, no metrics file left; in a folder
// the walk goes on and every file fails alike.
TEST(ConsoleFontFailures, AFontThatCannotBeUsedFailsTheFileAndWritesNothing)
{
    struct Case {
        std::string font;
        std::optional<std::string> bytes; // nullopt: no such file
        std::string logged;               // what the log names
    };
    const Case cases[] = {
        {"empty.ttf", "", "ConvertTrueType"},
        {"notes.ttf", "This is a text file, not a font.\n", "ConvertTrueType"},
        {"missing.ttf", std::nullopt, "ConvertTrueType"},
        // Its metrics convert, its outlines cannot be embedded: the job fails
        // after it wrote the metrics file, and takes it back.
        {"NimbusSans-Regular.otf",
         ReadFileBytes("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"), "CFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        ScopedTempDir dir;
        const EnvironmentOverride cache("XDG_CACHE_HOME", dir.File("cache"));
        const ScopedErrorLogFile log;
        fs::create_directories(dir.File("fonts"));
        const std::string font = dir.File("fonts/" + c.font);
        if (c.bytes)
            WriteFileBytes(font, *c.bytes);
        const std::string book = WriteTaggedBook(dir.File("book.pdf"));
        fs::create_directories(dir.File("folder/sub"));
        WriteTaggedBook(dir.File("folder/a.pdf"));
        WriteTaggedBook(dir.File("folder/sub/b.pdf"));
        const std::string bookBefore = ReadFileBytes(book);
        const auto folderBefore = FolderContents(dir.File("folder"));
        const std::vector<std::wstring> pairs = {L"-tag",         L"Site", L"-new",
                                                 L"shop.example", L"-ttf", Wide(font)};

        std::vector<std::vector<std::wstring>> commandLines = {
            {L"-pdf", Wide(book), L"-out", Wide(dir.File("out.pdf"))},
            {L"-pdf", Wide(book)},
            {L"-fs", Wide(dir.File("folder"))},
        };
        for (std::vector<std::wstring>& args : commandLines) {
            args.insert(args.end(), pairs.begin(), pairs.end());
            const ConsoleRun run = RunConsole(args);
            EXPECT_EQ(run.exitStatus, 255);
            const std::wstring failed = LoadText(134) + L"\n";
            const bool folder = args[0] == L"-fs";
            std::size_t reported = 0;
            for (std::size_t at = run.output.find(failed); at != std::wstring::npos;
                 at = run.output.find(failed, at + 1))
                ++reported;
            EXPECT_EQ(reported, folder ? 2u : 1u) << WideToUtf8(run.output);
        }
        EXPECT_FALSE(fs::exists(dir.File("out.pdf")));
        EXPECT_EQ(ReadFileBytes(book), bookBefore);
        EXPECT_EQ(FolderContents(dir.File("folder")), folderBefore);
        EXPECT_EQ(FilesIn(dir.File("fonts")),
                  c.bytes ? std::vector<std::string>{c.font} : std::vector<std::string>{});
        EXPECT_EQ(FilesIn(dir.File("cache")), std::vector<std::string>{});
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    }
}

// Fonts often live where no new file may go (system fonts): the metrics
// are written to the cache folder instead, and every file of a folder walk
// is set in the font.
TEST(ConsoleFontFallback, AFontInAReadOnlyFolderHasItsMetricsInTheCache)
{
    ScopedTempDir dir;
    const EnvironmentOverride cache("XDG_CACHE_HOME", dir.File("cache"));
    fs::create_directories(dir.File("fonts"));
    fs::copy_file(kLiberationSans, dir.File("fonts/LiberationSans-Regular.ttf"));
    fs::create_directories(dir.File("books/sub"));
    WriteTaggedBook(dir.File("books/a.pdf"));
    WriteTaggedBook(dir.File("books/sub/b.pdf"));

    ConsoleRun run;
    {
        const ReadOnlyFolder fonts(dir.File("fonts"));
        if (!fonts.Usable())
            GTEST_SKIP() << "no folder here refuses new files to this user (root without chattr)";
        run = RunConsole({L"-fs", Wide(dir.File("books")), L"-tag", L"Site", L"-new", L"shop.example",
                          L"-ttf", Wide(dir.File("fonts/LiberationSans-Regular.ttf"))});
    }
    ASSERT_EQ(run.exitStatus, 0) << WideToUtf8(run.output);
    EXPECT_EQ(FilesIn(dir.File("fonts")), std::vector<std::string>{"LiberationSans-Regular.ttf"});
    EXPECT_EQ(FilesIn(dir.File("cache")),
              (std::vector<std::string>{"tagsmith", "tagsmith/LiberationSans-Regular.afm"}));
    for (const char* book : {"books/a.pdf", "books/sub/b.pdf"}) {
        SCOPED_TRACE(book);
        EXPECT_EQ(QpdfCheckProblems(dir.File(book)), "");
        EXPECT_TRUE(HasEmbeddedFont(dir.File(book), "LiberationSans"));
        EXPECT_NE(PdfToText(dir.File(book)).find("By John at shop.example"), std::string::npos)
            << PdfToText(dir.File(book));
    }
}

} // namespace
