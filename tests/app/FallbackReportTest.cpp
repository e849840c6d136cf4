/*
 * Turns records of font fallback into sentences for the user and for the log. A record holds the
 * field, the characters drawn in another font, that font's name and the characters that no font
 * could draw. The first test gives single records to DescribeFallbackUses in several languages;
 * the second checks which records count as a loss and that the log text ignores the chosen
 * language.
 */
#include "app/FallbackReport.h"
#include "app/settings/Settings.h"
#include "app/texts/Texts.h"

#include <gtest/gtest.h>

TEST(FallbackReport, OneLinePerFieldNamedWithoutItsDefault)
{
    struct Case {
        const char* what;
        FallbackUse use;
        unsigned short language;
        std::wstring line; // empty: no line
    };
    // The name ends at the "$", so "Your Name$Ann" is reported as "Your Name". Each sentence
    // depends on its own characters: a font name with no characters to draw gives no line, and
    // both kinds together share one line. A "%2" inside a name must come through as plain text.
    const Case cases[] = {
        {"drawn in the fallback",
         {L"Your Name$Ann", L"ëø", "DejaVu Sans", L""},
         kLanguageEnglish,
         L"Field \"Your Name\": the tag's font lacks \"ëø\"; drawn in DejaVu Sans instead."},
        {"left out",
         {L"City", L"", "", L"北"},
         kLanguageEnglish,
         L"Field \"City\": no font has \"北\"; left out."},
        {"both, on one line",
         {L"City", L"ß", "DejaVu Serif Bold", L"北"},
         kLanguageEnglish,
         L"Field \"City\": the tag's font lacks \"ß\"; drawn in DejaVu Serif Bold instead. "
         L"Field \"City\": no font has \"北\"; left out."},
        {"nothing to tell", {L"City", L"", "DejaVu Sans", L""}, kLanguageEnglish, L""},
        {"a name holding %2 stays as it is",
         {L"100%2", L"ë", "DejaVu Sans", L""},
         kLanguageEnglish,
         L"Field \"100%2\": the tag's font lacks \"ë\"; drawn in DejaVu Sans instead."},
        {"German",
         {L"Ort", L"ő", "DejaVu Sans", L""},
         kLanguageGerman,
         L"Feld „Ort“: Die Schrift des Tags enthält „ő“ nicht; stattdessen in DejaVu Sans gesetzt."},
        {"Spanish",
         {L"Ciudad", L"", "", L"北"},
         kLanguageSpanish,
         L"Campo «Ciudad»: ninguna fuente tiene «北»; se omitió."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::wstring> lines = DescribeFallbackUses({c.use}, c.language);
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            // Stops the test here on a wrong count, since the next line reads the first element.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.line);
        }
    }
}

TEST(FallbackReport, OnlyLeftOutCharactersMakeAWrongResultAndTheLogIsEnglish)
{
    const std::vector<FallbackUse> drawn = {{L"A", L"ë", "DejaVu Sans", L""},
                                            {L"B", L"ø", "DejaVu Sans", L""}};
    // The same records plus one with left-out characters, so that this one alone turns the answer
    // to true.
    std::vector<FallbackUse> lost = drawn;
    lost.push_back({L"C", L"", "", L"北"});
    EXPECT_FALSE(AnyCharactersLeftOut({}));
    EXPECT_FALSE(AnyCharactersLeftOut(drawn));
    EXPECT_TRUE(AnyCharactersLeftOut(lost));

    SetSettingsKey(L"");
    // With French chosen, English text below shows that the log does not follow the user's
    // language.
    SetLanguage(kLanguageFrench);
    EXPECT_EQ(FallbackLogMessage(lost),
              "Field \"A\": the tag's font lacks \"ë\"; drawn in DejaVu Sans instead.\n"
              "Field \"B\": the tag's font lacks \"ø\"; drawn in DejaVu Sans instead.\n"
              "Field \"C\": no font has \"北\"; left out.");
    // The language and the settings key outlast this test, so both are put back for the tests that
    // run after it.
    SetLanguage(kLanguageEnglish);
    SetSettingsKey(kDefaultSettingsKey);
}
