// Saving: the written table and cross-reference stream, object-stream
// packing, the Info changes, streams with their true lengths, and a save
// that never harms its target, not even when it is killed.

#include "DocumentFixtures.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/ReplacingFile.h"
#include "pdf/file/PdfXrefTable.h"
#include "pdf/objects/PdfDictionaryEntry.h"
#include "support/ObjectFixtures.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Returns the data as a zlib stream, which is what /FlateDecode expects, at the fastest level. The
// result holds the compressed bytes alone, so its size() can go straight into a /Length entry or
// be compared with one.
std::string Deflated(const std::string& data)
{
    // Both input and output of compress2: the room in the buffer going in, the bytes really
    // written coming out. compressBound gives the worst case, so the buffer is large enough even
    // for noise that does not shrink.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 1);
    // Cuts off the unused tail. Without this the zero bytes left over from the worst-case size
    // would count as stream data.
    out.resize(size);
    return out;
}

// Builds a file from the bodies, writes it as input.pdf in `dir` and loads it, returning the path.
// A second call with the same directory overwrites the first input. The default trailer has an /ID
// but no /Info, which the tests on a new Info object and a kept ID rely on. A file that does not
// load is recorded as a failure, but the calling test goes on.
std::string
Load(CPdfDocument& document, const ScopedTempDir& dir, const std::vector<std::string>& bodies,
     const std::string& trailer =
         "/Root 1 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]")
{
    const std::string path = dir.File("input.pdf");
    WriteFileBytes(path, MakePdf(bodies, trailer));
    document.Load(path);
    EXPECT_TRUE(document.IsLoaded());
    return path;
}

// Stricter than the corpus run, which also accepts exit code 3: qpdf uses that code for warnings,
// so here a mere warning fails too. The result is returned as well as recorded, so that a caller
// can stop with ASSERT_TRUE when its later steps need a readable file.
bool QpdfChecksClean(const std::string& file)
{
    const CommandResult check = RunCommand("qpdf --check " + ShellQuote(file) + " 2>&1");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    return check.exitCode == 0;
}

// Names of everything in the directory, names with a leading dot included, so a forgotten
// temporary file shows up.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The iterator gives no fixed order; sorting lets the tests compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Saving without CompressStreams() gives the classic table, whose bytes are checked directly. The
// highest object is 7, so both the subsection count and /Size are 8, object 0 included.
TEST(DocumentSave, TableFormListsFreeNumbersAndEndsWithEof)
{
    ScopedTempDir dir;
    CPdfDocument document;
    // Objects 1, 2, 3, 4, 5 and 7; 6 is free.
    std::vector<std::string> bodies = OnePageBodies("table", "", {"", "(seven)"});
    Load(document, dir, bodies);
    const std::string output = dir.File("out.pdf");
    document.Save(output);

    const std::string bytes = ReadFileBytes(output);
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(bytes.rfind("%PDF-1.5\r\n", 0), 0u);
    // One subsection covers 0 to 7 without a gap. Object 0 heads the free list with generation
    // 65535, and every entry takes 20 bytes: 10 digits, a space, 5 digits, a space, the letter and
    // CR LF.
    EXPECT_NE(bytes.find("xref\r\n0 8\r\n0000000000 65535 f\r\n"), std::string::npos);
    // Object 0 has generation 65535, so this text cannot come from its entry.
    EXPECT_NE(bytes.find("0000000000 00000 f\r\n"), std::string::npos); // object 6
    EXPECT_EQ(bytes.find("/Encrypt"), std::string::npos);
    EXPECT_NE(bytes.find("/Size 8"), std::string::npos);
    // The last seven bytes are CR, LF and the five of the marker; a line end after the marker
    // would fail here.
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "\r\n%%EOF");
    EXPECT_TRUE(QpdfChecksClean(output));
    EXPECT_EQ(RunCommand("pdftotext " + ShellQuote(output) + " -").output.find("table"), 0u);
}

// CompressStreams() before Save() switches the output to object streams and a cross-reference
// stream. The bodies fill numbers 1 to 8, so the Info object that SetProducer() adds becomes 9.
TEST(DocumentSave, PackedSaveWritesObjectStreamAndCrossReferenceStream)
{
    ScopedTempDir dir;
    CPdfDocument document;
    // 6 and 7 are bare numbers next to each other in the object stream: a
    // reader must see 1 and 2, not 12.
    Load(document, dir, OnePageBodies("packed", "/One 6 0 R /Two 7 0 R", {"1", "2", "/Name"}));
    document.SetProducer("Tessaril Zereduvav");
    document.CompressStreams();
    const std::string output = dir.File("out.pdf");
    document.Save(output);

    const std::string bytes = ReadFileBytes(output);
    EXPECT_EQ(bytes.rfind("%PDF-1.4\r\n", 0), 0u);
    EXPECT_NE(bytes.find("/Type /XRef"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "%%EOF");
    ASSERT_TRUE(QpdfChecksClean(output));

    // Keyed by object number. Kind 1 is an object at its own place in the file, kind 2 one packed
    // in an object stream.
    std::map<int, XrefEntry> entries;
    for (const XrefEntry& entry : QpdfXref(output))
        entries[entry.number] = entry;
    EXPECT_EQ(entries[1].kind, 1); // the catalog stays an ordinary object
    EXPECT_EQ(entries[4].kind, 1); // a stream
    EXPECT_EQ(entries[9].kind, 1); // the new Info object
    EXPECT_EQ(entries[2].kind, 2);
    EXPECT_EQ(entries[6].kind, 2);
    EXPECT_EQ(entries[7].kind, 2);
    EXPECT_EQ(QpdfShowObject(output, 6, false).output, "1\n");
    EXPECT_EQ(QpdfShowObject(output, 7, false).output, "2\n");
    EXPECT_EQ(QpdfShowObject(output, 8, false).output, "/Name\n");
    EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(output)).output.find("Tessaril Zereduvav"),
              std::string::npos);
    // Never inflated, so never compressed: written as loaded.
    EXPECT_EQ(QpdfShowObject(output, 4, false).output.find("/Filter"), std::string::npos);
    EXPECT_EQ(RunCommand("pdftotext " + ShellQuote(output) + " -").output.find("packed"), 0u);
}

// The object stream and the cross-reference stream are compressed (the
// entries through the PNG predictors), strings keep the form they were read
// in, and the bytes of every string read back the same, by qpdf and by the
// loader.
TEST(DocumentSave, PackedObjectsAreCompressedAndKeepTheirStringsForms)
{
    // The strings become objects 6 to 12 in list order and the link annotation becomes 13, the
    // number that /Annots names. Inserting a string means changing that reference and the literal
    // 13 below.
    ScopedTempDir dir;
    CPdfDocument document;
    const std::vector<std::string> strings = {
        "(plain text)",
        R"((\(unbalanced \\ \) \(nested\) (kept)\051))",
        "(line\\r\\nends\nraw lf\\\nand\\ttab \\000\\377 \\53 high \xE9)",
        "<48 65 6C6c 6f>",
        "<4>",
        "()",
        "[(one) <74776F> (three\\))]",
    };
    std::vector<std::string> more = strings;
    more.push_back(
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://x.org/a b) >> >>");
    const std::string input = Load(document, dir, OnePageBodies("forms", "/Annots [13 0 R] /S 6 0 R", more));
    document.CompressStreams();
    const std::string output = dir.File("out.pdf");
    document.Save(output);
    ASSERT_TRUE(QpdfChecksClean(output));

    std::map<int, XrefEntry> entries;
    for (const XrefEntry& entry : QpdfXref(output))
        entries[entry.number] = entry;
    // Has to hold before the next step: for a packed object the offset field carries the number of
    // its object stream, for an ordinary one it is a byte position.
    ASSERT_EQ(entries[6].kind, 2);
    const int objectStream = static_cast<int>(entries[6].offset);
    const std::string objectStreamText = QpdfShowObject(output, objectStream, false).output;
    EXPECT_NE(objectStreamText.find("/Filter /FlateDecode"), std::string::npos) << objectStreamText;
    // With a cross-reference stream, the trailer is that stream's own dictionary, so its filter
    // and predictor are visible here.
    const std::string trailer = RunCommand("qpdf --show-object=trailer " + ShellQuote(output)).output;
    EXPECT_NE(trailer.find("/Filter /FlateDecode"), std::string::npos) << trailer;
    EXPECT_NE(trailer.find("/Predictor 12"), std::string::npos) << trailer;

    // Written in their own forms, a literal with the escapes it needs.
    const std::string members = QpdfShowObject(output, objectStream, true).output;
    using namespace std::string_literals;
    // In a literal string parentheses come out escaped even when balanced: (kept)\051 becomes
    // \(kept\)\). A raw line feed becomes \n, an escaped line end disappears, and octal \53
    // becomes a plain plus sign. Hex strings lose their spaces but keep the case of their digits,
    // and the odd <4> is not padded. The s suffix is needed because one text contains a zero byte,
    // at which a plain char pointer would end.
    for (const std::string& written : {"(plain text)"s, R"((\(unbalanced \\ \) \(nested\) \(kept\)\)))"s,
                                       "(line\\r\\nends\\nraw lfand\ttab \0\xFF + high \xE9)"s,
                                       "<48656C6c6f>"s, "<4>"s, "()"s, "[ (one) <74776F> (three\\))]"s}) {
        EXPECT_NE(members.find(written), std::string::npos) << written << "\n" << members;
    }
    // The same bytes as qpdf reads them from the input; the link target as
    // the loader decoded it.
    for (int number = 6; number < 6 + static_cast<int>(strings.size()); ++number)
        EXPECT_EQ(QpdfShowObject(output, number, false).output, QpdfShowObject(input, number, false).output)
            << number;
    EXPECT_NE(QpdfShowObject(output, 13, false).output.find("/URI (http://x.org/a b)"), std::string::npos);

    // Input and output are both loaded afresh and rendered. Differences in spelling, such as octal
    // against a plain character, vanish in the decoded string, so any difference left is a change
    // in the value.
    CPdfDocument reloaded;
    reloaded.Load(output);
    ASSERT_TRUE(reloaded.IsLoaded());
    CPdfDocument original;
    original.Load(input);
    for (int number = 6; number < 6 + static_cast<int>(strings.size()); ++number) {
        EXPECT_EQ(Rendered(*reloaded.FindObject(number)->GetObject()),
                  Rendered(*original.FindObject(number)->GetObject()))
            << number;
    }
    EXPECT_EQ(RunCommand("pdftotext " + ShellQuote(output) + " -").output.find("forms"), 0u);
}

TEST(DocumentSave, SetProducerCreatesInfoWithSecondTrailerAndKeepsId)
{
    ScopedTempDir dir;
    CPdfDocument document;
    Load(document, dir, OnePageBodies("info"));
    ASSERT_EQ(document.GetInfoRef(), nullptr);
    document.SetProducer("Tessaril Zereduvav");
    ASSERT_NE(document.GetInfoRef(), nullptr);
    // The file ends at object 5, so the new Info object takes the next number.
    EXPECT_EQ(document.GetInfoRef()->GetNumber(), 6);
    const std::string output = dir.File("out.pdf");
    document.Save(output);
    EXPECT_TRUE(QpdfChecksClean(output));
    const std::string trailer = RunCommand("qpdf --show-object=trailer " + ShellQuote(output)).output;
    EXPECT_NE(trailer.find("/Info 6 0 R"), std::string::npos) << trailer;
    EXPECT_NE(trailer.find("<00112233445566778899aabbccddeeff>"), std::string::npos) << trailer;
}

// A buffer too small for the result makes RenderDocument() throw with the size it needs; the
// caller then repeats the call on the same document. The first call must therefore leave the
// document fit to be rendered again. The final comparison also requires that two documents built
// alike give the same bytes.
TEST(DocumentSave, RenderDocumentNamesItsBufferSizeAndMatchesSave)
{
    ScopedTempDir dir;
    CPdfDocument rendered;
    CPdfDocument saved;
    Load(rendered, dir, OnePageBodies("same", "", {"[1 2 3]"}));
    // Overwrites input.pdf with identical bytes, so both documents start from the same file.
    Load(saved, dir, OnePageBodies("same", "", {"[1 2 3]"}));
    for (CPdfDocument* document : {&rendered, &saved}) {
        document->SetProducer("Tessaril Zereduvav");
        document->CompressStreams();
    }

    int size = 0;
    int required = 0;
    try {
        rendered.RenderDocument(nullptr, size);
        // Reached only if nothing was thrown; FAIL leaves the test, so `required` is not used
        // unset.
        FAIL() << "no PdfSmallBfrExcpt";
    } catch (const PdfSmallBfrExcpt& small) {
        required = small.GetRequiredSize();
        EXPECT_EQ(small.GetGivenSize(), 0);
    }
    ASSERT_GT(required, 0);
    std::string buffer(static_cast<size_t>(required), '\0');
    // Room in the buffer going in, bytes written coming out. The size asked for may exceed the
    // final one, hence the resize below before the comparison.
    size = required;
    rendered.RenderDocument(buffer.data(), size);
    buffer.resize(static_cast<size_t>(size));

    const std::string output = dir.File("out.pdf");
    saved.Save(output);
    EXPECT_EQ(buffer, ReadFileBytes(output));
}

// Three ways for a save to end early: an exception while rendering, a cancel from the callback,
// and a target that cannot be opened. In the first two the target must keep its bytes and the
// directory must hold no extra file.
TEST(DocumentSave, FailedOrCancelledSaveLeavesTheTargetUntouched)
{
    ScopedTempDir dir;
    const std::string target = dir.File("target.pdf");
    const std::string original = "the only copy of a product\n";

    {
        // A render that fails half way: an object that cannot be rendered.
        CPdfDocument document;
        Load(document, dir, OnePageBodies("x"));
        auto broken = std::make_unique<CPdfIndirect>(9, 0);
        // An entry without a value makes rendering throw. The object is added after loading, so
        // the load itself succeeds.
        broken->SetObject(std::make_unique<CPdfDictionaryEntry>("Key", static_cast<IPdfObject*>(nullptr)));
        document.AddObject(std::move(broken));
        WriteFileBytes(target, original);
        EXPECT_THROW(document.Save(target), PdfExcpt);
        EXPECT_EQ(ReadFileBytes(target), original);
        EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"input.pdf", "target.pdf"}));
    }
    {
        RecordingCallback callback;
        // Matches on the step name so that the progress reports of Load() pass, then cancels once
        // the save reports 50 percent or more.
        callback.cancelAt = [](const std::string& step, int percent) {
            return step == "Saving document" && percent >= 50;
        };
        CPdfDocument document(&callback);
        Load(document, dir, OnePageBodies("x"));
        // A cancelled save returns normally instead of throwing; the caller learns of it from
        // IsLoaded(), which is false afterwards.
        document.Save(target);
        EXPECT_FALSE(document.IsLoaded());
        EXPECT_EQ(ReadFileBytes(target), original);
        EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"input.pdf", "target.pdf"}));
    }
    {
        CPdfDocument document;
        Load(document, dir, OnePageBodies("x"));
        // The directory is never created, so no file can be opened in it.
        EXPECT_TRUE(ThrowsPdfExcpt([&] { document.Save(dir.File("missing/out.pdf")); },
                                   "CPdfDocument::Save()", "Failed to open file"));
    }
}

TEST(DocumentSave, SavingOverTheLoadedFileReplacesItWhole)
{
    ScopedTempDir dir;
    CPdfDocument document;
    const std::string input = Load(document, dir, OnePageBodies("in place"));
    // Set before the save and compared after it: the file that takes the old one's place must take
    // over its mode too, not the default of a newly created file.
    std::filesystem::permissions(input, std::filesystem::perms(0640));
    document.SetProducer("Tessaril Zereduvav");
    document.CompressStreams();
    document.Save(input);
    EXPECT_TRUE(QpdfChecksClean(input));
    EXPECT_EQ(std::filesystem::status(input).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(RunCommand("pdftotext " + ShellQuote(input) + " -").output.find("in place"), 0u);
}

// The documents have no callback, so these files must open without anyone being asked for a
// password. Each is saved without encryption and must give the text of the plain sample.
TEST(DocumentSave, EncryptedFilesWithEmptyOwnerPasswordSaveAsPlainFiles)
{
    ScopedTempDir dir;
    const std::string plain = WriteSamplePdf(dir.File("sample.pdf"));
    const std::string expectedText = RunCommand("pdftotext " + ShellQuote(plain) + " -").output;
    struct Case {
        const char* name;
        int keyBits;
        bool useAes;
    };
    for (const Case& c :
         {Case{"rc4-40", 40, false}, Case{"rc4-128", 128, false}, Case{"aes-128", 128, true}}) {
        SCOPED_TRACE(c.name);
        EncryptionOptions options;
        options.keyBits = c.keyBits;
        options.useAes = c.useAes;
        // Packs objects into streams before encrypting, so the loader has to decrypt an object
        // stream to reach its members.
        options.extraArguments = {"--object-streams=generate"};
        const std::string encrypted = dir.File(std::string(c.name) + ".pdf");
        ASSERT_TRUE(MakeEncryptedCopy(plain, encrypted, options));
        const std::string loadedId = RunCommand("qpdf --show-object=trailer " + ShellQuote(encrypted)).output;

        CPdfDocument document;
        document.Load(encrypted);
        ASSERT_TRUE(document.IsLoaded());
        EXPECT_TRUE(document.WasEncrypted());
        document.SetProducer("Tessaril Zereduvav");
        document.CompressStreams();
        const std::string output = dir.File(std::string(c.name) + "-out.pdf");
        document.Save(output);

        EXPECT_TRUE(QpdfChecksClean(output));
        EXPECT_NE(
            RunCommand("qpdf --show-encryption " + ShellQuote(output)).output.find("File is not encrypted"),
            std::string::npos);
        EXPECT_EQ(RunCommand("pdftotext " + ShellQuote(output) + " -").output, expectedText);
        // The ID the file was loaded with is kept.
        const std::string savedTrailer =
            RunCommand("qpdf --show-object=trailer " + ShellQuote(output)).output;
        // Takes the text from "/ID [" up to, but not including, the closing bracket, as qpdf
        // prints it for the encrypted input, and looks for the same text in the saved trailer.
        const size_t idStart = loadedId.find("/ID [");
        ASSERT_NE(idStart, std::string::npos);
        EXPECT_NE(savedTrailer.find(loadedId.substr(idStart, loadedId.find(']', idStart) - idStart)),
                  std::string::npos);
    }
}

// A subsection is given as first number, count and entries of offset, generation and letter. None
// of the two starts at 0, so the rendering puts the "0 1" section with the head of the free list
// in front.
TEST(DocumentSave, XrefTableRendersSubsections)
{
    CPdfXref xref;
    xref.AddSubsection({3, 2, {{15, 0, 'n'}, {0, 1, 'f'}}});
    xref.AddSubsection({9, 1, {{1234567, 65535, 'n'}}});
    const std::string text = Rendered(xref);
    EXPECT_EQ(text, "xref\r\n0 1\r\n0000000000 65535 f\r\n3 2\r\n0000000015 00000 n\r\n0000000000 00001 f\r\n"
                    "9 1\r\n0001234567 65535 n\r\n");
    // The announced maximum must cover the real text, including the section for object 0 that was
    // not added by hand.
    EXPECT_LE(static_cast<int>(text.size()), xref.GetMaxRenderingLen());
}

TEST(DocumentSave, StreamsAreWrittenWithTheirTrueLength)
{
    // A compressed page stream, which the save leaves compressed as it came,
    // under every kind of /Length a damaged file has.
    const std::string content = Deflated("BT /F1 12 Tf 72 700 Td (true length) Tj ET\n");
    struct Case {
        const char* what;
        std::string length;            // the stream's /Length entry
        std::vector<std::string> more; // objects 6 on
    };
    // Extra bodies start at object 6. In the first case 6 points to 7 and 7 back to 6; in the
    // third, 6 leads through 7 to the right number. The file ends at object 5 when there are no
    // extra bodies, so 9 0 R finds nothing.
    const Case cases[] = {
        {"a reference that loops", "6 0 R", {"7 0 R", "6 0 R"}},
        {"a reference to itself", "6 0 R", {"6 0 R"}},
        {"a chain of references to the right number", "6 0 R", {"7 0 R", std::to_string(content.size())}},
        {"a reference to a wrong number", "6 0 R", {"999"}},
        {"a reference to nothing", "9 0 R", {}},
        {"a wrong direct number", "10", {}},
        {"none at all", "", {}},
    };
    for (const Case& c : cases) {
        for (const bool packed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (packed ? ", packed" : ", as loaded"));
            ScopedTempDir dir;
            CPdfDocument document;
            std::vector<std::string> bodies = OnePageBodies("true length", "", c.more);
            const std::string lengthEntry = c.length.empty() ? "" : "/Length " + c.length + " ";
            // Index 3 is object 4, the page content. The line end before endstream belongs to the
            // syntax, not to the data, and must not be counted in the length.
            bodies[3] = "<< " + lengthEntry + "/Filter /FlateDecode >>\nstream\n" + content + "\nendstream";
            Load(document, dir, bodies);
            if (packed)
                document.CompressStreams();
            const std::string output = dir.File("out.pdf");
            document.Save(output);

            const CommandResult check = RunCommand("qpdf --check " + ShellQuote(output) + " 2>&1");
            EXPECT_EQ(check.exitCode, 0) << check.output;
            EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
            // Needs a direct number: a reference kept from the input would print as "/Length 6 0
            // R" and not match.
            EXPECT_NE(
                QpdfShowObject(output, 4, false).output.find("/Length " + std::to_string(content.size())),
                std::string::npos);
            EXPECT_EQ(RunCommand("pdftotext " + ShellQuote(output) + " -").output.find("true length"), 0u);
        }
    }
}

namespace {

// Takes the place of the call that opens an unnamed temporary file and fails as a file system
// without support for them does, with -1 and errno set. This drives CReplacingFile to its named
// files.
int RefuseUnnamedFiles(const char*)
{
    errno = EOPNOTSUPP;
    return -1;
}

// A book of some megabytes: a page, thousands of small objects and a few
// hundred compressed streams of noise, so that its save takes a while.
std::string LargeBook()
{
    // Fixed seeds make the book the same in every run. Random bytes hardly compress, so 300
    // streams of 24 KiB keep the file near 7 MB.
    std::vector<std::string> more;
    std::mt19937 random(42);
    for (int i = 0; i < 3000; ++i)
        more.push_back("<< /Index " + std::to_string(i) + " /Note (a small object that packs) >>");
    for (int i = 0; i < 300; ++i) {
        std::string noise(24 * 1024, '\0');
        for (char& byte : noise)
            byte = static_cast<char>(random());
        const std::string data = Deflated(noise);
        more.push_back("<< /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" +
                       data + "\nendstream");
    }
    return MakePdf(OnePageBodies("a large book", "", more),
                   "/Root 1 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
}

// Saves `book` over itself in a child process, which writes one byte to
// `started` just before the save begins.
pid_t SaveInChild(const std::string& book, bool named, int started)
{
    const pid_t child = ::fork();
    // The parent returns here, also with -1 when the fork failed. The child never returns: it ends
    // in _exit, which skips the exit handlers and output buffers copied from the test process.
    if (child != 0)
        return child;
    int status = 1;
    try {
        // Set after the fork, so it changes the child alone and the parent keeps its own opener.
        if (named)
            CReplacingFile::SetUnnamedOpener(&RefuseUnnamedFiles);
        CPdfDocument document;
        document.Load(book);
        document.SetProducer("Tessaril Zereduvav");
        document.CompressStreams();
        const char byte = 1;
        // Sent after loading, so the parent's clock and its kill delay cover the save and not the
        // load.
        if (::write(started, &byte, 1) == 1) {
            document.Save(book);
            status = 0;
        }
    } catch (...) {
    }
    ::_exit(status);
}

// Runs a save in a child and, unless `killAfter` is negative, kills it that
// long after the save began. Returns how long the save ran.
std::chrono::microseconds RunSave(const std::string& book, bool named, std::chrono::microseconds killAfter)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = SaveInChild(book, named, pipeEnds[1]);
    ::close(pipeEnds[1]);
    char byte = 0;
    // Waits for the child's byte. The parent's own write end must be closed by now; otherwise a
    // child that died before writing would leave this read waiting forever instead of returning 0.
    const bool started = ::read(pipeEnds[0], &byte, 1) == 1;
    const auto start = std::chrono::steady_clock::now();
    ::close(pipeEnds[0]);
    // A delay longer than the save is fine: the child has then ended but has not been waited for,
    // so its process number cannot belong to another process yet.
    if (started && killAfter.count() >= 0) {
        std::this_thread::sleep_for(killAfter);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(started);
    // Only a save left alone has to exit with 0; a killed one may have been hit before or after it
    // finished.
    if (killAfter.count() < 0) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

// A save killed at any moment leaves the book as it was or as the whole new
// copy, and the next save leaves no temporary file behind; with unnamed
// temporary files and with the named ones of file systems without them.
TEST(DocumentSave, KilledInPlaceSavesLeaveTheOriginalOrTheWholeCopy)
{
    // The whole test rests on saves being repeatable: the same book must give the same bytes each
    // time, or a complete copy could not be told from a damaged one.
    const std::string original = LargeBook();
    std::mt19937 random(7);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        ScopedTempDir dir;
        const std::string book = dir.File("book.pdf");
        // The longest of a few saves: their times vary with the disk.
        std::chrono::microseconds saveTime(0);
        for (int run = 0; run < 3; ++run) {
            // Each save replaces the book, so the original is put back before every run.
            WriteFileBytes(book, original);
            saveTime = std::max(saveTime, RunSave(book, named, std::chrono::microseconds(-1)));
        }
        const std::string copy = ReadFileBytes(book);
        // If the two were equal, the comparisons after a kill could not tell which state was
        // found.
        ASSERT_NE(copy, original);
        ASSERT_TRUE(QpdfChecksClean(book));

        int originals = 0;
        int copies = 0;
        // With a longest save of 40000 us the delays fall between 0 and 50000 us. The directory is
        // kept across the rounds, so files left by one killed save are still there for the next.
        for (int kill = 0; kill < 20; ++kill) {
            WriteFileBytes(book, original);
            // Spread over the save and a little past it.
            const auto killAfter = std::chrono::microseconds(
                std::uniform_int_distribution<long long>(0, saveTime.count() * 5 / 4)(random));
            RunSave(book, named, killAfter);
            const std::string after = ReadFileBytes(book);
            ASSERT_TRUE(after == original || after == copy)
                << "killed after " << killAfter.count() << " us: " << after.size() << " bytes";
            ++(after == original ? originals : copies);
            // A killed save may leave its named temporary file, recognised by its prefix; any
            // other name is a failure.
            for (const std::string& name : FilesIn(dir.Path()))
                EXPECT_TRUE(name == "book.pdf" || name.starts_with(".book.pdf.tagsmith-")) << name;
        }
        std::cout << "save " << saveTime.count() << " us; killed " << originals
                  << " times before the copy was in place, " << copies << " times after\n";

        WriteFileBytes(book, original);
        // An undisturbed save after the killed ones must both produce the full copy and remove
        // what they left, so that the book is alone in its directory.
        RunSave(book, named, std::chrono::microseconds(-1));
        EXPECT_EQ(ReadFileBytes(book), copy);
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"book.pdf"});
    }
}
