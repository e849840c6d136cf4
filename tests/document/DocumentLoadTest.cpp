// Loading whole documents: page tree, lookups, object streams, passwords,
// progress and cancellation.

#include "DocumentFixtures.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/objects/PdfName.h"
#include "support/ObjectFixtures.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

namespace {

const char* const kNotLoaded =
    "Document was not properly loaded. There was an error while loading or load operation was canceled.";

// Returns the path so that the call can stand directly inside Load. The default trailer has no
// /ID.
std::string WritePdf(const ScopedTempDir& dir, const std::string& name,
                     const std::vector<std::string>& bodies, const std::string& trailer = "/Root 1 0 R")
{
    const std::string path = dir.File(name);
    WriteFileBytes(path, MakePdf(bodies, trailer));
    return path;
}

} // namespace

TEST(DocumentLoad, BuildsPagesWithInheritedRotationAndGeneratesMissingId)
{
    ScopedTempDir dir;
    // Pages 2 (/Rotate 90) holds page 3 (inherits) and Pages 6, which holds
    // page 7 (its own /Rotate 180). /Count says 5: it is believed.
    std::vector<std::string> bodies = OnePageBodies("one", "", {}, "/Rotate 90");
    // The /Count of 5 stands against two real pages, objects 3 and 7, so the test can tell the
    // written number from what a walk through the kids finds.
    bodies[1] = "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 5 /Rotate 90 >>";
    bodies.push_back("<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count 1 >>");
    bodies.push_back("<< /Type /Page /Parent 6 0 R /Rotate 180 /Contents 4 0 R >>");
    CPdfDocument document;
    document.Load(WritePdf(dir, "tree.pdf", bodies));
    ASSERT_TRUE(document.IsLoaded());

    EXPECT_EQ(document.GetPageCount(), 5);
    int rotation = -1;
    // GetPage returns the same object that GetObjectValue finds, not a copy, so the pointers can
    // be compared. Object 3 has no /Rotate and takes the 90 from Pages 2; the 180 in object 7 wins
    // over the inherited value.
    EXPECT_EQ(document.GetPage(1, &rotation), document.GetObjectValue(3, 0));
    EXPECT_EQ(rotation, 90);
    EXPECT_EQ(document.GetPage(2, &rotation), document.GetObjectValue(7, 0));
    EXPECT_EQ(rotation, 180);
    // The count promises a third page, but the kids run out after two, and the caller gets null
    // instead of an exception. A page number below the count therefore still needs a null check.
    // Numbers start at 1, so 0 gives null too.
    EXPECT_EQ(document.GetPage(3), nullptr);
    EXPECT_EQ(document.GetPage(0), nullptr);

    // Inherited resources come from the parent chain.
    CPdfDictionary* page7 = document.GetPage(2);
    // Neither object 7 nor its parents 6 and 2 has /Resources, so the search up the chain ends
    // with null. The first page has its own.
    EXPECT_EQ(document.GetResources(*page7), nullptr);
    EXPECT_NE(document.GetResources(*document.GetPage(1)), nullptr);

    // The trailer had no /ID, so this one was made by the load: two equal strings of 16 bytes, as
    // in a file that has not been updated since it was first written.
    const CPdfArray& id = document.GetFileId();
    ASSERT_EQ(id.GetCount(), 2);
    const auto* first = dynamic_cast<const CPdfString*>(id.GetAt(0));
    const auto* second = dynamic_cast<const CPdfString*>(id.GetAt(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetLength(), 16);
    EXPECT_EQ(std::string(first->GetData(), 16), std::string(second->GetData(), 16));
}

TEST(DocumentLoad, BrokenPageTreesAndLoopsEndInCleanErrors)
{
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        const char* context;
        const char* message;
    };
    const std::string page = "<< /Type /Page /Parent 2 0 R >>";
    // A body's position gives its object number. In the first case object 3 exists but is the
    // number 42. In the ancestor case the kids lead from 2 to 3 to 4 and back to 2, which would go
    // on for ever if the load did not notice a node it is already inside.
    const std::vector<Case> cases = {
        {"kid not a dictionary",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "42"},
         "Page tree processing",
         "Bad kid encountered"},
        {"kid not a reference",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3] /Count 1 >>", page},
         "Page tree processing",
         "Bad kid reference encountered"},
        {"kids name the node itself",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"},
         "Page tree processing",
         "Page tree loop encountered"},
        {"kids name an ancestor",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"},
         "Page tree processing",
         "Page tree loop encountered"},
        {"no kids",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 >>"},
         "Page tree processing",
         "Invalid kids record"},
        {"type not a name",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type (Pages) /Kids [] /Count 0 >>"},
         "Page tree processing",
         "Type value is not a name"},
        {"pages not a reference",
         {"<< /Type /Catalog /Pages << /Type /Pages /Kids [] >> >>"},
         "Page tree processing",
         "Catalog object error"},
    };
    ScopedTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WritePdf(dir, "broken.pdf", c.bodies);
        // Each case gets a new document, so a failed load leaves nothing behind for the next one.
        CPdfDocument document;
        EXPECT_TRUE(ThrowsPdfExcpt([&] { document.Load(path); }, c.context, c.message));
        // The exception alone is not enough: the document must also report that it is not loaded,
        // or a caller that catches the error could go on with half a tree.
        EXPECT_FALSE(document.IsLoaded());
    }
}

TEST(DocumentLoad, UnknownNodeTypeFailsWhenPagesAreWalked)
{
    ScopedTempDir dir;
    std::vector<std::string> bodies = OnePageBodies("x");
    bodies[1] = "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>";
    // This kid is a proper dictionary behind a proper reference, so it gets past the building of
    // the tree. That is why the error below comes from "Page search" and not from "Page tree
    // processing" as in the cases above.
    bodies.push_back("<< /Type /Pagina /Parent 2 0 R >>");
    const std::string path = WritePdf(dir, "odd.pdf", bodies);
    CPdfDocument document;
    // The link targets are decoded page by page at load, which walks to it.
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.Load(path); }, "Page search",
                               "Invalid /Type entry in page tree object"));
}

TEST(DocumentLoad, LookupsFollowReferenceChainsAndStopAtLoops)
{
    ScopedTempDir dir;
    // These become objects 6 to 10. The zeros only keep the numbers 7 to 10 in use until SetObject
    // puts references in their place.
    const std::vector<std::string> more = {"<< /Key 1 >>", "0", "0", "0", "0"};
    const std::string pageExtra = "/Chain 7 0 R /Self 8 0 R /Pair 9 0 R /Direct [1 2]";
    CPdfDocument document;
    document.Load(WritePdf(dir, "lookups.pdf", OnePageBodies("x", pageExtra, more)));
    ASSERT_TRUE(document.IsLoaded());
    // Bodies that are bare references come only from editing: 7 -> 6, 8
    // names itself, 9 and 10 name each other.
    document.FindObject(7)->SetObject(std::make_unique<CPdfIndirectRef>(6, 0));
    document.FindObject(8)->SetObject(std::make_unique<CPdfIndirectRef>(8, 0));
    document.FindObject(9)->SetObject(std::make_unique<CPdfIndirectRef>(10, 0));
    document.FindObject(10)->SetObject(std::make_unique<CPdfIndirectRef>(9, 0));
    CPdfDictionary& page = *document.GetPage(1);

    // /Chain leads to 7, then to 6, and the lookup returns the dictionary found there. Asked for
    // as an array, the same entry gives null, since the value at the end has another type.
    EXPECT_EQ(document.LookupDictionary(page, "Chain"), document.GetObjectValue(6, 0));
    EXPECT_EQ(document.LookupArray(page, "Chain"), nullptr);
    // A loop of one step (8 to 8) and a loop of two (9 to 10 to 9) must both end in null. A lookup
    // that merely compared an object with its own target would stop at the first and hang on the
    // second.
    EXPECT_EQ(document.LookupDictionary(page, "Self"), nullptr);
    EXPECT_EQ(document.LookupDictionary(page, "Pair"), nullptr);
    EXPECT_NE(document.LookupArray(page, "Direct"), nullptr);
    // A missing key gives null as well, so a caller can't tell it from a loop or a value of the
    // wrong type.
    EXPECT_EQ(document.LookupNumeric(page, "Missing"), nullptr);
    EXPECT_NE(document.LookupStream(page, "Contents"), nullptr);
    EXPECT_EQ(document.FindObject(4)->GetNumber(), 4);
    // The generation has to match as well as the number; object 4 was loaded with generation 0.
    EXPECT_EQ(document.GetObjectValue(4, 1), nullptr);
    // Five bodies come from OnePageBodies and five from the list above.
    EXPECT_EQ(document.GetMaxObjectNumber(), 10);

    // A catalog reached only through a loop is a catalog error.
    document.FindObject(1)->SetObject(std::make_unique<CPdfIndirectRef>(1, 0));
    // The load had succeeded, so the error arises in this call: GetPageCount resolves the catalog
    // reference again and names itself as the context.
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.GetPageCount(); }, "CPdfDocument::GetPageCount()",
                               "Catalog object error"));
}

TEST(DocumentLoad, ObjectStreamsAreUnpackedAndFileStructureDropped)
{
    ScopedTempDir dir;
    const std::string plain = WriteSamplePdf(dir.File("sample.pdf"));
    const std::string packed = dir.File("packed.pdf");
    // Packing and linearizing in one run gives an input with object streams, a cross-reference
    // stream and a linearization dictionary, the three things looked for at the end of the test.
    ASSERT_EQ(RunCommand("qpdf --object-streams=generate --linearize " + ShellQuote(plain) + " " +
                         ShellQuote(packed))
                  .exitCode,
              0);
    CPdfDocument document;
    document.Load(packed);
    ASSERT_TRUE(document.IsLoaded());
    EXPECT_EQ(document.GetPageCount(), 1);
    bool anyFromObjectStream = false;
    for (const XrefEntry& entry : QpdfXref(packed)) {
        // Kind 2 marks an object held in an object stream. Once unpacked it must be found under
        // its own number, with generation 0, the only generation such objects can have.
        if (entry.kind != 2)
            continue;
        anyFromObjectStream = true;
        const CPdfIndirect* object = document.FindObject(entry.number);
        ASSERT_NE(object, nullptr) << entry.number;
        EXPECT_EQ(object->GetGeneration(), 0);
    }
    // Without this check the loop above could pass with nothing to look at.
    EXPECT_TRUE(anyFromObjectStream);
    for (int i = 0; i < document.GetObjectCount(); ++i) {
        IPdfObject* value = document.GetObjectAt(i)->GetObject();
        const CPdfDictionary* dictionary = nullptr;
        // A stream keeps its dictionary inside, so both shapes have to be searched. Other values,
        // such as numbers and arrays, have no dictionary and are passed over.
        if (auto* stream = dynamic_cast<CPdfStream*>(value))
            dictionary = &stream->GetDictionary();
        else
            dictionary = dynamic_cast<CPdfDictionary*>(value);
        if (!dictionary)
            continue;
        // Objects of these three kinds describe the layout of the file that was read. If they
        // stayed in the document, a save would copy them into a file with different offsets.
        EXPECT_EQ(dictionary->Lookup("Linearized"), nullptr);
        if (const auto* type = dynamic_cast<const CPdfName*>(dictionary->Lookup("Type"))) {
            EXPECT_NE(type->GetName(), "ObjStm");
            EXPECT_NE(type->GetName(), "XRef");
        }
    }
}

TEST(DocumentLoad, ProgressIsReportedAndCancellationLeavesTheDocumentNotLoaded)
{
    ScopedTempDir dir;
    const std::string path = WriteSamplePdf(dir.File("sample.pdf"));
    {
        // The callback is declared before the document, so it outlives the document that was given
        // its address.
        RecordingCallback callback;
        CPdfDocument document(&callback);
        document.Load(path);
        ASSERT_TRUE(document.IsLoaded());
        ASSERT_FALSE(callback.steps.empty());
        // No password step comes first for this plain file: reports start at 40 with the object
        // streams and end at 100 with the page tree.
        EXPECT_EQ(callback.steps.front(), (std::pair<std::string, int>("Expanding object streams", 40)));
        EXPECT_EQ(callback.steps.back(), (std::pair<std::string, int>("Building page tree", 100)));
    }
    for (const char* step : {"Expanding object streams", "Building page tree"}) {
        SCOPED_TRACE(step);
        RecordingCallback callback;
        // Returning true at the chosen step makes OnProgress return false, which asks the document
        // to stop. The steps tried are the first and the last ones reported above.
        callback.cancelAt = [step](const std::string& text, int) { return text == step; };
        CPdfDocument document(&callback);
        // Cancelling is not treated as an error: Load returns normally and the caller has to ask
        // IsLoaded. What was read so far is dropped, and a later call such as IntegrityCheck
        // throws.
        document.Load(path);
        EXPECT_FALSE(document.IsLoaded());
        EXPECT_EQ(document.GetObjectCount(), 0);
        EXPECT_TRUE(
            ThrowsPdfExcpt([&] { document.IntegrityCheck(); }, "CPdfDocument::IntegrityCheck()", kNotLoaded));
    }
}

TEST(DocumentLoad, OwnerPasswordIsAskedUntilGivenOrRefused)
{
    ScopedTempDir dir;
    const std::string plain = WriteSamplePdf(dir.File("sample.pdf"));
    const std::string locked = dir.File("locked.pdf");
    EncryptionOptions options;
    options.ownerPassword = "owner secret";
    ASSERT_TRUE(MakeEncryptedCopy(plain, locked, options));

    // With no callback there is nobody to ask, so Load throws. A callback that gives up makes Load
    // return with the document not loaded instead.
    CPdfDocument orphan;
    EXPECT_TRUE(ThrowsPdfExcpt([&] { orphan.Load(locked); }, "CPdfDocument::Load()",
                               "Document is encrypted but encryption callback is zero"));

    RecordingCallback refusing;
    refusing.passwords = {"wrong"};
    CPdfDocument refused(&refusing);
    refused.Load(locked);
    EXPECT_FALSE(refused.IsLoaded());
    // The first request hands out "wrong", the load asks again, and the callback then has nothing
    // left and refuses, which makes two.
    EXPECT_EQ(refusing.passwordRequests, 2);

    RecordingCallback typing;
    typing.passwords = {"wrong", "owner secret"};
    CPdfDocument opened(&typing);
    opened.Load(locked);
    ASSERT_TRUE(opened.IsLoaded());
    EXPECT_EQ(typing.passwordRequests, 2);
    EXPECT_TRUE(opened.WasEncrypted());
    // The load decrypts the objects, so the document in memory is plain from here on. WasEncrypted
    // still tells how the file came in.
    EXPECT_FALSE(opened.IsEncrypted());
    EXPECT_TRUE(opened.HasOwnerAccess());
    EXPECT_EQ(opened.GetKeyBits(), 128);
}

TEST(DocumentLoad, ObjectMentioningObjStmIsKept)
{
    ScopedTempDir dir;
    // The page's text puts the bytes ObjStm inside an ordinary content stream. Telling object
    // streams by a search for that word, and not by their /Type, would drop this stream and leave
    // the page empty.
    const std::string input = WritePdf(dir, "objstm.pdf", OnePageBodies("About ObjStm streams"));
    CPdfDocument document;
    document.Load(input);
    ASSERT_TRUE(document.IsLoaded());
    EXPECT_NE(document.LookupStream(*document.GetPage(1), "Contents"), nullptr);
}

TEST(DocumentLoad, TableWhoseEntriesShareOneOffsetIsRefusedInBoundedMemory)
{
    // Every entry points at object 1, so each would take the rest of the
    // file (a 300 KB stream) as its text: 4000 copies would be 1.2 GB.
    ScopedTempDir dir;
    const std::string filler(300000, 'x');
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [] /Count 0 >>",
                                       "<< /Length 300000 >>\nstream\n" + filler + "\nendstream"};
    std::string pdf = MakePdf(bodies);
    // The first match is the table itself: the filler is nothing but x followed by a line end, and
    // the startxref keyword comes later.
    const size_t xref = pdf.find("xref\n");
    const size_t firstOffset = pdf.find("1 0 obj");
    std::string table = "xref\n0 4001\n0000000000 65535 f \n";
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", firstOffset);
    for (int i = 0; i < 4000; ++i)
        table += line;
    // The bytes before the table are unchanged, so the offset of object 1 and the position given
    // to startxref both still hold. /Size 4001 covers the numbers 0 to 4000.
    pdf = pdf.substr(0, xref) + table + "trailer\n<< /Size 4001 /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
    const std::string path = dir.File("shared-offsets.pdf");
    WriteFileBytes(path, pdf);
    CPdfDocument document;
    EXPECT_TRUE(ThrowsPdfExcpt([&] { document.Load(path); }, "CPdfDocument::Load()", "PDF file was damaged"));
}

// /Length by reference: the loader reads the value through the file's
// reader, so data ending in a CR before the LF that precedes "endstream"
// keeps its CR.
TEST(DocumentLoad, StreamLengthByReferenceKeepsTheLastByte)
{
    ScopedTempDir dir;
    // This is 34 bytes with the CR, and object 6 holds that number. With the LF added below, CR LF
    // stands before endstream; a loader that went by the keyword could take both as the line
    // ending and return 33 bytes.
    const std::string content = "BT /F1 12 Tf 72 700 Td (CR) Tj ET\r";
    std::vector<std::string> bodies = OnePageBodies("unused", "", {std::to_string(content.size())});
    bodies[3] = "<< /Length 6 0 R >>\nstream\n" + content + "\nendstream";
    CPdfDocument document;
    document.Load(WritePdf(dir, "length.pdf", bodies));
    ASSERT_TRUE(document.IsLoaded());
    EXPECT_EQ(document.ReadPageContent(*document.GetPage(1)), content);
}

// cairo (Firefox and GTK printing, Inkscape) writes "% 1" style comments
// inside page dictionaries; qpdf's QDF form writes them between objects and
// members of object streams. Such files load, and their copies read as the
// originals do.
TEST(DocumentLoad, FilesWithCommentsInsideObjectsLoadAndSaveSound)
{
    ScopedTempDir dir;
    const std::string book = std::string(TAGSMITH_SOURCE_DIR) + "/examples/ebook.pdf";
    const std::string cairo = dir.File("cairo.pdf");
    const std::string qdf = dir.File("qdf.pdf");
    ASSERT_EQ(RunCommand("pdftocairo -pdf " + ShellQuote(book) + " " + ShellQuote(cairo)).exitCode, 0);
    // Shows that pdftocairo did write such a comment; otherwise the test could pass without
    // meeting the case.
    ASSERT_NE(ReadFileBytes(cairo).find("/Type /Page % 1"), std::string::npos);
    ASSERT_EQ(RunCommand("qpdf --qdf --object-streams=generate " + ShellQuote(book) + " " + ShellQuote(qdf))
                  .exitCode,
              0);
    for (const std::string& input : {cairo, qdf}) {
        SCOPED_TRACE(input);
        CPdfDocument document;
        document.Load(input);
        ASSERT_TRUE(document.IsLoaded());
        const std::string output = input + ".out.pdf";
        // Compressing changes how the objects are written, so the copy is more than a repeat of
        // the input's bytes, and the text comparison below covers the rewritten form.
        document.CompressStreams();
        document.Save(output);
        const CommandResult check = RunCommand("qpdf --check " + ShellQuote(output) + " 2>&1");
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const CommandResult before = RunCommand("pdftotext -q " + ShellQuote(input) + " -");
        const CommandResult after = RunCommand("pdftotext -q " + ShellQuote(output) + " -");
        // Two failed pdftotext runs would both give empty output and compare equal, so the input
        // must first yield a fair amount of text.
        EXPECT_GT(before.output.size(), 100u);
        EXPECT_EQ(after.output, before.output);
    }
}
