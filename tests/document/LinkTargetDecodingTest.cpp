// Link targets are percent-decoded once, at load, and saved decoded.

#include "DocumentFixtures.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/UrlDecoding.h"
#include "support/ObjectFixtures.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

// Whole strings are compared, lengths included, so "x%00y" must give a string of length one. An
// escape needs two characters after the percent sign: "x%4gy" uses up both 4 and g, while "x%4"
// has only one left, loses the percent sign and keeps the 4 as text.
TEST(UrlDecoding, DecodesLikeTheCLibrary)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b+c", "a b c"},
        {"x%", "x"},
        {"x%4", "x4"},
        {"x%41y", "xAy"},
        {"x%00y", "x"},
        {"x%zzy", "x"},      // no hex digits: 0, which ends the target
        {"x%4gy", "x\x04y"}, // reading stops at the first non-digit
        {"%-1", "\xff"},     // a sign is taken: the low byte of -1
        {"% 9", "\x09"},     // leading white space is skipped
        {std::string("ab\0cd", 5), "ab"},
        {"http://e.com/?q=%7B--Website--%7D", "http://e.com/?q={--Website--}"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(UrlDecode(input), expected) << input;
}

TEST(LinkTargets, LoadDecodesLinkTargetsAndSavesThemDecoded)
{
    ScopedTempDir dir;
    // These bodies become objects 6 to 9. Object 8 is a bare action that annotation 9 reaches by
    // reference, so it is missing from /Annots, where a link with no /A stands inline and must not
    // stop the load.
    const std::vector<std::string> more = {
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (a%20b+c%7B--x--%7D) >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /A << /S /URI /URI (keep%20me) >> >>",
        "<< /S /URI /URI (via%20reference) >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A 8 0 R >>",
    };
    const std::string input = dir.File("links.pdf");
    WriteFileBytes(input,
                   MakePdf(OnePageBodies("links", "/Annots [6 0 R 7 0 R 9 0 R << /Subtype /Link >>]", more)));

    CPdfDocument document;
    document.Load(input);
    ASSERT_TRUE(document.IsLoaded());
    // Works only for an object that is a dictionary with an /A holding a /URI string, since the
    // cast and the lookups go unchecked; 8 would not do.
    const auto uriOf = [&](int number) {
        auto* annotation = static_cast<CPdfDictionary*>(document.GetObjectValue(number, 0));
        CPdfString* uri = document.LookupString(*document.LookupDictionary(*annotation, "A"), "URI");
        return std::string(uri->GetData(), static_cast<size_t>(uri->GetLength()));
    };
    EXPECT_EQ(uriOf(6), "a b c{--x--}");
    EXPECT_EQ(uriOf(7), "keep%20me"); // not a link
    EXPECT_EQ(uriOf(9), "via reference");

    const std::string output = dir.File("saved.pdf");
    document.Save(output);
    // qpdf reads the saved file independently, and the parentheses in the search pin the whole
    // string.
    const CommandResult shown = QpdfShowObject(output, 6, false);
    EXPECT_NE(shown.output.find("(a b c{--x--})"), std::string::npos) << shown.output;
}

// The annotation has no /A either, so a missing subtype fails the load even where there is no
// target to decode.
TEST(LinkTargets, AnnotationWithoutSubtypeFailsTheLoad)
{
    ScopedTempDir dir;
    const std::string input = dir.File("nosubtype.pdf");
    WriteFileBytes(input,
                   MakePdf(OnePageBodies("x", "/Annots [6 0 R]", {"<< /Type /Annot /Rect [0 0 1 1] >>"})));
    CPdfDocument document;
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.Load(input); }, "CPdfDocument::DecodeUrlTargets()",
                               "Annotation subtype is missing"));
}
