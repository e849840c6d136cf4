#include "app/TagMap.h"

#include <gtest/gtest.h>

namespace {

TagOccurrence Text(const std::wstring& tag, const std::string& font = "F1")
{
    return {tag, font, TagOccurrenceKind::PageText};
}
TagOccurrence Link(const std::wstring& tag)
{
    return {tag, "", TagOccurrenceKind::LinkAnnotation};
}
TagOccurrence Url(const std::wstring& tag)
{
    return {tag, "", TagOccurrenceKind::PlainTextUrl};
}

} // namespace

TEST(TagMap, FortyTagsComeInFirstOccurrenceOrder)
{
    // Each tag shows up first at position i, and again later, out of order,
    // so that neither hashing nor alphabetical order can pass for it.
    std::vector<TagOccurrence> results;
    std::vector<std::wstring> tags, expected;
    for (int i = 0; i < 40; ++i) {
        tags.push_back(L"Tag" + std::to_wstring((i * 17) % 40) + (i % 3 == 0 ? L"$d" : L""));
        expected.push_back(tags.back().substr(0, tags.back().find(L'$')));
        results.push_back(Text(tags.back()));
        if (i >= 2)
            results.push_back(Link(tags[i - 2]));
    }
    CTagMap map;
    map.Group(results);
    std::vector<TagField> fields;
    EXPECT_TRUE(map.GetFields(fields));
    ASSERT_EQ(fields.size(), 40u);
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i].name, expected[i]) << i;
}

TEST(TagMap, GroupsOccurrencesOfOneTagIntoOneField)
{
    CTagMap map;
    map.Group({Text(L"Name", "Helvetica"), Link(L"Site"), Link(L"Name"), Text(L"name", "Times"), Url(L"Site"),
               Text(L"Name", "Courier"), Link(L"Name")});
    std::vector<TagField> fields;
    EXPECT_FALSE(map.GetFields(fields));
    ASSERT_EQ(fields.size(), 3u);

    EXPECT_EQ(fields[0].name, L"Name");
    EXPECT_TRUE(fields[0].inText);
    EXPECT_TRUE(fields[0].inLinkAnnotation);
    EXPECT_FALSE(fields[0].inPlainTextUrl);
    // The last result met gives the font, even when it carries none.
    EXPECT_EQ(fields[0].fontName, L"");

    EXPECT_EQ(fields[1].name, L"Site");
    EXPECT_FALSE(fields[1].inText);
    EXPECT_TRUE(fields[1].inLinkAnnotation);
    EXPECT_TRUE(fields[1].inPlainTextUrl);

    EXPECT_EQ(fields[2].name, L"name"); // letter case makes another tag
    EXPECT_EQ(fields[2].fontName, L"Times");

    map.Group({});
    EXPECT_FALSE(map.GetFields(fields));
    EXPECT_TRUE(fields.empty());
}

TEST(TagMap, SplitsTagTextIntoNameAndDefault)
{
    struct Case {
        const wchar_t* tag;
        const wchar_t* name;
        const wchar_t* defaultValue;
        const wchar_t* valueForEmpty;
    };
    const Case cases[] = {
        {L"Your Name$John", L"Your Name", L"John", L"John"},
        {L"Website", L"Website", L"", L"Website"},
        {L"Name$", L"Name", L"", L""},
        {L"Name$a$b", L"Name", L"a$b", L"a$b"},
        {L"$$Name$x", L"Name", L"x", L"$Name$x"},
        {L"$", L"", L"", L""},
        {L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring name, defaultValue;
        CTagMap::SplitTagText(c.tag, name, defaultValue);
        EXPECT_EQ(name, c.name) << c.tag;
        EXPECT_EQ(defaultValue, c.defaultValue) << c.tag;
        EXPECT_EQ(CTagMap::ValueForEmpty(c.tag), c.valueForEmpty) << c.tag;
    }
}

TEST(TagMap, PlansOneReplacementPerAdmittedResult)
{
    CTagMap map;
    // 0: Name in text, 1: Site in a link, 2: Name in a link, 3: Only in text,
    // 4: Site as a URL in the text, 5: Deflt$x in text.
    map.Group({Text(L"Name"), Link(L"Site"), Link(L"Name"), Text(L"Only"), Url(L"Site"), Text(L"Deflt$x")});

    // Three values for four fields: the walk ends before Deflt$x.
    auto plan = map.PlanReplacements({L"N", L"S", L""}, true);
    const std::vector<std::pair<std::size_t, std::wstring>> all = {
        {0, L"N"}, {2, L"N"}, {1, L"S"}, {4, L"S"}, {3, L"Only"}};
    ASSERT_EQ(plan.replacements.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(plan.replacements[i].index, all[i].first) << i;
        EXPECT_EQ(plan.ValueOf(plan.replacements[i]), all[i].second) << i;
    }

    // Links only: the text-only tag is left out, and so are text occurrences.
    plan = map.PlanReplacements({L"N", L"S", L"O", L"", L"extra"}, false);
    const std::vector<std::pair<std::size_t, std::wstring>> linksOnly = {{2, L"N"}, {1, L"S"}, {4, L"S"}};
    ASSERT_EQ(plan.replacements.size(), linksOnly.size());
    for (std::size_t i = 0; i < linksOnly.size(); ++i) {
        EXPECT_EQ(plan.replacements[i].index, linksOnly[i].first) << i;
        EXPECT_EQ(plan.ValueOf(plan.replacements[i]), linksOnly[i].second) << i;
    }

    plan = map.PlanReplacements({L"", L"", L"", L""}, true);
    ASSERT_EQ(plan.replacements.size(), 6u);
    EXPECT_EQ(plan.replacements.back().index, 5u);
    EXPECT_EQ(plan.ValueOf(plan.replacements.back()), L"x");
}
