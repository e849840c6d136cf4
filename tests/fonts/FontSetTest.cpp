// Font sets built from Font resource dictionaries.

#include <gtest/gtest.h>

#include "FontModelFixtures.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/fonts/PdfFontSet.h"

namespace {

// The keys are written with F2 first, but the set lists them from F1 to F5. An entry that yields
// no font keeps its place as null, so the count stays 5 and later indexes do not shift.
TEST(FontSetTest, BuildsReferencedAndDirectFontsInKeyOrder)
{
    FontObjects objects;
    objects.Add(1, "<< /Subtype /Type1 /BaseFont /Helvetica >>");
    objects.Add(2, "<< /F2 1 0 R /F1 << /Subtype /TrueType /BaseFont /Arial >> /F3 7 0 R /F4 5 /F5 3 0 R >>");
    objects.Add(3, "<< /Subtype /Type1 /BaseFont /Courier >>");
    CPdfFontSet set(objects.Document(), objects.Dictionary(2));
    ASSERT_EQ(set.GetCount(), 5);
    // The direct dictionary gets its own font rather than failing the set.
    ASSERT_NE(set.GetFont(0), nullptr);
    EXPECT_EQ(set.GetFont(0)->GetTag(), "F1");
    EXPECT_EQ(set.GetFont(0)->GetName(), "Helvetica");
    // A direct dictionary has no object number, which shows as -1.
    EXPECT_EQ(set.GetFont(0)->GetId().GetNumber(), -1);
    EXPECT_EQ(set.GetFont(1)->GetName(), "Helvetica");
    EXPECT_EQ(set.GetFont(1)->GetId().GetNumber(), 1);
    EXPECT_EQ(set.GetFont(2), nullptr); // a missing object
    EXPECT_EQ(set.GetFont(3), nullptr); // not a dictionary
    ASSERT_NE(set.GetFont(4), nullptr);
    EXPECT_EQ(set.GetFont(4)->GetName(), "Courier");
    EXPECT_EQ(set.GetFont(4)->GetId().GetNumber(), 3);
    // One past the last index gives null as well.
    EXPECT_EQ(set.GetFont(5), nullptr);

    EXPECT_EQ(set.FindByTag("F2"), set.GetFont(1));
    EXPECT_EQ(set.FindByTag("F5"), set.GetFont(4));
    // F3 has a place in the set but no font, F9 has no entry at all, and f2 differs from F2 only
    // in case; all three give null.
    EXPECT_EQ(set.FindByTag("F3"), nullptr);
    EXPECT_EQ(set.FindByTag("F9"), nullptr);
    EXPECT_EQ(set.FindByTag("f2"), nullptr);
}

// Unlike a missing object, which leaves a null entry, a dictionary that is present but unusable
// makes the constructor throw.
TEST(FontSetTest, AFontThatCannotBeBuiltFailsTheSet)
{
    FontObjects objects;
    objects.Add(1, "<< /Subtype /Type0 /BaseFont /X >>");
    objects.Add(2, "<< /F1 1 0 R >>");
    try {
        CPdfFontSet set(objects.Document(), objects.Dictionary(2));
        FAIL() << "no error";
    } catch (const PdfExcpt& error) {
        EXPECT_EQ(error.GetMessage(), "Missing DescendantFonts entry in type 0 font");
    }
}

} // namespace
