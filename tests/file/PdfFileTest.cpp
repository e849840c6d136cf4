/*
 * Opens PDF files written or rewritten by qpdf and compares what the reader finds with what qpdf
 * reports. The fixture writes one sample file, Rewrite or MakeEncryptedCopy derives variants from
 * it, and each opened variant goes through CheckAgainstQpdf for its entry table and CheckContent
 * for its known strings and page content. The corpus files hold other documents, so they get the
 * entry check alone. The last tests separate two kinds of failure: a wrong password makes Open
 * return false, a missing file makes it raise PdfExcpt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/base/PdfExcpt.h"
#include "pdf/file/PdfFile.h"
#include "pdf/file/PdfXRef.h"
#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfStream2.h"
#include "support/QpdfFixtures.h"

namespace {

const char* const kContent = "BT /F1 24 Tf 72 700 Td (Hello -8-Your Name-8- \\(escaped\\)) Tj ET\n"
                             "BT /F1 12 Tf 72 650 Td <48657820737472696e67> Tj ET\n";

// Rewinds the stream first, so the result doesn't depend on what was read before. Reading stops at
// 4 MiB (1 << 22), so a decoder that never reports the end fails the comparison instead of hanging
// the test.
std::string ReadStream(CPdfStream2* stream)
{
    std::string out;
    stream->Reset();
    for (int c = stream->GetChar(); c != kEndOfData && out.size() < (1u << 22); c = stream->GetChar())
        out += static_cast<char>(c);
    return out;
}

// Our entry table against qpdf's, and every object in use fetched.
void CheckAgainstQpdf(CPdfFile& file, const std::string& path, const std::string& password = "")
{
    CPdfXRef& xref = *file.GetXRef();
    const std::vector<XrefEntry> expected = QpdfXref(path, password);
    // With an empty list the loop would check nothing and pass. A failed ASSERT here leaves this
    // helper only; the calling test goes on.
    ASSERT_FALSE(expected.empty());
    for (const XrefEntry& e : expected) {
        ASSERT_LT(e.number, xref.GetSize());
        const XRefEntry& ours = xref.GetEntry(e.number);
        EXPECT_EQ(ours.kind, e.kind) << e.number;
        // The offset field has two meanings: for kind 1 it is a byte position in the file, for
        // kind 2 the number of the object stream that holds the object. The index inside that
        // stream isn't compared.
        if (e.kind == 1) {
            EXPECT_EQ(ours.offset, e.offset) << e.number;
            EXPECT_EQ(ours.generation, e.generation) << e.number;
        } else {
            EXPECT_EQ(ours.offset, e.offset) << e.number; // the object stream
        }
        // A cross-reference stream's entry for itself may point elsewhere
        // (hybrid-xref.pdf's does): it is read at the offset that names it.
        const std::vector<int>& streams = xref.GetXRefStreamNumbers();
        if (std::find(streams.begin(), streams.end(), e.number) != streams.end())
            continue;
        CPdfObject2 object;
        xref.Fetch(e.number, e.generation, object);
        // Fetch answers with a null object, not an exception, when an entry in the table doesn't
        // lead to the object asked for, so the result itself has to be checked.
        EXPECT_FALSE(object.IsNull() || object.IsError() || object.IsEndOfData()) << e.number;
        int length = 0;
        EXPECT_TRUE(file.GetRawObject(e.number, length)) << e.number;
    }
}

// The document's strings and page content, reached through the trailer.
void CheckContent(CPdfFile& file)
{
    // Walks Root, Pages, Kids, first page, Contents. Each step is an ASSERT because the next one
    // dereferences the dictionary or array just found. The lookups follow references, so they also
    // cover fetching and, in encrypted files, decryption.
    CPdfDictionary2* trailer = file.GetXRef()->GetTrailerDict();
    CPdfObject2 info, title, keywords, root, pages, kids, page, contents;
    ASSERT_TRUE(trailer->Lookup("Info", info).IsDict());
    EXPECT_EQ(info.GetDict()->Lookup("Title", title).GetStringBytes(),
              "Sample (with parentheses) and \\ backslash");
    ASSERT_TRUE(info.GetDict()->Lookup("Keywords", keywords).IsArray());
    CPdfObject2 three;
    EXPECT_EQ(keywords.GetArray()->Get(2, three).GetStringBytes(), "three");
    ASSERT_TRUE(trailer->Lookup("Root", root).IsDict());
    ASSERT_TRUE(root.GetDict()->Lookup("Pages", pages).IsDict());
    ASSERT_TRUE(pages.GetDict()->Lookup("Kids", kids).IsArray());
    ASSERT_TRUE(kids.GetArray()->Get(0, page).IsDict());
    ASSERT_TRUE(page.GetDict()->Lookup("Contents", contents).IsStream());
    EXPECT_EQ(ReadStream(contents.GetStream()), kContent);
}

class PdfFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_sample = WriteSamplePdf(m_dir.File("sample.pdf")); }

    // Runs qpdf on the sample and returns the path of the result. The options go to the shell
    // unquoted so that one string can carry several; the paths are quoted. Exit code 3 is qpdf's
    // "done, with warnings" and is accepted. The check is an EXPECT because ASSERT can't be used
    // in a function that returns a value.
    std::string Rewrite(const std::string& name, const std::string& options)
    {
        const std::string out = m_dir.File(name);
        const CommandResult r =
            RunCommand("qpdf " + options + " " + ShellQuote(m_sample) + " " + ShellQuote(out) + " 2>&1");
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.output;
        return out;
    }

    ScopedTempDir m_dir;
    std::string m_sample;
};

} // namespace

TEST_F(PdfFileTest, ReadsWhatQpdfWrites)
{
    struct Variant {
        const char* name;
        const char* options;
    };
    const Variant variants[] = {
        {"plain", ""},
        {"table.pdf", "--object-streams=disable"},
        {"objstm.pdf", "--object-streams=generate"},
        {"linear.pdf", "--linearize"},
        {"linear-objstm.pdf", "--linearize --object-streams=generate"},
        {"uncompressed.pdf", "--object-streams=generate --compress-streams=n"},
        // Comments between objects, inside object streams and before /Length
        // objects; lengths by reference.
        {"qdf.pdf", "--qdf --object-streams=generate --normalize-content=n"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        // "plain" is a marker, not a file name: that row opens the sample as written, the others
        // open qpdf's output.
        const std::string path = std::string(v.name) == "plain" ? m_sample : Rewrite(v.name, v.options);
        CPdfFile file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(file.IsOpen());
        EXPECT_FALSE(file.IsEncrypted());
        CheckAgainstQpdf(file, path);
        CheckContent(file);
    }
}

// Corpus files whose entries this reader used to miss: a hybrid file's
// cross-reference stream, an object stream that lists itself with indexes
// that disagree with its list, free text after table entries, comments in
// object streams.
TEST(PdfFileCorpus, EntriesAndObjectsAsQpdfSeesThem)
{
    for (const char* name : {"hybrid-xref.pdf", "object-stream-self-ref.pdf", "bad-xref.pdf", "c-qdf.pdf"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(TAGSMITH_SHARED_DIR) + "/corpus/qpdf/" + name;
        CPdfFile file;
        ASSERT_TRUE(file.Open(path));
        CheckAgainstQpdf(file, path);
    }
}

// A member of an object stream has no "obj" and "endobj" around it in the file, so GetRawObject
// has to supply them. The test looks at both ends of that frame: a header such as "7 0 obj\n",
// with generation 0, and the seven characters "endobj\r".
TEST_F(PdfFileTest, ObjectStreamMembersAsRawText)
{
    const std::string path = Rewrite("objstm.pdf", "--object-streams=generate");
    CPdfFile file;
    ASSERT_TRUE(file.Open(path));
    int checked = 0;
    for (const XrefEntry& e : QpdfXref(path)) {
        if (e.kind != 2)
            continue;
        int length = 0;
        auto raw = file.GetRawObject(e.number, length);
        ASSERT_TRUE(raw);
        const std::string text(reinterpret_cast<char*>(raw.get()), static_cast<size_t>(length));
        const std::string head = std::to_string(e.number) + " 0 obj\n";
        EXPECT_EQ(text.substr(0, head.size()), head);
        EXPECT_EQ(text.substr(text.size() - 7), "endobj\r");
        ++checked;
    }
    // At least four members must have been seen, or the loop could pass on a file without object
    // streams.
    EXPECT_GT(checked, 3);
}

TEST_F(PdfFileTest, EncryptedFilesWithEmptyPasswords)
{
    struct Variant {
        const char* name;
        EncryptionOptions options;
    };
    // The options stand in the order user password, owner password, key bits, AES, forced V4,
    // cleartext metadata, extra qpdf arguments. The last row adds object streams, whose members
    // are protected by the encryption of the stream around them and not string by string.
    std::vector<Variant> variants = {
        {"rc4-40", {"", "", 40, false, false, false, {}}},
        {"rc4-128", {"", "", 128, false, false, false, {}}},
        {"aes-128", {"", "", 128, true, false, false, {}}},
        {"rc4-v4", {"", "", 128, false, true, false, {}}},
        {"aes-objstm", {"", "", 128, true, false, false, {"--object-streams=generate"}}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string path = m_dir.File(std::string(v.name) + ".pdf");
        ASSERT_TRUE(MakeEncryptedCopy(m_sample, path, v.options));
        CPdfFile file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(file.IsEncrypted());
        EXPECT_TRUE(file.GetXRef()->IsEncrypted());
        EXPECT_TRUE(file.GetXRef()->IsOwnerPasswordOk());
        EXPECT_EQ(ToHex(file.GetXRef()->GetFileKey(), static_cast<size_t>(file.GetXRef()->GetKeyLength())),
                  QpdfEncryptionKeyHex(path));
        CheckAgainstQpdf(file, path);
        CheckContent(file);
    }
}

TEST_F(PdfFileTest, PasswordsDecideWhetherTheFileOpens)
{
    const std::string path = m_dir.File("locked.pdf");
    ASSERT_TRUE(MakeEncryptedCopy(m_sample, path, {"user", "owner", 128, true, false, false, {}}));
    CPdfFile file;
    EXPECT_FALSE(file.Open(path)); // a wrong password is no error
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.IsEncrypted());

    // The same CPdfFile is opened again after a refusal, and then once more while still open, so
    // Open must replace whatever state an earlier call left. The owner password comes before the
    // user password in its arguments.
    ASSERT_TRUE(file.Open(path, "owner"));
    EXPECT_TRUE(file.GetXRef()->IsOwnerPasswordOk());
    CheckContent(file);

    ASSERT_TRUE(file.Open(path, "", "user"));
    EXPECT_FALSE(file.GetXRef()->IsOwnerPasswordOk());
    CheckContent(file);

    file.CloseFile();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetXRef(), nullptr);
}

TEST_F(PdfFileTest, MissingFileRaises)
{
    CPdfFile file;
    try {
        file.Open(m_dir.File("absent.pdf"));
        ADD_FAILURE();
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetContext(), "CPdfFile::Open");
        EXPECT_EQ(e.GetMessage(), "Can't open file");
    }
}
