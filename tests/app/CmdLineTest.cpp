/*
 * Tests the console front end's command line class from option words to exit code. Most tests feed
 * words through ParseArgs and then look at the getters, or call Run or BrandFolder to see which
 * files are picked. Two subclasses stand in for the real work: one overrides BrandFile and records
 * its arguments, the other supplies a scripted controller so that the printed lines can be checked
 * as well. Both take their output stream in the constructor, and anything a test configures on
 * them has to be set before Run. Run itself reports through its return value, 0 for success and -1
 * for failure.
 */
#include "AppTestSupport.h"
#include "ScriptedDoc.h"
#include "app/CmdLineTagsmith.h"
#include "app/ConsoleMain.h"
#include "app/platform/TextConv.h"
#include "app/texts/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool ParseArgs(CCmdLineTagsmith& cmdLine, std::vector<std::wstring> args)
{
    // The program name takes index 0, as in the argv of main. It has to go in before any pointer
    // is taken, because inserting at the front moves the strings and would leave earlier c_str()
    // results dangling.
    args.insert(args.begin(), L"tagsmith");
    std::vector<const wchar_t*> argv;
    for (const std::wstring& arg : args)
        argv.push_back(arg.c_str());
    // The pointers lead into args, this function's own copy, and are valid only until it returns.
    return cmdLine.Parse(argv.data(), static_cast<int>(argv.size()));
}

// Records which files the walk would brand instead of branding them (from
// the walk's threads, so under a lock).
class CRecordingCmdLine : public CCmdLineTagsmith {
public:
    explicit CRecordingCmdLine(std::FILE* out = nullptr) : CCmdLineTagsmith(out) {}

    // Output is empty when a folder walk makes the call; a single file comes with its output path,
    // or its own path again when there is no -out.
    bool BrandFile(const std::wstring& input, const std::wstring& output) override
    {
        std::lock_guard<std::mutex> lock(m_callsMutex);
        calls.push_back({input, output});
        // The search covers the whole path, not just its end, so a folder with ".txt" in its name
        // would make every file below it fail too.
        return input.find(L".txt") == std::wstring::npos; // text files fail to load
    }

    // Read without the lock, so look at it only after Run or BrandFolder has returned. The order
    // of entries from a walk is not fixed.
    std::vector<std::pair<std::wstring, std::wstring>> calls;

private:
    std::mutex m_callsMutex;
};

// Brands through a scripted controller: one field "Name", saved at once,
// reporting the given characters its font lacked.
class CScriptedCmdLine : public CCmdLineTagsmith {
public:
    using CCmdLineTagsmith::CCmdLineTagsmith;

    // Copied into each controller when it is made, so fill it before Run.
    std::vector<FallbackUse> fallbackUses;

private:
    std::unique_ptr<CTagsmithDoc> MakeController() const override
    {
        auto doc = std::make_unique<CScriptedDoc>();
        // The lambda captures nothing and replaces whatever results held. The single occurrence
        // means that one pair for "Name" is enough to fill the document's fields.
        doc->load = [](std::vector<TagOccurrence>& results) {
            results = {{L"Name", "F1", TagOccurrenceKind::PageText}};
            return true;
        };
        doc->fallbackUses = fallbackUses;
        return doc;
    }
};

} // namespace

TEST(CmdLineTagsmith, ParsesTheOptionGrammar)
{
    struct Case {
        std::vector<std::wstring> args;
        bool valid;
        std::wstring folder;
        bool recursive;
        std::wstring pdf;
        std::wstring out;
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
    };
    // -new closes a pair with the latest -tag: "-tag A -new 1 -new 2" gives (A,1) and (A,2), "-tag
    // A -tag B -new V" gives only (B,V), and a -new before any -tag gets an empty tag. Option
    // words match in either case except the folder ones, so "/F dir" sets no folder. An unknown
    // option such as -zzz is skipped with its value, while a word without a prefix, or a lone "-",
    // ends the parse. In "-fs D -f E" the later folder wins but the walk stays recursive.
    const Case cases[] = {
        {{}, false, L"", false, L"", L"", {}},
        {{L"book.pdf"}, false, L"", false, L"", L"", {}},
        {{L"-f", L"/x", L"-tag", L"A"}, false, L"/x", false, L"", L"", {}},
        {{L"-tag", L"A", L"-new", L"1", L"-new", L"2", L"-f", L"D"},
         true,
         L"D",
         false,
         L"",
         L"",
         {{L"A", L"1"}, {L"A", L"2"}}},
        {{L"-new", L"1", L"-tag", L"A", L"-f", L"D"}, true, L"D", false, L"", L"", {{L"", L"1"}}},
        {{L"/PDF", L"file.pdf", L"/TAG", L"A", L"/NEW", L"B"},
         true,
         L"",
         false,
         L"file.pdf",
         L"",
         {{L"A", L"B"}}},
        {{L"/F", L"dir", L"-tag", L"A", L"-new", L"B"}, false, L"", false, L"", L"", {{L"A", L"B"}}},
        {{L"-fs", L"D", L"-f", L"E", L"-tag", L"A", L"-new", L"B"},
         true,
         L"E",
         true,
         L"",
         L"",
         {{L"A", L"B"}}},
        {{L"-folder", L"D", L"/fx", L"E", L"-tag", L"A", L"-new", L"B"},
         true,
         L"E",
         false,
         L"",
         L"",
         {{L"A", L"B"}}},
        {{L"-pdf", L"a.pdf", L"-pdf", L"b.pdf", L"-OUT", L"o.pdf", L"-tag", L"A", L"-tag", L"B", L"-new",
          L"V"},
         true,
         L"",
         false,
         L"b.pdf",
         L"o.pdf",
         {{L"B", L"V"}}},
        {{L"-zzz", L"v", L"-f", L"D", L"-tag", L"A", L"-new", L"B", L"-out"},
         true,
         L"D",
         false,
         L"",
         L"",
         {{L"A", L"B"}}},
        {{L"-f", L"D", L"stray", L"x", L"-tag", L"A", L"-new", L"B"}, false, L"D", false, L"", L"", {}},
        {{L"-f", L"D", L"-", L"x", L"-tag", L"A", L"-new", L"B"}, false, L"D", false, L"", L"", {}},
        {{L"-tag", L"Your Name", L"-new", L"Zoë 100%", L"-pdf", L"/tmp/ü.pdf"},
         true,
         L"",
         false,
         L"/tmp/ü.pdf",
         L"",
         {{L"Your Name", L"Zoë 100%"}}},
    };
    for (const Case& c : cases) {
        std::wstring joined;
        for (const std::wstring& arg : c.args)
            joined += arg + L" ";
        SCOPED_TRACE(WideToUtf8(joined));
        CCmdLineTagsmith cmdLine(nullptr);
        // The getters are checked after a failed parse too: what came before the bad word is kept,
        // so the "stray" row still has folder D but no pairs.
        EXPECT_EQ(ParseArgs(cmdLine, c.args), c.valid);
        EXPECT_EQ(cmdLine.GetFolder(), c.folder);
        EXPECT_EQ(cmdLine.IsRecursive(), c.recursive);
        EXPECT_EQ(cmdLine.GetPdfFile(), c.pdf);
        EXPECT_EQ(cmdLine.GetOutputFile(), c.out);
        // Kept in command line order with repeats, since the first matching pair decides a field's
        // value.
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
        for (const TagPair& pair : cmdLine.GetPairs())
            pairs.push_back({pair.tag, pair.newValue});
        EXPECT_EQ(pairs, c.pairs);
    }
}

TEST(CmdLineTagsmith, IncompleteCommandLinesShowTheUsageAndFail)
{
    for (const std::vector<std::wstring>& args : std::vector<std::vector<std::wstring>>{
             {L"tagsmith"}, {L"tagsmith", L"book.pdf"}, {L"tagsmith", L"-f", L"/x", L"-tag", L"A"}}) {
        CapturedOutput out;
        // The front end takes the program name as its first word, which ParseArgs would add by
        // itself.
        EXPECT_EQ(RunConsoleFrontEnd(args, out.File()), -1);
        EXPECT_EQ(out.Text(), LoadText(149));
    }

    // Valid pairs but neither a folder nor a file by the time Run is called.
    CapturedOutput out;
    // Parse is not called, so Run has to notice by itself that there is nothing to work on. The
    // code it returns must also be the one GetExitCode keeps.
    CCmdLineTagsmith cmdLine(out.File());
    EXPECT_EQ(cmdLine.Run(), -1);
    EXPECT_EQ(cmdLine.GetExitCode(), -1);
    EXPECT_EQ(out.Text(), LoadText(149));
}

TEST(CmdLineTagsmith, RunPicksTheFolderOverTheFileAndTheOutputOverTheInput)
{
    ScratchFolder scratch;
    // The content need not be a PDF, as the recording BrandFile never opens the file.
    std::ofstream(scratch.Path() / "a.pdf") << "x";
    const std::wstring folder = WideFromPath(scratch.Path());

    CRecordingCmdLine both;
    ASSERT_TRUE(ParseArgs(
        both, {L"-f", folder, L"-pdf", L"in.pdf", L"-out", L"o.pdf", L"-tag", L"A", L"-new", L"B"}));
    EXPECT_EQ(both.Run(), 0);
    ASSERT_EQ(both.calls.size(), 1u);
    EXPECT_EQ(both.calls[0].first, folder + L"/a.pdf");
    // Given with a folder, -out is dropped: o.pdf reaches no call.
    EXPECT_EQ(both.calls[0].second, L"");

    CRecordingCmdLine withOut;
    ASSERT_TRUE(ParseArgs(withOut, {L"-pdf", L"in.pdf", L"-out", L"o.pdf", L"-tag", L"A", L"-new", L"B"}));
    EXPECT_EQ(withOut.Run(), 0);
    EXPECT_EQ(withOut.calls, (std::vector<std::pair<std::wstring, std::wstring>>{{L"in.pdf", L"o.pdf"}}));

    CRecordingCmdLine inPlace;
    ASSERT_TRUE(ParseArgs(inPlace, {L"-pdf", L"in.txt", L"-tag", L"A", L"-new", L"B"}));
    // The .txt input makes the recording BrandFile return false, which Run must turn into -1.
    EXPECT_EQ(inPlace.Run(), -1);
    EXPECT_EQ(inPlace.calls, (std::vector<std::pair<std::wstring, std::wstring>>{{L"in.txt", L"in.txt"}}));
}

TEST(CmdLineTagsmith, FolderWalkTriesEveryFileAndNeverFollowsLinksToFolders)
{
    ScratchFolder scratch;
    const fs::path& root = scratch.Path();
    fs::create_directories(root / "sub" / "deeper");
    std::ofstream(root / "a.pdf") << "x";
    std::ofstream(root / "notes.txt") << "x";
    std::ofstream(root / "sub" / "b.pdf") << "x";
    std::ofstream(root / "sub" / "deeper" / "c.pdf") << "x";
    // From sub/deeper, "../.." is the root itself, so a walk that followed this link would go
    // round in circles.
    fs::create_directory_symlink("../..", root / "sub" / "deeper" / "loop");
    // Following this one would end, but would list sub/b.pdf and sub/deeper/c.pdf a second time
    // under sublink.
    fs::create_directory_symlink(root / "sub", root / "sublink");
    // A pipe is no regular file and must not be passed on; opening one for reading without a
    // writer would block.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);

    // Sorting makes the result independent of which thread recorded first. Duplicates stay in, so
    // a file visited twice fails the comparison.
    auto names = [&](const CRecordingCmdLine& cmdLine) {
        std::vector<std::wstring> inputs;
        for (const auto& [input, output] : cmdLine.calls) {
            EXPECT_EQ(output, L"");
            inputs.push_back(input);
        }
        std::sort(inputs.begin(), inputs.end());
        return inputs;
    };
    const std::wstring base = WideFromPath(root);

    CRecordingCmdLine flat;
    // The slash at the end of the folder must not be doubled in the paths, which are expected as
    // base + "/a.pdf".
    EXPECT_FALSE(flat.BrandFolder(base + L"/", false)); // notes.txt fails, the walk goes on
    EXPECT_EQ(names(flat), (std::vector<std::wstring>{base + L"/a.pdf", base + L"/notes.txt"}));

    CRecordingCmdLine deep;
    EXPECT_FALSE(deep.BrandFolder(base, true));
    EXPECT_EQ(names(deep), (std::vector<std::wstring>{base + L"/a.pdf", base + L"/notes.txt",
                                                      base + L"/sub/b.pdf", base + L"/sub/deeper/c.pdf"}));

    fs::remove(root / "notes.txt");
    CRecordingCmdLine clean;
    EXPECT_TRUE(clean.BrandFolder(base, true));
    EXPECT_EQ(clean.calls.size(), 3u);

    CRecordingCmdLine missing; // a folder that cannot be read holds no files and no failure
    EXPECT_TRUE(missing.BrandFolder(base + L"/nowhere", true));
    EXPECT_TRUE(missing.calls.empty());
}

TEST(CmdLineTagsmith, FieldsTakeTheFirstMatchingPairThenTheirDefault)
{
    const std::vector<TagField> fields = {
        {L"A", L"", L"", true, false, false},
        {L"Name", L"John", L"", true, false, false},
        {L"Site", L"", L"", false, false, true},
    };
    std::vector<std::wstring> values;
    std::wstring missing;
    // Values come back in field order: A takes "1" from the first of its two pairs, Name has no
    // pair and falls back to "John", and Site skips "site", because tags match by exact case, and
    // takes "www".
    EXPECT_TRUE(CCmdLineTagsmith::MatchFieldValues(
        fields, {{L"A", L"1"}, {L"A", L"2"}, {L"site", L"x"}, {L"Site", L"www"}}, values, missing));
    EXPECT_EQ(values, (std::vector<std::wstring>{L"1", L"John", L"www"}));

    // A pair with an empty tag text matches no field; "A" has no default.
    EXPECT_FALSE(CCmdLineTagsmith::MatchFieldValues(fields, {{L"", L"1"}, {L"Site", L"w"}}, values, missing));
    // Name has its default and Site its pair, which leaves A as the field to report.
    EXPECT_EQ(missing, L"A");

    EXPECT_TRUE(CCmdLineTagsmith::MatchFieldValues({}, {{L"A", L"1"}}, values, missing));
    // The vector was used by the earlier calls, so success without fields has to leave it empty
    // rather than with old values.
    EXPECT_TRUE(values.empty());
}

TEST(CmdLineTagsmith, ParsesTheFontOptions)
{
    // The optionals tell an option that was not given (nullopt) from one given an empty value, as
    // with -FONT "" in the third row.
    struct Case {
        std::vector<std::wstring> args;
        bool valid;
        std::optional<std::wstring> ttf;
        std::optional<std::wstring> font;
        std::wstring folder;
    };
    // A complete pair goes into every row, so that validity depends only on the other words.
    const std::vector<std::wstring> pair = {L"-tag", L"A", L"-new", L"B"};
    const Case cases[] = {
        {{L"-pdf", L"a.pdf", L"-ttf", L"f.ttf"}, true, L"f.ttf", std::nullopt, L""},
        {{L"/TTF", L"f.ttf", L"/Font", L"Arial", L"-f", L"D"}, true, L"f.ttf", L"Arial", L"D"},
        {{L"-fs", L"D", L"-ttf", L"a.ttf", L"-ttf", L"b.ttf", L"-FONT", L""}, true, L"b.ttf", L"", L"D"},
        // Without the font to set the tags in, -font means nothing.
        {{L"-pdf", L"a.pdf", L"-font", L"Arial"}, false, std::nullopt, L"Arial", L""},
        // A trailing option word without a value is ignored, -ttf as any.
        {{L"-pdf", L"a.pdf", L"-font", L"Arial", L"-ttf"}, false, std::nullopt, L"Arial", L""},
        {{L"-pdf", L"a.pdf", L"-ttf"}, true, std::nullopt, std::nullopt, L""},
        // Only the word "font" left the folder option: -fonts still names a folder.
        {{L"-fonts", L"D", L"-ttf", L"f.ttf"}, true, L"f.ttf", std::nullopt, L"D"},
    };
    for (const Case& c : cases) {
        std::wstring joined;
        for (const std::wstring& arg : c.args)
            joined += arg + L" ";
        SCOPED_TRACE(WideToUtf8(joined));
        std::vector<std::wstring> args = pair;
        // The pair first, so that a trailing word stays the last one.
        args.insert(args.end(), c.args.begin(), c.args.end());
        CCmdLineTagsmith cmdLine(nullptr);
        EXPECT_EQ(ParseArgs(cmdLine, args), c.valid);
        EXPECT_EQ(cmdLine.GetTrueTypeFile(), c.ttf);
        EXPECT_EQ(cmdLine.GetFontName(), c.font);
        EXPECT_EQ(cmdLine.GetFolder(), c.folder);
        // Font options in between must neither add a pair nor break the one given.
        EXPECT_EQ(cmdLine.GetPairs().size(), 1u);
    }

    CapturedOutput out;
    EXPECT_EQ(
        RunConsoleFrontEnd({L"tagsmith", L"-pdf", L"a.pdf", L"-tag", L"A", L"-new", L"B", L"-font", L"Arial"},
                           out.File()),
        -1);
    EXPECT_EQ(out.Text(), LoadText(149));
}

// A value drawn partly in the fallback font is a success told in a line; a
// value that lost characters fails the file, which is written all the same.
TEST(CmdLineTagsmith, CharactersOfAValueInTheFallbackFontOrLeftOutAreToldAfterTheSave)
{
    // Lives through all the rows, so whatever they log goes to a scratch file instead of the usual
    // log.
    ScopedErrorLogFile log;
    struct Case {
        const char* what;
        std::vector<FallbackUse> uses;
        int exitCode;
        std::wstring lines;
    };
    // A use holds the tag, the characters drawn in the fallback, that font's name, and the
    // characters no font has. Only the last turns the exit code to -1. The message names a tag up
    // to its "$", so "Name$Ann" is reported as "Name".
    const Case cases[] = {
        {"none", {}, 0, L""},
        {"drawn in the fallback",
         {{L"Name", L"ë", "DejaVu Sans", L""}},
         0,
         L"Field \"Name\": the tag's font lacks \"ë\"; drawn in DejaVu Sans instead.\n"},
        {"left out",
         {{L"Name", L"ë", "DejaVu Sans", L""}, {L"Name$Ann", L"", "", L"北"}},
         -1,
         L"Field \"Name\": the tag's font lacks \"ë\"; drawn in DejaVu Sans instead.\n"
         L"Field \"Name\": no font has \"北\"; left out.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedOutput out;
        CScriptedCmdLine cmdLine(out.File());
        cmdLine.fallbackUses = c.uses;
        ASSERT_TRUE(ParseArgs(cmdLine, {L"-pdf", L"/books/in.pdf", L"-tag", L"Name", L"-new", L"Zoë"}));
        EXPECT_EQ(cmdLine.Run(), c.exitCode);
        // The whole output is compared, so the "none" row also proves that no extra line is
        // printed, and the last row that "Saving" still appears when the file fails.
        EXPECT_EQ(out.Text(),
                  L"Loading /books/in.pdf please wait.\nSaving /books/in.pdf please wait.\n" + c.lines);
    }
}
