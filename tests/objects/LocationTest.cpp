// Where errors and warnings happened: the location text, locations filled in
// on the way up without losing what the thrower knew, and the warning list.
#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfWarning.h"
#include "pdf/objects/PdfIndirect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parts always come in the order object, page, offset, whatever order they were set in, and a
// location with none of them gives an empty text.
TEST(Location, DescribeNamesOnlyWhatIsKnown)
{
    struct Case {
        PdfLocation location;
        const char* text;
    };
    PdfLocation all = PdfLocation::Object(12, 0);
    all.page = 3;
    all.offset = 4711;
    PdfLocation objectAndOffset = PdfLocation::Object(7, 2);
    // Offset 0 is a real place, the start of the data, and must not be taken for "unknown".
    objectAndOffset.offset = 0;
    const Case cases[] = {
        {{}, ""},
        {PdfLocation::Object(12, 0), "object 12 0"},
        {PdfLocation::Page(3), "page 3"},
        {PdfLocation::Offset(4711), "offset 4711"},
        {all, "object 12 0, page 3, offset 4711"},
        {objectAndOffset, "object 7 2, offset 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.location.Describe(), c.text);
        EXPECT_EQ(c.location.IsKnown(), *c.text != '\0') << c.text;
    }
}

// Each catcher changes the exception by reference and passes it on with a bare throw, so the
// additions travel with it. Object 9 1 is set first and survives WithObject(3, 0); offset 120 is
// then filled in and survives WithOffset(999).
TEST(Location, CatchersAddWhatIsUnknownAndKeepTheThrowersPlace)
{
    try {
        try {
            try {
                throw PdfExcpt("CPdfXRef::Fetch", "Corrupted PDF file").WithObject(9, 1);
            } catch (PdfExcpt& e) {
                e.WithObject(3, 0).WithOffset(120); // the object stays the thrower's
                throw;
            }
        } catch (PdfExcpt& e) {
            e.WithPage(2).WithOffset(999);
            throw;
        }
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetLocation().Describe(), "object 9 1, page 2, offset 120");
        // The text the user and the logs see is the same as without a place.
        EXPECT_STREQ(e.what(), "CPdfXRef::Fetch: Corrupted PDF file");
        EXPECT_EQ(e.GetContext(), "CPdfXRef::Fetch");
        EXPECT_EQ(e.GetMessage(), "Corrupted PDF file");
    }

    try {
        try {
            throw PdfSmallBfrExcpt(10, 20);
        } catch (PdfExcpt& e) {
            e.WithPage(4);
            // A bare throw keeps the derived type; throwing e would copy only the PdfExcpt part,
            // and the handler below would not match.
            throw;
        }
    } catch (const PdfSmallBfrExcpt& e) {
        EXPECT_EQ(e.GetRequiredSize(), 20);
        EXPECT_EQ(e.GetLocation(), PdfLocation::Page(4));
    }
}

// Nothing in the test adds a location, so the object must have put its own number and generation
// into the error on the way out.
TEST(Location, ObjectParsedOnFirstUseNamesItselfInItsError)
{
    const std::string text = "5 2 obj ) endobj";
    auto indirect = CPdfIndirect::ParseFromBuf(5, 2, text.data(), static_cast<int>(text.size()));
    try {
        indirect->GetObject();
        FAIL() << "no error";
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetMessage(), "Unexpected delimiter");
        EXPECT_EQ(e.GetLocation(), PdfLocation::Object(5, 2));
    }
    EXPECT_TRUE(indirect->HasRawBody());
}

// A warning is a duplicate only if both text and location match, so the four calls leave three
// entries.
TEST(Location, WarningListKeepsEachDamageOnceAndIsBounded)
{
    CPdfWarningList list;
    list.Warn({"Object could not be read and was skipped", PdfLocation::Object(6, 0)});
    list.Warn({"Object could not be read and was skipped", PdfLocation::Object(6, 0)});
    list.Warn({"Object could not be read and was skipped", PdfLocation::Object(7, 0)});
    list.Warn({"No place", {}});
    ASSERT_EQ(list.Get().size(), 3u);
    EXPECT_EQ(list.Get()[1].Describe(), "Object could not be read and was skipped (object 7 0)");
    EXPECT_EQ(list.Get()[2].Describe(), "No place");

    // The offsets differ, so none of these is dropped as a duplicate. The test reaches the limit
    // only while kMaxWarnings is below 1003, the three entries above plus these thousand.
    for (int i = 0; i < 1000; ++i)
        list.Warn({"Stray token in a dictionary skipped", PdfLocation::Offset(i)});
    // The one entry beyond the limit is the closing notice, which is added once however many
    // warnings follow.
    EXPECT_EQ(list.Get().size(), CPdfWarningList::kMaxWarnings + 1);
    EXPECT_EQ(list.Get().back().text, "Further warnings were not recorded");
    list.Clear();
    EXPECT_TRUE(list.Get().empty());
}

} // namespace
