// Damaged files: errors name the object, page or file offset where loading
// went wrong, and damage the reader gets over is kept as warnings with their
// place.

#include "DocumentFixtures.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/content/PdfPageContents.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// Builds the expected location of an object of generation 0 together with the file offset it is
// looked for at.
PdfLocation ObjectAt(int number, long long offset)
{
    PdfLocation location = PdfLocation::Object(number, 0);
    location.offset = offset;
    return location;
}

// The xref table line of object `number` (classic table, one section from 0).
size_t XrefLine(const std::string& pdf, int number)
{
    // Every row of a classic table is exactly 20 bytes, line end included, so row 2 starts 40
    // bytes after the free row of object 0. That row must be in the file, because a failed find
    // would wrap around in the addition.
    return pdf.find("0000000000 65535 f \n") + 20 * static_cast<size_t>(number);
}

std::string WithStartXref(std::string pdf, size_t offset)
{
    // The last startxref is the one taken; 10 is the length of the keyword and its newline. The
    // number may change its length without harm, since no object or table lies behind it.
    const size_t at = pdf.rfind("startxref\n") + 10;
    return pdf.replace(at, pdf.find('\n', at) - at, std::to_string(offset));
}

// The PdfExcpt that action throws (a failed test when there is none).
PdfExcpt Caught(const std::function<void()>& action)
{
    try {
        action();
    } catch (const PdfExcpt& e) {
        return e;
    }
    // ADD_FAILURE does not leave the function, so a value still has to be returned. Exceptions of
    // other types pass through to the test.
    ADD_FAILURE() << "no PdfExcpt";
    return PdfExcpt("none", "none");
}

} // namespace

TEST(DamageLocation, LoadErrorsNameTheObjectOrOffset)
{
    struct Case {
        const char* name;
        std::string pdf;
        const char* message;
        PdfLocation location;
    };
    std::vector<std::string> bodies = OnePageBodies("x");
    // Body 0 becomes object 1, the catalog. No object can start with a closing parenthesis, and
    // the expected offset is that of the "1 0 obj" header, not of the delimiter.
    bodies[0] = ")) not a catalog";
    const std::string brokenCatalog = MakePdf(bodies);

    const std::string good = MakePdf(OnePageBodies("x"));
    const size_t firstEndobj = good.find("endobj");
    std::string badRow = good;
    // Ten digits, a space, five digits and a space put the in-use letter at column 17. Swapping
    // one character keeps all offsets, so the table's place can be looked up in the undamaged
    // text; the error names the table's start, not the row.
    badRow.replace(XrefLine(badRow, 2) + 17, 1, "x");

    const std::vector<Case> cases = {
        {"object body that cannot be parsed", brokenCatalog, "Unexpected delimiter",
         ObjectAt(1, static_cast<long long>(brokenCatalog.find("1 0 obj")))},
        {"startxref pointing at no table", WithStartXref(good, firstEndobj), "Couldn't parse an xref",
         PdfLocation::Offset(static_cast<long long>(firstEndobj))},
        {"bad row in the table", badRow, "Couldn't parse an xref table",
         PdfLocation::Offset(static_cast<long long>(good.rfind("xref\n0 ")))},
    };
    ScopedTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("damaged.pdf");
        WriteFileBytes(path, c.pdf);
        CPdfDocument document;
        const PdfExcpt error = Caught([&] { document.Load(path); });
        EXPECT_EQ(error.GetMessage(), c.message);
        EXPECT_EQ(error.GetLocation().Describe(), c.location.Describe());
    }
}

TEST(DamageLocation, PageContentErrorsNameThePage)
{
    std::vector<std::string> badResources = OnePageBodies("x");
    // The number 42 parses well, so only the use of the resources fails, and the error names the
    // page alone.
    badResources[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources 42 >>";
    std::vector<std::string> brokenContent = OnePageBodies("x");
    brokenContent[3] = ") broken";
    const std::string brokenContentPdf = MakePdf(brokenContent);

    struct Case {
        const char* name;
        std::string pdf;
        const char* message;
        std::string where;
    };
    const Case cases[] = {
        {"page whose resources are a number", MakePdf(badResources),
         "Resources object for a page object are missing", "page 1"},
        {"content object that cannot be parsed", brokenContentPdf, "Unexpected delimiter",
         "object 4 0, page 1, offset " + std::to_string(brokenContentPdf.find("4 0 obj"))},
    };
    ScopedTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("page.pdf");
        WriteFileBytes(path, c.pdf);
        CPdfDocument document;
        document.Load(path);
        // Loading has to succeed here: this damage is met only when the page's content is asked
        // for.
        ASSERT_TRUE(document.IsLoaded());
        const PdfExcpt error = Caught([&] { CPdfPageContents::Of(document).GetPageContentStream(1); });
        EXPECT_EQ(error.GetMessage(), c.message);
        EXPECT_EQ(error.GetLocation().Describe(), c.where);
    }
}

TEST(DamageLocation, DamageTheReaderGetsOverIsKeptAsWarningsUntilTheNextLoad)
{
    // A sixth object whose table row points past the end of the file, a
    // stray string in the trailer, and a /Prev that names the table itself.
    std::vector<std::string> bodies = OnePageBodies("x", "", {"<< /Unused true >>"});
    // The ten zeros hold room for an offset known only once the file is built; filling them in
    // place shifts nothing.
    std::string pdf = MakePdf(bodies, "/Root 1 0 R (junk) /Prev 0000000000");
    const size_t xref = pdf.rfind("xref\n0 ");
    char offset[16];
    // Padding to ten digits turns 612, say, into 0000000612, which fits the reserved width.
    std::snprintf(offset, sizeof offset, "%010zu", xref);
    pdf.replace(pdf.find("/Prev 0000000000") + 6, 10, offset);
    pdf.replace(XrefLine(pdf, 6), 10, "0000999999");

    ScopedTempDir dir;
    const std::string damaged = dir.File("damaged.pdf");
    WriteFileBytes(damaged, pdf);
    CPdfDocument document;
    document.Load(damaged);
    ASSERT_TRUE(document.IsLoaded());
    EXPECT_EQ(document.GetPageCount(), 1);

    // The vectors are compared whole, so the order of the warnings counts too. The last one
    // carries the offset the table claims, although the file ends before it.
    const std::vector<PdfWarning> expected = {
        {"Stray token in a dictionary skipped",
         PdfLocation::Offset(static_cast<long long>(pdf.find("(junk)")))},
        {"Cross-reference sections lead back to one already read; the loop was cut",
         PdfLocation::Offset(static_cast<long long>(xref))},
        {"Object could not be read and was skipped", ObjectAt(6, 999999)},
    };
    EXPECT_EQ(document.GetWarnings(), expected);

    // Close and Load start afresh; a sound file has none.
    document.Close();
    EXPECT_TRUE(document.GetWarnings().empty());
    document.Load(damaged);
    EXPECT_EQ(document.GetWarnings().size(), expected.size());
    const std::string sound = dir.File("sound.pdf");
    WriteFileBytes(sound, MakePdf(OnePageBodies("x")));
    // No Close comes before this Load, so Load itself must drop the warnings of the damaged file.
    document.Load(sound);
    EXPECT_TRUE(document.GetWarnings().empty());
}
