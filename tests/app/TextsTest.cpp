#include "app/texts/Texts.h"
#include "app/platform/TextConv.h"
#include "app/settings/Settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads the data file of one language the way a translator writes it.
struct TsvTexts {
    unsigned short language = 0;
    std::map<unsigned, std::wstring> strings;
    std::vector<std::pair<std::string, std::wstring>> menu; // "popup N" or command id
};

std::wstring Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        } else {
            out += text[i];
        }
    }
    return Utf8ToWide(out);
}

TsvTexts ReadTsv(const std::string& file)
{
    TsvTexts texts;
    std::ifstream in(std::string(TAGSMITH_SOURCE_DIR) + "/app/texts/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        const std::string kind = line.substr(0, tab1);
        if (kind == "language")
            texts.language = static_cast<unsigned short>(std::stoi(line.substr(tab1 + 1)));
        else if (kind == "string")
            texts.strings[std::stoul(line.substr(tab1 + 1, tab2 - tab1 - 1))] =
                Unescape(line.substr(tab2 + 1));
        else
            texts.menu.push_back({(kind == "popup" ? "popup " : "") + line.substr(tab1 + 1, tab2 - tab1 - 1),
                                  Unescape(line.substr(tab2 + 1))});
    }
    return texts;
}

} // namespace

// The compiled tables must say exactly what the data files say: a stale
// generated source would show here.
TEST(Texts, CompiledTablesMatchTheDataFiles)
{
    for (const auto& [file, language] :
         std::vector<std::pair<std::string, unsigned short>>{{"en.tsv", kLanguageEnglish},
                                                             {"fr.tsv", kLanguageFrench},
                                                             {"de.tsv", kLanguageGerman},
                                                             {"es.tsv", kLanguageSpanish}}) {
        SCOPED_TRACE(file);
        const TsvTexts tsv = ReadTsv(file);
        EXPECT_EQ(tsv.language, language);
        EXPECT_GE(tsv.strings.size(), 30u);
        for (const auto& [id, text] : tsv.strings) {
            bool found = false;
            EXPECT_EQ(LoadTextIn(language, id, &found), text) << id;
            EXPECT_TRUE(found);
        }
        const auto menu = LoadMenuTexts(language);
        ASSERT_EQ(menu.size(), tsv.menu.size());
        for (std::size_t i = 0; i < menu.size(); ++i) {
            const std::string key = menu[i].commandId == 0 ? "popup " + std::to_string(menu[i].popup)
                                                           : std::to_string(menu[i].commandId);
            EXPECT_EQ(key, tsv.menu[i].first);
            EXPECT_EQ(menu[i].text, tsv.menu[i].second);
        }
    }
}

TEST(Texts, SampleStringsAreExact)
{
    struct Case {
        unsigned short language;
        unsigned id;
        const wchar_t* text;
    };
    const Case cases[] = {
        {kLanguageEnglish, 129, L"Untitled"},
        {kLanguageFrench, 129, L"Innomé "},
        {kLanguageEnglish, 138,
         L"Enter your own information into the fields below.\r\nIf you don't have a value, simply leave "
         L"blank."},
        {kLanguageFrench, 137, L"Chargement… attendez s’il vous plait."},
        {kLanguageGerman, 140, L"_Rebrandet.pdf"},
        {kLanguageSpanish, 146, L"¡Un error ha ocurrido! El fichero PDF está protegido por una contraseña"},
        {kLanguageSpanish, 32786, L"Cambiar Idioma Español"},
        {kLanguageFrench, 32778, L"Visitez le site Web\n Visitez le site web"},
        {kLanguageEnglish, 150, L"Loading %s please wait."},
        {kLanguageEnglish, 151, L"Saving %s please wait."},
        {kLanguageEnglish, 152, L"Please, set required field \"%s\".\n"},
        {kLanguageEnglish, 153, L"\nPress ENTER to return to console.\n"},
        {kLanguageEnglish, 59393, L"Show or hide the status bar\nToggle StatusBar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadTextIn(c.language, c.id), c.text) << c.language << " " << c.id;

    const std::wstring usage = LoadTextIn(kLanguageEnglish, 149);
    for (const wchar_t* line :
         {L"\n-f brand all PDFs found in this folder\n",
          L"\n-fs brand all pdfs in specified folder and all sub folders as well\n",
          L"\n-pdf when a filename is provided then only the specified PDF file is branded\n",
          L"\n-out output filename to use when -f parameter is used\n",
          L"\n-tag the text or link to be branded/rebranded\n",
          L"\n-new the new value to replace the text or link with\n"}) {
        EXPECT_NE(usage.find(line), std::wstring::npos) << line;
    }

    const std::pair<unsigned short, const wchar_t*> loadErrors[] = {
        {kLanguageEnglish, L"Error loading PDF document!\n"},
        {kLanguageFrench, L"Erreur de chargement du document PDF!\n"},
        {kLanguageGerman, L"Fehler beim Laden des PDF-Dokumentes!\n"},
        {kLanguageSpanish, L"¡Error al cargar el documento PDF!\n"}};
    for (const auto& [language, start] : loadErrors)
        EXPECT_EQ(LoadTextIn(language, 133).rfind(start, 0), 0u) << language;
    EXPECT_EQ(LoadTextIn(kLanguageEnglish, 134).rfind(L"Error rebranding PDF document!\n", 0), 0u);
}

TEST(Texts, MissingTextsFallBackToEnglishThenToAPlaceholder)
{
    bool found = false;
    // English-only texts: the toolbar labels, the console texts, Tell a Friend.
    EXPECT_EQ(LoadTextIn(kLanguageGerman, 147, &found), L"Open");
    EXPECT_TRUE(found);
    EXPECT_EQ(LoadTextIn(kLanguageFrench, 32789), L"Tell a Friend");
    EXPECT_EQ(LoadTextIn(kLanguageSpanish, 149), LoadTextIn(kLanguageEnglish, 149));
    // A language without texts.
    EXPECT_EQ(LoadTextIn(1049, 129, &found), L"Untitled");
    EXPECT_TRUE(found);
    // No text anywhere.
    EXPECT_EQ(LoadTextIn(kLanguageFrench, 4242, &found), L"<< string 4242 >>");
    EXPECT_FALSE(found);
    EXPECT_EQ(LoadTextIn(kLanguageEnglish, 131, &found), L"<< string 131 >>");
    EXPECT_FALSE(found);
}

TEST(Texts, MenusFollowTheLanguageOrEnglish)
{
    auto has = [](unsigned short language, unsigned command) {
        for (const MenuTextEntry& entry : LoadMenuTexts(language)) {
            if (entry.commandId == command)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has(kLanguageEnglish, 32791));
    EXPECT_TRUE(has(kLanguageEnglish, 32789));
    for (unsigned short language : {kLanguageFrench, kLanguageGerman, kLanguageSpanish}) {
        EXPECT_FALSE(has(language, 32791)) << language; // Replace Font
        EXPECT_FALSE(has(language, 32789)) << language; // Tell a Friend
    }
    EXPECT_EQ(LoadMenuTexts(1049).data(), LoadMenuTexts(kLanguageEnglish).data());
    EXPECT_EQ(std::wstring(LoadMenuTexts(kLanguageGerman)[1].text), L"&Oeffnen...\tCtrl+O");
}

TEST(Texts, FormatTakesTheArgumentLiterally)
{
    SetSettingsKey(L"");
    SetLanguage(kLanguageGerman);
    EXPECT_EQ(FormatText(150, L"/books/100%s %d.pdf"), L"Loading /books/100%s %d.pdf please wait.");
    EXPECT_EQ(FormatText(152, L"Your Name"), L"Please, set required field \"Your Name\".\n");
    EXPECT_EQ(LoadText(129), L"Ohne Titel");
    SetLanguage(kLanguageEnglish);
    SetSettingsKey(kDefaultSettingsKey);
}
