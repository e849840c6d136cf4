/*
 * Checks the reader of distribution stamps against two writers: the stamp tool, run as a separate
 * program, and StampParts, which builds the same layout by hand so that single rules can be
 * broken. A stamped file is the program's bytes, then the stamp, then a 16-byte trailer that gives
 * the stamp's start offset, so reading begins at the file's end. The last test closes the circle:
 * it stamps a copy of this very test program and runs it, with environment variables and a saved
 * settings file carrying the setup into the child process.
 */
#include "app/DistributionStamp.h"
#include "AppTestSupport.h"
#include "app/WebSiteAddress.h"
#include "app/settings/Settings.h"
#include "app/settings/WebSettings.h"

#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kStampTool = std::string(TAGSMITH_SOURCE_DIR) + "/tools/stamp-program";
constexpr std::uint32_t kEdition = WebSettings::kDefaultEditionCode;
// A program's bytes; the reader looks at nothing but the file's end.
const std::string kProgramBytes = std::string("\x7F"
                                              "ELF program code\0\x11\xDD\xEE\x11 data",
                                              27);

// Lowest byte first, whatever the byte order of the machine: 0x12345678 becomes 78 56 34 12.
std::string Le32(std::uint32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// The low half goes first, so that the eight bytes together are little-endian as well.
std::string Le64(std::uint64_t value)
{
    return Le32(static_cast<std::uint32_t>(value)) + Le32(static_cast<std::uint32_t>(value >> 32));
}

// The count is in bytes, not characters: "partner" gets 07 00 00 00 in front, and the UTF-16 name
// "book" counts as 8.
std::string Counted(const std::string& bytes)
{
    return Le32(static_cast<std::uint32_t>(bytes.size())) + bytes;
}

// The outer remainder keeps a length that already fits from growing by a whole unit: 40 bytes get
// 14 more, 36 get none. The string must begin with the stamp itself, because its size is taken as
// the offset from the stamp's start.
void PadFrom(std::string& stamp)
{
    stamp.append((18 - stamp.size() % 18) % 18, '\0');
}

// A stamp as a seller's tool writes it, with two entries; the variants below
// break one rule each.
struct StampParts {
    std::uint32_t magic = DistributionStamp::kMagic;
    std::uint32_t signature = kEdition;
    std::string text1 = "first";
    std::string affiliate = "partner";
    // Held apart from the affiliate so that a case can make the length lie. Changing the affiliate
    // alone therefore breaks the stamp too.
    std::string affiliateLength = Counted("partner").substr(0, 4);
    // The explicit size 8 is needed: without it the string would end at the first zero byte, after
    // "b".
    std::string entryName = std::string("b\0o\0o\0k\0", 8);
    // Fills up the header only; entries are padded with zeros by PadFrom.
    char padding = '\0';

    std::string Stamp() const
    {
        // With the default values the header is 4 + 4 + 9 + 11 + 4 + 4 + 4 = 40 bytes, so 14 bytes
        // of padding bring it to 54, which is 3 times 18. That leaves real padding for the case
        // that spoils it.
        std::string stamp = Le32(magic) + Le32(signature) + Counted(text1) + affiliateLength + affiliate +
                            Counted("") + Le32(7) + Le32(9);
        stamp.append((18 - stamp.size() % 18) % 18, padding);
        for (int i = 0; i < 2; ++i) {
            // One entry takes 12 + 1 + 6 + 4 + 44 + 5 = 72 bytes, already 4 times 18, so the stamp
            // grows from 54 to 126 to 198 with no padding. A name of another length makes PadFrom
            // add some.
            stamp += Counted(entryName) + '\x02' + Counted("t1") + Counted("") +
                     Counted(std::string(40, 'd')) + Counted("x");
            PadFrom(stamp);
        }
        return stamp;
    }
};

std::string Trailer(std::uint64_t start)
{
    return std::string(DistributionStamp::kTrailerMagic) + Le64(start);
}

std::string StampedProgram(const StampParts& parts)
{
    // The stamp follows the program directly, so its start offset equals the program's size.
    return kProgramBytes + parts.Stamp() + Trailer(kProgramBytes.size());
}

CommandResult RunStampTool(const std::string& arguments)
{
    // Error output is merged in, so that a failed expectation can show what the tool complained
    // about.
    return RunCommand(ShellQuote(kStampTool) + " " + arguments + " 2>&1");
}

} // namespace

TEST(DistributionStamp, ReadsWhatTheStampToolWritesAndReplaces)
{
    ScopedTempDir dir;
    const std::string program = dir.File("program");
    WriteFileBytes(program, kProgramBytes);
    EXPECT_FALSE(ReadDistributionStamp(program, kEdition));
    // The tool reports a missing stamp through its exit code, 1.
    EXPECT_EQ(RunStampTool(ShellQuote(program) + " --show").exitCode, 1);

    struct Case {
        std::string arguments;
        std::string affiliate;
        std::uint32_t edition; // the edition code that the signature is
    };
    // The id must come back byte for byte: shell and URL characters, digits and non-ASCII letters
    // are not altered. An empty id with signature 0 still counts as a stamp, not as the lack of
    // one.
    const Case cases[] = {
        {"--affiliate partner", "partner", kEdition},
        {"--affiliate 'abc&x'", "abc&x", kEdition},
        {"--affiliate 12345 --signature 0x12345678", "12345", 0x12345678},
        {"--affiliate '' --signature 0", "", 0},
        {"--affiliate 'Ünïcode/?#@: x'", "Ünïcode/?#@: x", kEdition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string stamped = dir.File("stamped");
        const CommandResult result =
            RunStampTool(ShellQuote(program) + " " + c.arguments + " -o " + ShellQuote(stamped));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(ReadFileBytes(program), kProgramBytes); // the input is left alone
        // A stamped program that lost its execute permission could not be started.
        EXPECT_EQ(fs::status(stamped).permissions(), fs::status(program).permissions());

        const auto stamp = ReadDistributionStamp(stamped, c.edition);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->affiliateId, c.affiliate);
        EXPECT_EQ(stamp->signature, c.edition);
        EXPECT_TRUE(stamp->entries.empty());
        if (c.edition != kEdition) {
            EXPECT_FALSE(ReadDistributionStamp(stamped, kEdition)); // a stamp for another edition
        }
    }

    // Stamping in place twice leaves one stamp, the second.
    ASSERT_EQ(RunStampTool(ShellQuote(program) + " --affiliate first").exitCode, 0);
    ASSERT_EQ(RunStampTool(ShellQuote(program) + " --affiliate second").exitCode, 0);
    const std::string twice = ReadFileBytes(program);
    EXPECT_EQ(twice.substr(0, kProgramBytes.size()), kProgramBytes);
    // With empty texts the header for "second" is 4 + 4 + 4 + 10 + 4 + 8 = 34 bytes, padded to 36.
    // A first stamp left in place would make the file longer.
    EXPECT_EQ(twice.size(), kProgramBytes.size() + 36 + DistributionStamp::kTrailerSize);
    EXPECT_EQ(ReadDistributionStamp(program, kEdition)->affiliateId, "second");
    const CommandResult shown = RunStampTool(ShellQuote(program) + " --show");
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.output.find("affiliate: second\n"), std::string::npos) << shown.output;

    // The tool reads the seller's entries, and refuses what the program would.
    WriteFileBytes(program, StampedProgram(StampParts()));
    const CommandResult entries = RunStampTool(ShellQuote(program) + " --show");
    EXPECT_EQ(entries.exitCode, 0);
    EXPECT_NE(entries.output.find("entries: 2\n  book: kind 2"), std::string::npos) << entries.output;
    // One byte after the trailer is enough to hide the stamp, since the trailer must be the last
    // 16 bytes of the file.
    WriteFileBytes(program, StampedProgram(StampParts()) + "x");
    EXPECT_EQ(RunStampTool(ShellQuote(program) + " --show").exitCode, 1);
}

TEST(DistributionStamp, AnythingOffTheLayoutIsNoStamp)
{
    // Starts from valid parts and applies one change; Stamp then works out the other lengths and
    // the padding anew, so the change stays the only fault.
    const auto with = [](const std::function<void(StampParts&)>& change) {
        StampParts parts;
        change(parts);
        return StampedProgram(parts);
    };
    const std::string good = StampedProgram(StampParts());
    const std::size_t start = kProgramBytes.size();
    const std::string stamp = StampParts().Stamp();
    struct Case {
        const char* name;
        std::string file;
    };
    // Several cases keep the span a multiple of 18, so that the size rule alone cannot refuse
    // them: cutting 18 bytes leaves 180, with the second entry incomplete, and a start 18 bytes
    // late lands where no stamp magic stands. A length of 8 for "partner" swallows a zero byte of
    // the next count, which then reads as 0x07000000 and runs past the end.
    const Case cases[] = {
        {"no stamp", kProgramBytes},
        {"empty file", ""},
        {"shorter than the trailer", "TGSMSTMP"},
        {"trailer cut short", good.substr(0, good.size() - 1)},
        {"wrong trailer magic", good.substr(0, good.size() - 16) + "TGSMSTMQ" + Le64(start)},
        {"wrong stamp magic", with([](StampParts& p) { p.magic = 0x11DDEE11; })},
        {"wrong signature", with([](StampParts& p) { p.signature = kEdition + 1; })},
        {"size not S + 18 N", kProgramBytes + stamp + std::string(1, '\0') + Trailer(start)},
        {"size not S + 18 N, short", kProgramBytes + stamp.substr(0, stamp.size() - 1) + Trailer(start)},
        {"one entry's place cut off", kProgramBytes + stamp.substr(0, stamp.size() - 18) + Trailer(start)},
        {"nothing between start and trailer", kProgramBytes + Trailer(start)},
        {"start past the trailer", good.substr(0, good.size() - 8) + Le64(good.size())},
        {"start past every limit", good.substr(0, good.size() - 8) + Le64(~0ull)},
        {"start one stamp late", good.substr(0, good.size() - 8) + Le64(start + 18)},
        {"string length past the end", with([](StampParts& p) { p.affiliateLength = Le32(0xFFFFFFF0); })},
        {"string length one too long", with([](StampParts& p) { p.affiliateLength = Le32(8); })},
        {"odd UTF-16 name", with([](StampParts& p) { p.entryName = "abc"; })},
        {"padding not zero", with([](StampParts& p) { p.padding = ' '; })},
        {"larger than the limit",
         with([](StampParts& p) { p.text1.assign(DistributionStamp::kMaxSize, 'x'); })},
    };
    ScopedTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir.File("program"), c.file);
        EXPECT_FALSE(ReadDistributionStamp(dir.File("program"), kEdition));
    }

    // The unbroken stamp, to show that each case above fails on its one fault.
    WriteFileBytes(dir.File("program"), good);
    const auto read = ReadDistributionStamp(dir.File("program"), kEdition);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text1, "first");
    EXPECT_EQ(read->affiliateId, "partner");
    EXPECT_EQ(read->text3, "");
    EXPECT_EQ(read->value1, 7u);
    EXPECT_EQ(read->value2, 9u);
    ASSERT_EQ(read->entries.size(), 2u);
    // The second entry is checked because it is found only if the first one was measured
    // correctly.
    EXPECT_EQ(read->entries[1].name, u"book");
    EXPECT_EQ(read->entries[1].kind, 2);
    EXPECT_EQ(read->entries[1].text1, "t1");
    EXPECT_EQ(read->entries[1].data1, std::string(40, 'd'));
    EXPECT_EQ(read->entries[1].data2, "x");

    // Not files with an end to read from.
    EXPECT_FALSE(ReadDistributionStamp(dir.Path(), kEdition));
    EXPECT_FALSE(ReadDistributionStamp(dir.File("missing"), kEdition));
    // This device never reports an end, so a reader that looked for one by reading would not
    // return.
    EXPECT_FALSE(ReadDistributionStamp("/dev/zero", kEdition));
}

TEST(DistributionStamp, AHugeClaimedStampIsNotRead)
{
    // A sparse file of 5 GB whose trailer claims a stamp from offset 0 that
    // fits the size rule: refused on its size alone, before any of it is read.
    ScopedTempDir dir;
    const std::string path = dir.File("huge");
    // That is 5,400,000,016 bytes, 16 of them the trailer. The claimed 5,400,000,000 do not fit in
    // 32 bits, so a size cut down to 32 bits would look smaller than it is.
    const std::uint64_t size = std::uint64_t(18) * 300'000'000 + 16;
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking past the end leaves a hole, so only the trailer's bytes are really written.
        out.seekp(static_cast<std::streamoff>(size - 16));
        out << Trailer(0);
    }
    ASSERT_EQ(fs::file_size(path), size);
    EXPECT_FALSE(ReadDistributionStamp(path, kEdition));
}

// The running program finds its own stamp: a stamped copy of this test
// program runs this test again and checks the address it makes.
TEST(DistributionStamp, TheProgramReadsItsOwnFile)
{
    // The copy reads the settings file that this run writes.
    if (const char* expected = std::getenv("TAGSMITH_EXPECTED_WEB_SITE_ADDRESS")) {
        EXPECT_EQ(WideToUtf8(GetWebSiteAddress()), expected);
        // Without this return the copy would go on to stamp and run a copy of its own.
        return;
    }
    ScratchFolder config;
    EnvironmentOverride configHome("XDG_CONFIG_HOME", config.Path().string());

    // The starting point: the test program itself carries no stamp, so the address names no
    // affiliate.
    EXPECT_FALSE(ReadOwnDistributionStamp(kEdition));
    EXPECT_EQ(GetWebSiteAddress(), L"https://www.tessaril.example/EmberlyEdition/");
    EXPECT_EQ(GetTellAFriendAddress(), L"https://www.tessaril.example/EmberlyEdition/TellAFriend.html");

    // readlink adds no terminating zero; the cleared buffer and the size less one make sure there
    // is one.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // Only the copy is stamped, so the check above that this program has no stamp holds on the
    // next run too.
    const fs::path copy = config.Path() / "stamped_tests";
    fs::copy_file(self, copy);
    const CommandResult stamped = RunStampTool(ShellQuote(copy.string()) + " --affiliate partner");
    ASSERT_EQ(stamped.exitCode, 0) << stamped.output;

    CSettingsStore settings(CSettingsStore::PathForKey(GetSettingsKey()));
    // The domain begins with its dot, so the id "partner" in front of it gives the host
    // partner.affiliates.example that the child expects.
    settings.SetText(WebSettings::kSubKey, WebSettings::kRedirectDomainValue, L".affiliates.example");
    // The file must be on disk before the child starts, as the child shares no memory with this
    // process.
    ASSERT_TRUE(settings.Save());

    // Must match this test's own suite and name, so rename them together.
    const std::string filter = "--gtest_filter=DistributionStamp.TheProgramReadsItsOwnFile";
    const CommandResult child =
        RunCommand("TAGSMITH_EXPECTED_WEB_SITE_ADDRESS=" +
                   ShellQuote("https://partner.affiliates.example/?name=Tessaril%20Emberly%20Edition") + " " +
                   ShellQuote(copy.string()) + " " + filter + " 2>&1");
    EXPECT_EQ(child.exitCode, 0) << child.output;
    // A filter that matches no test can also end with exit code 0, so the output has to show that
    // one test really ran.
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}
