/*
 * Checks how settings reach a file and come back, for plain values, the language choice, the
 * recent document list and the web settings. The fixture points XDG_CONFIG_HOME at a scratch
 * folder, so code that finds the file through the settings key and stores built directly on m_file
 * work on the same file. Tests mostly write by one route and read by the other, with Save before
 * and Load after wherever the file is what joins them. The settings key and the current language
 * outlive a single call, so the language test depends on the order in which it changes and
 * restores them.
 */
#include "app/settings/Settings.h"
#include "AppTestSupport.h"
#include "app/settings/RecentDocumentList.h"
#include "app/settings/SettingsStore.h"
#include "app/settings/WebSettings.h"
#include "app/texts/Texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads in binary, so two saves are compared byte for byte. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The members are built in the order written, and the later ones use m_scratch, so it must stay
// first. They are destroyed in reverse, so the folder object outlives the override that names it.
class SettingsTest : public ::testing::Test {
protected:
    ScratchFolder m_scratch;
    EnvironmentOverride m_config{"XDG_CONFIG_HOME", m_scratch.Path().string()};
    // Spelled out by hand rather than asked of PathForKey, so that the first test has something
    // independent to compare with.
    fs::path m_file = m_scratch.Path() / "Morrowen" / "Tessaril" / "ZereduvavEmberly.conf";
};

} // namespace

TEST_F(SettingsTest, FileIsNamedAfterTheKeyUnderTheConfigFolder)
{
    EXPECT_EQ(CSettingsStore::PathForKey(kDefaultSettingsKey), m_file);
    // The leading Software and the ".." are dropped, the slash inside "a/b" becomes an underscore,
    // and the last part takes the extension: a_b/c.conf. With Software alone nothing is left to
    // name a file, hence the empty path below.
    EXPECT_EQ(CSettingsStore::PathForKey(L"Software\\..\\a/b\\c"), m_scratch.Path() / "a_b" / "c.conf");
    EXPECT_EQ(CSettingsStore::PathForKey(L"Software"), fs::path());

    // A relative XDG value is not to be used; the default under HOME is.
    EnvironmentOverride relative("XDG_CONFIG_HOME", "relative/config");
    EnvironmentOverride home("HOME", "/home/someone");
    EXPECT_EQ(CSettingsStore::PathForKey(kDefaultSettingsKey),
              fs::path("/home/someone/.config/Morrowen/Tessaril/ZereduvavEmberly.conf"));
}

TEST_F(SettingsTest, MissingOrDamagedFileLeavesTheDefaults)
{
    CSettingsStore store(m_file);
    EXPECT_FALSE(store.Load());
    EXPECT_FALSE(store.GetNumber(L"", L"LanguageId"));
    unsigned short language = 0;
    EXPECT_FALSE(ReadLanguageSetting(language));

    // An ofstream creates a file but not its folders, so without this the writes below would fail
    // and the loop would test a missing file again.
    fs::create_directories(m_file.parent_path());
    // Out of range, of the wrong kind, or not a number at all: each is ignored.
    for (const char* content : {"LanguageId=dword:70000\n", "LanguageId=sz:1031\n",
                                "LanguageId=dword:10x31\n", "\x01\x02garbage\nLanguageId\n[unclosed\n"}) {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before it is read. The value 70000 does not fit an unsigned short; cut down to 16 bits
        // it would pass as 4464.
        std::ofstream(m_file, std::ios::binary) << content;
        EXPECT_FALSE(ReadLanguageSetting(language)) << content;
    }
    // Comment lines, blanks around the name and the equals sign, and CRLF line ends are all
    // accepted.
    std::ofstream(m_file, std::ios::binary) << "# comment\r\n  LanguageId = dword:1036\r\n";
    ASSERT_TRUE(ReadLanguageSetting(language));
    EXPECT_EQ(language, kLanguageFrench);

    // A folder where the file should be is unreadable as settings.
    fs::remove(m_file);
    fs::create_directory(m_file);
    EXPECT_FALSE(store.Load());
}

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile)
{
    CSettingsStore store(m_file);
    store.SetNumber(L"", L"LanguageId", 3082);
    store.SetNumber(L"Recent Document List", L"DocumentCount", 4);
    // Blanks at both ends, a backslash, a line break, brackets, an equals sign and a non-ASCII
    // letter: characters that a file of lines, sections and name=value pairs must escape or encode
    // to give them back unchanged.
    const std::wstring awkward = L" /books/Ébook\\new\nline [x]=y.pdf ";
    store.SetText(L"Recent Document List", L"Document1", awkward);
    store.SetText(L"Recent Document List", L"Document2", L"/b.pdf");
    store.DeleteValue(L"Recent Document List", L"Document2");
    ASSERT_TRUE(store.Save());

    // A second store, so that the values can come from nowhere but the file.
    CSettingsStore reread(m_file);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetNumber(L"", L"LanguageId"), 3082u);
    EXPECT_EQ(reread.GetNumber(L"Recent Document List", L"DocumentCount"), 4u);
    EXPECT_EQ(reread.GetText(L"Recent Document List", L"Document1"), awkward);
    EXPECT_FALSE(reread.GetText(L"Recent Document List", L"Document2"));
    EXPECT_FALSE(reread.GetText(L"Recent Document List", L"DocumentCount")); // a number, not a text
    EXPECT_TRUE(reread.HasSubKey(L"Recent Document List"));
    EXPECT_FALSE(reread.HasSubKey(L"Other"));
}

TEST_F(SettingsTest, SaveReplacesTheFileWholeOrNotAtAll)
{
    CSettingsStore store(m_file);
    store.SetNumber(L"", L"LanguageId", 1031);
    ASSERT_TRUE(store.Save());
    const std::string saved = ReadAll(m_file);

    // The rename cannot replace a non-empty folder: the save fails, and the
    // old file is neither touched nor joined by temporaries.
    CSettingsStore blocked(m_scratch.Path() / "blocked.conf");
    // This creates blocked.conf itself as a folder, with another folder inside it.
    fs::create_directories(m_scratch.Path() / "blocked.conf" / "inside");
    blocked.SetNumber(L"", L"LanguageId", 1036);
    EXPECT_FALSE(blocked.Save());

    // A parent that is a file makes the save fail at once.
    std::ofstream(m_scratch.Path() / "plainfile") << "x";
    EXPECT_FALSE(CSettingsStore(m_scratch.Path() / "plainfile" / "x.conf").Save());

    store.SetNumber(L"", L"LanguageId", 1033);
    ASSERT_TRUE(store.Save());
    EXPECT_NE(ReadAll(m_file), saved);

    // Lists what two successful saves left beside the settings file: a temporary file not renamed
    // or removed would show up as a second name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_file.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ZereduvavEmberly.conf"});
    std::size_t rootEntries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_scratch.Path()))
        ++rootEntries;
    EXPECT_EQ(rootEntries, 3u); // Morrowen, blocked.conf, plainfile
}

TEST_F(SettingsTest, LanguageChoiceIsStoredAndKeepsOtherValues)
{
    CSettingsStore store(m_file);
    // These values are in the file before the language is stored, so a SetLanguage that wrote a
    // fresh file instead of updating this one would lose them.
    store.SetNumber(L"Recent Document List", L"DocumentCount", 6);
    store.SetText(L"Recent Document List", L"Document1", L"/a.pdf");
    ASSERT_TRUE(store.Save());

    ASSERT_EQ(GetLanguageId(), kLanguageEnglish);
    SetLanguage(kLanguageGerman);
    unsigned short language = 0;
    ASSERT_TRUE(ReadLanguageSetting(language));
    EXPECT_EQ(language, kLanguageGerman);
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.GetText(L"Recent Document List", L"Document1"), L"/a.pdf");
    EXPECT_EQ(store.GetNumber(L"Recent Document List", L"DocumentCount"), 6u);

    // Start-up of the next run takes the stored language.
    SetSettingsKey(L"");
    // With the key empty this changes the language in memory and leaves German in the file, so the
    // German found after loading must have been read from there.
    SetLanguage(kLanguageEnglish);
    SetSettingsKey(kDefaultSettingsKey);
    LoadLanguageFromSettings();
    EXPECT_EQ(GetLanguageId(), kLanguageGerman);
    EXPECT_EQ(LoadText(129), L"Ohne Titel");

    // Without a settings key nothing is written.
    SetSettingsKey(L"");
    // Also leaves the process in English, which the assertion at the top of this test expects to
    // find.
    SetLanguage(kLanguageEnglish);
    SetSettingsKey(kDefaultSettingsKey);
    ASSERT_TRUE(ReadLanguageSetting(language));
    EXPECT_EQ(language, kLanguageGerman);
    EXPECT_EQ(GetLanguageId(), kLanguageEnglish);
}

TEST_F(SettingsTest, RecentDocumentsStartEmptyAndCreateTheKeyOnFirstWrite)
{
    CRecentDocumentList recent;
    recent.ReadSettings();
    EXPECT_TRUE(recent.GetEntries().empty());
    EXPECT_EQ(recent.GetMaxEntries(), 4);

    recent.Add(L"/books/a.pdf");
    recent.WriteSettings();
    CSettingsStore store(m_file);
    ASSERT_TRUE(store.Load());
    // The count stored is the list's limit of 4, not the one entry it holds.
    EXPECT_EQ(store.GetNumber(L"Recent Document List", L"DocumentCount"), 4u);
    EXPECT_EQ(store.GetText(L"Recent Document List", L"Document1"), L"/books/a.pdf");
    EXPECT_FALSE(store.GetText(L"Recent Document List", L"Document2"));
}

TEST_F(SettingsTest, RecentDocumentsKeepOrderLimitAndNoStaleEntries)
{
    CSettingsStore store(m_file);
    // Pairs of stored count and resulting limit: the limit is held between 2 and 16, so 0 and 1
    // give 2, and 40 gives 16.
    for (const auto& [count, expectedMax] : {std::pair{1u, 2}, {40u, 16}, {0u, 2}, {7u, 7}}) {
        store.SetNumber(L"Recent Document List", L"DocumentCount", count);
        CRecentDocumentList recent;
        recent.Read(store);
        EXPECT_EQ(recent.GetMaxEntries(), expectedMax) << count;
    }

    store.SetNumber(L"Recent Document List", L"DocumentCount", 3);
    store.SetText(L"Recent Document List", L"Document1", L"/a.pdf");
    store.SetText(L"Recent Document List", L"Document2", L"/b.pdf");
    store.SetText(L"Recent Document List", L"Document3", L"/c.pdf");
    store.SetText(L"Recent Document List", L"Document4", L"/beyond-the-count.pdf");
    CRecentDocumentList recent;
    recent.Read(store);
    EXPECT_EQ(recent.GetEntries(), (std::vector<std::wstring>{L"/a.pdf", L"/b.pdf", L"/c.pdf"}));

    // From a, b, c the first Add gives b, a, c. The second puts /A.pdf in front and, at the limit
    // of 3, pushes out /c.pdf.
    recent.Add(L"/b.pdf"); // moves to the top
    recent.Add(L"/A.pdf"); // another file: letter case counts; the oldest goes
    EXPECT_EQ(recent.GetEntries(), (std::vector<std::wstring>{L"/A.pdf", L"/b.pdf", L"/a.pdf"}));

    // A shorter list must not leave its old tail behind in the settings.
    store.SetText(L"Recent Document List", L"Document16", L"/from-a-list-of-sixteen.pdf");
    recent.SetMaxEntries(2);
    recent.Write(store);
    CRecentDocumentList reread;
    reread.SetMaxEntries(16);
    // Write stored a limit of 2, which would hide any leftovers from Read. Raising it to 16 makes
    // Read look as far as Document16, so an entry left in Document3 or Document16 would appear.
    store.SetNumber(L"Recent Document List", L"DocumentCount", 16);
    reread.Read(store);
    EXPECT_EQ(reread.GetEntries(), (std::vector<std::wstring>{L"/A.pdf", L"/b.pdf"}));
}

TEST_F(SettingsTest, WebSettingsTakeUsableValuesAndDefaultsOtherwise)
{
    // Must come before the Save below, while there is still no file to read. The loops further
    // down compare with these defaults.
    const WebSettings defaults = WebSettings::ReadSettings(); // no file
    EXPECT_EQ(defaults.productWebSite, L"https://www.tessaril.example/");
    EXPECT_EQ(defaults.redirectDomain, L".hop.tessaril.example");
    EXPECT_EQ(defaults.editionCode, WebSettings::kDefaultEditionCode);

    CSettingsStore store(m_file);
    store.SetText(L"Web", L"ProductWebSite", L"HTTP://shop.example/books");
    store.SetText(L"Web", L"RedirectDomain", L".go.example");
    store.SetNumber(L"Web", L"EditionCode", 77);
    ASSERT_TRUE(store.Save());
    const WebSettings read = WebSettings::ReadSettings();
    EXPECT_EQ(read.productWebSite, L"HTTP://shop.example/books/"); // a folder: paths are appended
    EXPECT_EQ(read.redirectDomain, L".go.example");
    EXPECT_EQ(read.editionCode, 77u);

    // A web site that paths cannot be appended to, or a domain that would
    // end the host early, is not used.
    for (const wchar_t* site : {L"", L"ftp://shop.example/", L"https://", L"https:///x", L"shop.example",
                                L"https://shop.example/?a=", L"https://shop.example/#top", L"https://a b/"}) {
        // Set in memory and read from the same store, so no Save is needed. Some of these have no
        // host or the wrong scheme; after a "?" or "#" an appended path would become part of the
        // query or fragment.
        store.SetText(L"Web", L"ProductWebSite", site);
        EXPECT_EQ(WebSettings::Read(store).productWebSite, defaults.productWebSite) << WideToUtf8(site);
    }
    for (const wchar_t* domain :
         {L"", L".go.example/", L"@evil.example", L".go.example:81", L".go example"}) {
        // A slash, an at sign, a port or a blank would keep the text from being simply the tail of
        // a host name.
        store.SetText(L"Web", L"RedirectDomain", domain);
        EXPECT_EQ(WebSettings::Read(store).redirectDomain, defaults.redirectDomain) << WideToUtf8(domain);
    }
    store.SetText(L"Web", L"EditionCode", L"77"); // a text, not a number
    EXPECT_EQ(WebSettings::Read(store).editionCode, WebSettings::kDefaultEditionCode);
}
