// End to end on real files: every object of a corpus PDF is parsed and
// rendered by us, the renderings are assembled into a new file, and qpdf and
// pdftotext must find it sound and showing the same text as the original.
#include "pdf/objects/PdfObjects.h"
#include "support/ObjectFixtures.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Our objects in number order behind a fresh cross-reference table.
std::string AssembleFile(const std::vector<CutObject>& objects, CPdfDictionary& trailer)
{
    // The four bytes above 127 on the second line mark the file as binary for tools that would
    // otherwise take it for text.
    std::string file = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    // The numbers must run 1, 2, 3 without a gap, because the table written below is one section
    // starting at 0, in which an entry's position is its object number.
    int expectedNumber = 1;
    for (const CutObject& cut : objects) {
        EXPECT_EQ(cut.number, expectedNumber++) << "qpdf numbers its objects without gaps";
        auto indirect =
            CPdfIndirect::ParseFromBuf(cut.number, cut.generation, cut.text.data(), int(cut.text.size()));
        // Parsing here gives the test its meaning: an object whose body is still unparsed renders
        // that raw text unchanged, and the new file would be little more than a copy.
        EXPECT_NO_THROW(indirect->GetObject()) << cut.text.substr(0, 200);
        // Taken before the object is appended, so that the offset points at the first digit of its
        // number.
        offsets.push_back(file.size());
        const std::string rendered = indirect->RenderToString();
        EXPECT_LE(int(rendered.size()), indirect->GetMaxRenderingLen());
        file += rendered + "\r\n";
    }
    const size_t table = file.size();
    // One entry more than there are objects, since entry 0 heads the list of free objects, with
    // generation 65535.
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t i = 0; i < offsets.size(); ++i) {
        char line[32];
        // An entry has a fixed width of 20 bytes: 10 digits, space, 5 digits, space, n, space and
        // line feed.
        std::snprintf(line, sizeof line, "%010zu %05d n \n", offsets[i], objects[i].generation);
        file += line;
    }
    // Its value is an offset into the source file and would send readers to a table that is not
    // there in the new one.
    trailer.Remove("Prev");
    trailer.Set("Size", CPdfNumeric(int(objects.size() + 1)));
    file += "trailer\n" + trailer.RenderToString() + "\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return file;
}

std::string PdfText(const std::string& path)
{
    return RunCommand("pdftotext -q " + ShellQuote(path) + " -").output;
}

TEST(CorpusRoundTrip, ParsedAndRenderedObjectsMakeAnEquivalentFile)
{
    const char* const files[] = {
        "11-pages.pdf",
        "annotations-rotated-90.pdf",
        "appearances-a-more2.pdf",
        "examples-qtest-filter-tokens-in.pdf",
        "examples-qtest-bookmarks-5.pdf",
        "examples-qtest-set-form-values-form-in.pdf",
    };
    ScopedTempDir dir;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::string plain = dir.File(std::string("plain-") + name);
        std::vector<CutObject> objects;
        std::string trailerText;
        ASSERT_TRUE(CutObjectsWithQpdf(CorpusFile(name), plain, objects, trailerText));
        int consumed = 0;
        auto trailer = CPdfDictionary::ParseFromBuf(trailerText.data(), int(trailerText.size()), consumed);

        const std::string ours = dir.File(std::string("ours-") + name);
        WriteFileBytes(ours, AssembleFile(objects, *trailer));

        // Standard error is joined in so that qpdf's messages appear in the failure text.
        const CommandResult check = RunCommand("qpdf --check " + ShellQuote(ours) + " 2>&1");
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_EQ(PdfText(ours), PdfText(plain));
        // Guards the comparison above, which two empty outputs would pass as well.
        EXPECT_FALSE(PdfText(plain).empty()); // every file chosen shows text
        EXPECT_EQ(RunCommand("qpdf --show-npages " + ShellQuote(ours)).output,
                  RunCommand("qpdf --show-npages " + ShellQuote(plain)).output);
    }
}

} // namespace
