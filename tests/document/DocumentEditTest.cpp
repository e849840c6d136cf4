// Editing a loaded document: new objects and a page's own resources,
// checked in the saved file with qpdf.

#include "DocumentFixtures.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/objects/PdfName.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two pages inheriting their resources from the page tree's root.
std::string TwoPagesInheriting(const ScopedTempDir& dir)
{
    const std::string path = dir.File("in.pdf");
    // The six bodies become objects 1 to 6. Page 3 has no /Resources and depends on those of Pages
    // 2, while page 4 points to its own in object 6; both lead to the same font, object 5.
    WriteFileBytes(
        path,
        MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 5 0 R >> >> >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 6 0 R >>",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "<< /Font << /F1 5 0 R >> >>"}));
    return path;
}

} // namespace

TEST(DocumentEdit, NewObjectsTakeTheNextNumbersAndAreSaved)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(TwoPagesInheriting(dir));
    const CPdfIndirectRef first = document.AddNewObject(std::make_unique<CPdfName>("First"));
    const CPdfIndirectRef second = document.AddNewObject(std::make_unique<CPdfNumeric>(42));
    // The loaded file ends at object 6, so the first new object gets 7 and the next one 8.
    EXPECT_EQ(first.GetNumber(), 7);
    EXPECT_EQ(second.GetNumber(), 8);
    EXPECT_EQ(second.GetGeneration(), 0);
    const std::string output = dir.File("out.pdf");
    document.Save(output);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    // The number handed out by AddNewObject is also the number in the saved file, so references
    // made with it before the save stay right.
    EXPECT_NE(QpdfShowObject(output, 7, false).output.find("/First"), std::string::npos);
}

TEST(DocumentEdit, APageTakesItsOwnCopyOfInheritedResourcesOnly)
{
    ScopedTempDir dir;
    CPdfDocument document;
    document.Load(TwoPagesInheriting(dir));
    CPdfDictionary& inheriting = *document.GetPage(1);
    CPdfDictionary& owning = *document.GetPage(2);
    // Inherited resources do not count as the page's own: page 3 gives null although Pages 2 has
    // some for it.
    EXPECT_EQ(document.GetOwnResources(inheriting), nullptr);
    ASSERT_NE(document.GetOwnResources(owning), nullptr);

    // The page that has its own (an indirect object) keeps them.
    EXPECT_EQ(&document.MakeOwnResources(owning), document.GetOwnResources(owning));

    // The inheriting page gets a copy: changing it leaves the tree's alone.
    CPdfDictionary& own = document.MakeOwnResources(inheriting);
    EXPECT_EQ(&own, document.GetOwnResources(inheriting));
    CPdfDictionary* fonts = document.LookupDictionary(own, "Font");
    ASSERT_NE(fonts, nullptr);
    // The tree's /Font is a direct dictionary inside /Resources, so a copy of the outer level
    // alone would share it, and F9 would turn up in the tree as well.
    fonts->Set("F9", CPdfIndirectRef(5, 0));
    const auto* pages = dynamic_cast<CPdfDictionary*>(document.GetObjectValue(2, 0));
    ASSERT_NE(pages, nullptr);
    const CPdfDictionary* treeFonts = document.LookupDictionary(*document.GetResources(*pages), "Font");
    ASSERT_NE(treeFonts, nullptr);
    EXPECT_EQ(treeFonts->Lookup("F9"), nullptr);
    EXPECT_NE(treeFonts->Lookup("F1"), nullptr);

    const std::string output = dir.File("out.pdf");
    document.Save(output);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    // Object 3 is the page itself. Finding /F9 in its text shows that the copy is written inside
    // the page dictionary, not behind a reference.
    EXPECT_NE(QpdfShowObject(output, 3, false).output.find("/F9 5 0 R"), std::string::npos);
}
