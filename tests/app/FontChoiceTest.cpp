/*
 * Checks how a font choice picks fonts by name, where an embedded subset carries a prefix of six
 * capitals and a plus sign. Named compares the full name, ShownAs also accepts a name whose form
 * without the prefix is equal, and Any takes even an empty name.
 */
#include "app/FontChoice.h"

#include <gtest/gtest.h>

TEST(FontChoice, MatchesByFullNameByShownNameOrAny)
{
    struct Case {
        CFontChoice choice;
        std::vector<std::wstring> taken;
        std::vector<std::wstring> passed;
    };
    const Case cases[] = {
        {CFontChoice::Any(), {L"", L"ABCDEF+Arial", L"Times-Roman"}, {}},
        {CFontChoice::Named(L"ABCDEF+Arial"), {L"ABCDEF+Arial"}, {L"Arial", L"GHIJKL+Arial", L""}},
        {CFontChoice::Named(L""), {L""}, {L"Arial"}},
        {CFontChoice::ShownAs(L"Arial"),
         {L"Arial", L"ABCDEF+Arial", L"GHIJKL+Arial"},
         {L"Arial-Bold", L"ABCDEF+Arial-Bold", L"+Arial", L"arial", L""}},
        // The full name of a subset is a name it answers to as well; a name
        // starting with "+" shows as itself.
        {CFontChoice::ShownAs(L"ABCDEF+Arial"), {L"ABCDEF+Arial"}, {L"GHIJKL+Arial", L"Arial"}},
        {CFontChoice::ShownAs(L"+Arial"), {L"+Arial"}, {L"Arial"}},
    };
    for (const Case& c : cases) {
        for (const std::wstring& name : c.taken)
            EXPECT_TRUE(c.choice.Matches(name)) << std::string(name.begin(), name.end());
        for (const std::wstring& name : c.passed)
            EXPECT_FALSE(c.choice.Matches(name)) << std::string(name.begin(), name.end());
    }
    // Only the leading prefix goes; a later plus sign belongs to the name.
    EXPECT_EQ(ShownFontName(L"ABCDEF+Arial+X"), L"Arial+X");
}
