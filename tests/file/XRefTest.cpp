/*
 * Tests the cross-reference reader on small PDF files assembled in memory, where every offset and
 * every defect is known. PdfBuilder or a few text helpers make the bytes, OpenedFile writes them
 * to a temporary file and opens it through CPdfFile, and the tests then look at entries, fetched
 * objects and raw text. OpenFails covers files that must be refused with an exact message. With
 * the builder the order counts: add objects first, then call Table or Stream, which lists and
 * forgets them, and finish with StartXRef and the offset that call returned.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfWarning.h"
#include "pdf/file/PdfFile.h"
#include "pdf/file/PdfXRef.h"
#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfStream2.h"
#include "support/QpdfFixtures.h"

namespace {

// Builds small PDF files by hand, section by section, knowing every offset.
class PdfBuilder {
public:
    explicit PdfBuilder(std::string prefix = "") : m_text(std::move(prefix) + "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n")
    {
        // What remains after taking off the header's length is the length of the prefix: 0 without
        // one, 10 for "0123456789".
        m_headerAt = m_text.size() - std::string("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n").size();
    }

    // Appends "num gen obj body endobj"; returns its offset from the header.
    int Object(int number, const std::string& body, int generation = 0)
    {
        // Taken before the text is appended, so it points at the object number. Adding the same
        // number again before a section is written replaces the earlier offset, and the table will
        // list just the newer copy.
        const int offset = Here();
        m_text += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
        m_offsets[number] = {offset, generation};
        return offset;
    }

    // A classic table of every object added since the last section.
    int Table(const std::string& trailerExtra, bool includeZero = true)
    {
        const int at = Here();
        m_text += "xref\n";
        // An update section can leave out entry 0, the head of the free list, when an older
        // section already has it.
        if (includeZero)
            m_text += "0 1\n0000000000 65535 f \n";
        for (const auto& [number, entry] : m_offsets) {
            char line[64];
            // Each object gets a subsection of its own, such as "5 1", so gaps between the numbers
            // don't matter. The entry must be exactly 20 bytes: ten digits, space, five digits,
            // space, letter, space, line feed.
            std::snprintf(line, sizeof line, "%d 1\n%010d %05d n \n", number, entry.first, entry.second);
            m_text += line;
        }
        m_text += "trailer\n<< " + trailerExtra + " >>\n";
        // Forgetting the objects is what makes the next section an incremental update that lists
        // only what was added after this point.
        m_offsets.clear();
        return at;
    }

    // A cross-reference stream (object `number`) of the objects added since
    // the last section, with widths 1 4 2, flate-compressed with PNG Up rows.
    int Stream(int number, int size, const std::string& dictExtra)
    {
        std::string rows;
        auto row = [&](int kind, long field2, int field3) {
            // Big-endian fields of 1, 4 and 2 bytes. An object in use at offset 300 with
            // generation 0 becomes 01 00 00 01 2C 00 00.
            const unsigned char bytes[7] = {static_cast<unsigned char>(kind),
                                            (unsigned char)(field2 >> 24),
                                            (unsigned char)(field2 >> 16),
                                            (unsigned char)(field2 >> 8),
                                            (unsigned char)field2,
                                            (unsigned char)(field3 >> 8),
                                            (unsigned char)field3};
            rows.append(reinterpret_cast<const char*>(bytes), 7);
        };
        // Taken before anything is appended, because the stream has to list itself with this
        // offset.
        const int at = Here();
        std::string index;
        // Rows and Index pairs are added together, so row n always belongs to pair n. Objects 1
        // and 2 and a stream numbered 6 give the Index "1 1 2 1 6 1".
        for (const auto& [n, entry] : m_offsets) {
            row(1, entry.first, entry.second);
            index += std::to_string(n) + " 1 ";
        }
        row(1, at, 0); // the stream itself
        index += std::to_string(number) + " 1";
        std::string predicted;
        std::string previous(7, '\0');
        for (size_t r = 0; r < rows.size(); r += 7) {
            // Tag byte 2 announces the Up filter: each byte is stored as its difference from the
            // byte above, with zeros above the first row. The difference wraps at 256, so 10 hex
            // below 20 hex is stored as F0, and adding 20 back gives 10 again.
            predicted += '\x02';
            for (size_t i = 0; i < 7; ++i)
                predicted += static_cast<char>(rows[r + i] - previous[i]);
            previous = rows.substr(r, 7);
        }
        const std::string data = Deflate(predicted);
        // Columns must equal the row width of 7, without the tag byte, and Length is the size
        // after compression. A mismatch in either would make the reader take the rows apart at the
        // wrong places.
        m_text += std::to_string(number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
                  " /W [1 4 2] /Index [" + index +
                  "] /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 7 >> /Length " +
                  std::to_string(data.size()) + " " + dictExtra + " >>\nstream\n" + data +
                  "\nendstream\nendobj\n";
        m_offsets.clear();
        return at;
    }

    void StartXRef(long offset) { m_text += "startxref\n" + std::to_string(offset) + "\n%%EOF\n"; }
    void Raw(const std::string& text) { m_text += text; }
    // Offsets count from the header and not from the start of the text. With a prefix of 10 bytes
    // and the 15-byte header, the first object stands at byte 25 but has offset 15.
    int Here() const { return static_cast<int>(m_text.size() - m_headerAt); }
    const std::string& Text() const { return m_text; }

    static std::string Deflate(const std::string& data)
    {
        // compressBound gives the largest size the result can have. compress then puts the real
        // size into the same variable, and the string is cut to it.
        uLongf size = compressBound(data.size());
        std::string out(size, '\0');
        compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                 data.size());
        out.resize(size);
        return out;
    }

private:
    std::string m_text;
    size_t m_headerAt = 0;
    // Offset and generation by object number, for the objects that no section has listed yet. The
    // map keeps them in ascending order.
    std::map<int, std::pair<int, int>> m_offsets;
};

// The catalog points at object 2, so tests that use it together with kPages must add the catalog
// as object 1 and the pages as object 2.
const char* const kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const char* const kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// Opens `text` as a file; the CPdfFile stays open for the checks.
class OpenedFile {
public:
    // Writes the file and doesn't open it, so a test can set a warning sink first or catch what
    // Open raises.
    explicit OpenedFile(const std::string& text)
    {
        m_path = m_dir.File("test.pdf");
        WriteFileBytes(m_path, text);
    }
    bool Open(const std::string& owner = "", const std::string& user = "")
    {
        return m_file.Open(m_path, owner, user);
    }
    CPdfFile& File() { return m_file; }
    // May be called only after Open has succeeded, since without an open file there is no table to
    // dereference. Fetch depends on this too.
    CPdfXRef& XRef() { return *m_file.GetXRef(); }
    CPdfObject2 Fetch(int number, int generation = 0)
    {
        CPdfObject2 out;
        XRef().Fetch(number, generation, out);
        return out;
    }
    const std::string& Path() const { return m_path; }

private:
    // Members are destroyed from the last to the first, so m_file goes before the directory its
    // file lives in. Keep this order.
    ScopedTempDir m_dir;
    std::string m_path;
    CPdfFile m_file;
};

::testing::AssertionResult OpenFails(const std::string& text, const std::string& message)
{
    // Succeeds for exactly one outcome, a PdfExcpt with this message. Another message is shown in
    // the failure text, and an Open that returns at all counts as "opened".
    OpenedFile file(text);
    try {
        file.Open();
    } catch (const PdfExcpt& e) {
        if (e.GetMessage() == message)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised " << e.what();
    }
    return ::testing::AssertionFailure() << "opened";
}

std::string ReadStream(CPdfStream2* stream)
{
    std::string out;
    stream->Reset();
    for (int c = stream->GetChar(); c != kEndOfData && out.size() < (1u << 20); c = stream->GetChar())
        out += static_cast<char>(c);
    return out;
}

} // namespace

TEST(XRef, JunkBeforeHeaderShiftsEveryOffset)
{
    PdfBuilder pdf("0123456789");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, "<< /Length 5 >>\nstream\nhello\nendstream");
    pdf.Object(4, "(a string)");
    const int table = pdf.Table("/Size 5 /Root 1 0 R /Info 4 0 R");
    pdf.StartXRef(table);

    OpenedFile file(pdf.Text());
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.File().GetVersion(), "PDF-1.5");
    // The ten junk bytes. Every offset in the file is ten too small as a file position, so the
    // reader must add this start to each of them and to the startxref value.
    EXPECT_EQ(file.XRef().GetStart(), 10);
    EXPECT_EQ(file.XRef().GetRootNum(), 1);
    EXPECT_EQ(file.XRef().GetInfoNum(), 4);
    EXPECT_FALSE(file.XRef().HasEncrypt());
    EXPECT_FALSE(file.File().IsEncrypted());
    EXPECT_TRUE(file.Fetch(1).IsDict());
    EXPECT_EQ(file.Fetch(4).GetStringBytes(), "a string");
    const CPdfObject2 stream = file.Fetch(3);
    ASSERT_TRUE(stream.IsStream());
    EXPECT_EQ(ReadStream(stream.GetStream()), "hello");

    // The raw text runs from the object to the next one, header shift
    // included; the last one runs to the end of the file.
    int length = 0;
    auto raw = file.File().GetRawObject(2, length);
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw.get()), length),
              "2 0 obj\n" + std::string(kPages) + "\nendobj\n");
    raw = file.File().GetRawObject(4, length);
    ASSERT_TRUE(raw);
    // The first 30 characters end with "xref": the last object has no successor to stop at, so its
    // raw text runs on into the table.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw.get()), length).substr(0, 30),
              "4 0 obj\n(a string)\nendobj\nxref");
    // Object 0 is free and 99 lies outside the table. GetRawObject answers both with a null
    // pointer, while Fetch raises an exception for a number outside the table.
    EXPECT_FALSE(file.File().GetRawObject(0, length));
    EXPECT_FALSE(file.File().GetRawObject(99, length));
}

TEST(XRef, FetchResults)
{
    PdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(7, "(seven)");
    const int table = pdf.Table("/Size 9 /Root 1 0 R");
    // Object 8 points at object 7's text.
    std::string text = pdf.Text();
    // Steps over the four characters of "7 1\n" and copies the 20-byte entry of object 7.
    const std::string entry7 = text.substr(text.find("7 1\n") + 4, 20);
    // Replacing zero characters inserts the text. The new subsection goes in after the start of
    // the table, so the offset in `table` stays right.
    text.replace(text.find("trailer"), 0, "8 1\n" + entry7);
    text += "startxref\n" + std::to_string(table) + "\n%%EOF\n";

    OpenedFile file(text);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.XRef().GetSize(), 9);
    EXPECT_EQ(file.Fetch(7).GetStringBytes(), "seven");
    EXPECT_TRUE(file.Fetch(7, 1).IsNull()); // another generation
    EXPECT_TRUE(file.Fetch(8).IsNull());    // the header names 7
    EXPECT_TRUE(file.Fetch(0).IsNull());    // free
    EXPECT_TRUE(file.Fetch(5).IsNull());    // never listed
    CPdfObject2 out;
    // With Size 9 the valid numbers are 0 to 8, so 9 is the first one outside. A number outside
    // the table raises an exception; a number inside it that leads nowhere gave a null object
    // above.
    for (int number : {9, 1000, -1}) {
        try {
            file.XRef().Fetch(number, 0, out);
            ADD_FAILURE() << number;
        } catch (const PdfExcpt& e) {
            EXPECT_EQ(e.GetContext(), "CPdfXRef::Fetch");
            EXPECT_EQ(e.GetMessage(), "Corrupted PDF file");
        }
    }
}

TEST(XRef, NewestSectionWinsAlongPrev)
{
    // Four rounds: tables or streams, each with Prev as a plain integer and as a reference. In the
    // odd form "123 0 R" the reader must take the reference's number as the offset.
    for (const bool streams : {false, true}) {
        for (const bool prevAsRef : {false, true}) {
            PdfBuilder pdf;
            pdf.Object(1, kCatalog);
            pdf.Object(2, kPages);
            pdf.Object(5, "(old)");
            const int first = streams ? pdf.Stream(6, 7, "/Root 1 0 R") : pdf.Table("/Size 6 /Root 1 0 R");
            pdf.Object(5, "(new)");
            const std::string prev = std::to_string(first) + (prevAsRef ? " 0 R" : "");
            // The second section lists object 5 and, in stream form, itself. Objects 1 and 2 can
            // then be found only by following Prev, while the old object 5 found there must not
            // replace the new one.
            const int second = streams ? pdf.Stream(7, 8, "/Root 1 0 R /Prev " + prev)
                                       : pdf.Table("/Size 6 /Root 1 0 R /Prev " + prev, false);
            pdf.StartXRef(second);

            OpenedFile file(pdf.Text());
            ASSERT_TRUE(file.Open()) << streams << prevAsRef;
            EXPECT_EQ(file.Fetch(5).GetStringBytes(), "new") << streams << prevAsRef;
            EXPECT_TRUE(file.Fetch(2).IsDict());
            CPdfObject2 prevValue;
            file.XRef().GetTrailerDict()->LookupRaw("Prev", prevValue);
            EXPECT_EQ(prevValue.IsRef(), prevAsRef); // the newest trailer is kept
            if (streams) {
                // Streams are noted in the order they are read, newest first.
                EXPECT_EQ(file.XRef().GetXRefStreamNumbers(), std::vector<int>({7, 6}));
            }
        }
    }
}

TEST(XRef, PrevLoopEnds)
{
    PdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    // Read before Table is called, because the trailer text must already contain the table's own
    // offset.
    const int at = pdf.Here();
    // A table whose /Prev is itself.
    pdf.Table("/Size 3 /Root 1 0 R /Prev " + std::to_string(at));
    pdf.StartXRef(at);
    OpenedFile file(pdf.Text());
    // A reader that followed Prev without noticing an offset it had already visited would never
    // come back from this call.
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.Fetch(2).IsDict());
}

TEST(XRef, StreamWidthZeroMeansInUse)
{
    PdfBuilder pdf;
    const int catalog = pdf.Object(1, kCatalog);
    const int pages = pdf.Object(2, kPages);
    const int at = pdf.Here();
    std::string rows;
    // Rows of 3 bytes: two for the offset, high byte first, and one for the generation. The type
    // field has width 0 and takes its default, 1, so even object 0 counts as in use. There is no
    // Index, so the four rows stand for objects 0 to 3.
    for (int offset : {0, catalog, pages, at}) {
        rows += static_cast<char>(offset >> 8);
        rows += static_cast<char>(offset & 0xFF);
        rows += '\0';
    }
    pdf.Raw("3 0 obj\n<< /Type /XRef /Size 4 /W [0 2 1] /Root 1 0 R /Length " + std::to_string(rows.size()) +
            " >>\nstream\n" + rows + "\nendstream\nendobj\n");
    pdf.StartXRef(at);
    OpenedFile file(pdf.Text());
    ASSERT_TRUE(file.Open());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file.XRef().GetEntry(i).kind, 1);
    EXPECT_TRUE(file.Fetch(2).IsDict());
}

TEST(XRef, HostileSizesAreRefused)
{
    // Length always matches the rows, so the only thing that can be wrong with the file is what a
    // case puts into the dictionary or the rows.
    auto streamFile = [](const std::string& dictExtra, const std::string& rows) {
        PdfBuilder pdf;
        pdf.Object(1, kCatalog);
        pdf.Object(2, kPages);
        const int at = pdf.Here();
        pdf.Raw("3 0 obj\n<< /Type /XRef /Root 1 0 R " + dictExtra + " /Length " +
                std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n");
        pdf.StartXRef(at);
        return pdf.Text();
    };
    const std::string damaged = "PDF file was damaged";
    EXPECT_TRUE(OpenFails(streamFile("/Size 2147483647 /W [1 2 1]", ""), damaged));
    EXPECT_TRUE(OpenFails(streamFile("/Size -5 /W [1 2 1]", ""), damaged));
    // 2147483000 plus 1000 is more than the largest 32-bit int, 2147483647, so a bound check that
    // simply adds the two would wrap to a negative number and pass.
    EXPECT_TRUE(OpenFails(streamFile("/Size 4 /W [1 2 1] /Index [2147483000 1000]", "xxxxxxxx"), damaged));
    EXPECT_TRUE(OpenFails(streamFile("/Size 4 /W [1 2 1] /Index [0 -1]", ""), damaged));
    EXPECT_TRUE(OpenFails(streamFile("/Size 4 /W [1 200 1]", ""), damaged));
    EXPECT_TRUE(OpenFails(streamFile("/Size 4 /W [1 -2 1]", ""), damaged));
    // Zero-width rows cost no data: only the table bound stops them.
    std::string manyIndexes = "/Size 60000 /W [0 0 0] /Index [";
    // 2000 ranges of 60000 rows are 120 million rows, none of which takes a byte from the stream.
    for (int i = 0; i < 2000; ++i)
        manyIndexes += "0 60000 ";
    EXPECT_TRUE(OpenFails(streamFile(manyIndexes + "]", ""), damaged));
    EXPECT_TRUE(OpenFails(streamFile("/Size 4 /W [1 2]", ""), "W item of xref Stream is wrong length"));
    EXPECT_TRUE(OpenFails(streamFile("/Size 4 /W [1 /X 1]", ""), "W item of xref Stream is wrong type"));
    EXPECT_TRUE(OpenFails(streamFile("/Size /X /W [1 2 1]", ""), "Size of xref Stream is wrong type"));
    // The data ends before the first row of 1 + 2 + 1 bytes is complete.
    EXPECT_TRUE(OpenFails(streamFile("/Size 4 /W [1 2 1]", "\x01\x00"),
                          "Unexpected EOF while reading xref stream section"));
    // A single complete row whose type is 7, where 0, 1 and 2 are the types defined. The length 4
    // is given because the row contains zero bytes.
    EXPECT_TRUE(OpenFails(streamFile("/Size 1 /W [1 2 1]", std::string("\x07\0\0\0", 4)),
                          "Wrong type of xref XRefEntry while reading xref stream section"));

    auto tableFile = [](const std::string& section) {
        PdfBuilder pdf;
        pdf.Object(1, kCatalog);
        const int at = pdf.Here();
        pdf.Raw("xref\n" + section + "trailer\n<< /Root 1 0 R >>\n");
        pdf.StartXRef(at);
        return pdf.Text();
    };
    const std::string badTable = "Couldn't parse an xref table";
    EXPECT_TRUE(OpenFails(tableFile("0 2147483647\n"), badTable));
    // The same overflow as in the stream cases: 2147483600 plus 100 passes the largest int.
    EXPECT_TRUE(OpenFails(tableFile("2147483600 100\n"), badTable));
    EXPECT_TRUE(OpenFails(tableFile("0 -3\n"), badTable));
    // The section promises two entries and holds one, so the reader meets the word "trailer" where
    // the second should be.
    EXPECT_TRUE(OpenFails(tableFile("0 2\n0000000000 65535 f \n"), badTable));
    EXPECT_TRUE(OpenFails(tableFile("0 1\n0000000000 65535 x \n"), badTable));
    EXPECT_TRUE(OpenFails(tableFile("zero 1\n"), badTable));

    EXPECT_TRUE(OpenFails("%PDF-1.4\nno cross-reference at all\n", "PDF file was damaged"));
    EXPECT_TRUE(OpenFails("%PDF-1.4\nstartxref\n999999\n%%EOF\n", "Couldn't parse an xref"));
    // The header line is 9 bytes long, so offset 9 is inside the file but lands on the word
    // "startxref", which begins neither a table nor a stream object.
    EXPECT_TRUE(OpenFails("%PDF-1.4\nstartxref\n9\n%%EOF\n", "Couldn't parse an xref"));
}

TEST(XRef, SelfReferencingLengthEnds)
{
    PdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, "<< /Length 3 0 R >>\nstream\nabc\nendstream");
    pdf.Object(4, "<< /Length 5 0 R >>\nstream\nabc\nendstream");
    pdf.Object(5, "<< /Length 4 0 R >>\nstream\nabc\nendstream");
    pdf.Object(6, "<< /Length 7 0 R >>\nstream\nabc\nendstream");
    pdf.Object(7, "3");
    const int table = pdf.Table("/Size 8 /Root 1 0 R");
    pdf.StartXRef(table);
    OpenedFile file(pdf.Text());
    ASSERT_TRUE(file.Open());
    // To read the stream the reader needs its length, and for that the same object again. The
    // answer must be an error object, not endless recursion.
    EXPECT_TRUE(file.Fetch(3).IsError());
    EXPECT_TRUE(file.Fetch(4).IsError()); // 4 needs 5, which needs 4
    const CPdfObject2 stream = file.Fetch(6);
    ASSERT_TRUE(stream.IsStream()); // a /Length reference to an Int object
    EXPECT_EQ(ReadStream(stream.GetStream()), "abc");
}

namespace {

// "n g obj" of an object stream holding `members` (number, text), with the
// header as a writer would make it unless `header` is given.
std::string ObjectStreamBody(const std::vector<std::pair<int, std::string>>& members,
                             const std::string& header = "")
{
    // The header holds pairs of number and offset, with offsets counted from First. The members 3
    // "(three)", 4 "(four)" and 1 "(not me)" give "3 0 4 8 1 15 ", because each text is followed
    // by one line feed; First is then 13.
    std::string pairs;
    std::string data;
    for (const auto& [number, text] : members) {
        pairs += std::to_string(number) + " " + std::to_string(data.size()) + " ";
        data += text + "\n";
    }
    // A header passed in replaces the computed pairs, but First and Length still follow its real
    // size, so only the list itself can disagree with the data.
    const std::string head = header.empty() ? pairs : header;
    return "<< /Type /ObjStm /N " + std::to_string(members.size()) + " /First " +
           std::to_string(head.size()) + " /Length " + std::to_string(head.size() + data.size()) +
           " >>\nstream\n" + head + data + "\nendstream";
}

// Rows of an uncompressed cross-reference stream with /W [1 4 1].
std::string Row(int kind, int field2, int field3)
{
    // For kind 1 the fields are offset and generation; for kind 2 they are the number of the
    // object stream and the index inside it. The last field has a single byte, so it holds up to
    // 255.
    const char bytes[6] = {static_cast<char>(kind),         static_cast<char>(field2 >> 24),
                           static_cast<char>(field2 >> 16), static_cast<char>(field2 >> 8),
                           static_cast<char>(field2),       static_cast<char>(field3)};
    return std::string(bytes, 6);
}

std::string XRefStreamObject(int number, int size, const std::string& index, const std::string& rows)
{
    // No Root is written. A caller that uses this as the main section has to insert one; in a
    // hybrid file the table's trailer has it.
    return std::to_string(number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
           " /W [1 4 1] /Index [" + index + "] /Length " + std::to_string(rows.size()) + " >>\nstream\n" +
           rows + "\nendstream\nendobj\n";
}

} // namespace

// A hybrid file: its classic table lists what older readers need, the
// stream its trailer names under /XRefStm lists the objects inside object
// streams. The stream's entries rank below the table's entries in use and
// above its free ones, and above every older section.
TEST(XRef, HybridFileReadsTheStreamItsTableNames)
{
    PdfBuilder pdf;
    pdf.Object(4, "(old four)");
    const int older = pdf.Table("/Size 5 /Root 1 0 R");
    const int catalog = pdf.Object(1, kCatalog);
    const int pages = pdf.Object(2, kPages);
    const int objectStream =
        pdf.Object(5, ObjectStreamBody({{3, "(three)"}, {4, "(four)"}, {1, "(not me)"}}));
    // The Index "1 1 3 2 6 1" gives the first row to object 1, the next two to 3 and 4, and the
    // last to the stream itself. Object 1 is claimed to be member 2 of object stream 5, "(not
    // me)", a claim that must lose to the table.
    const int stream = pdf.Here();
    // 1 is in use in the table; 3 is free there; 4 only the older table has.
    pdf.Raw(XRefStreamObject(6, 7, "1 1 3 2 6 1",
                             Row(2, 5, 2) + Row(2, 5, 0) + Row(2, 5, 1) + Row(1, stream, 0)));
    // This table has 0 and 3 free, 1, 2 and 5 in use, and says nothing about 4. Each of the three
    // ranking rules is thus decided by one object: 1, 3 and 4.
    const int table = pdf.Here();
    char entries[200];
    std::snprintf(entries, sizeof entries,
                  "xref\n0 4\n0000000000 65535 f \n%010d 00000 n \n%010d 00000 n \n0000000000 00001 f \n"
                  "5 1\n%010d 00000 n \n",
                  catalog, pages, objectStream);
    pdf.Raw(entries);
    pdf.Raw("trailer\n<< /Size 7 /Root 1 0 R /XRefStm " + std::to_string(stream) + " /Prev " +
            std::to_string(older) + " >>\n");
    pdf.StartXRef(table);

    OpenedFile file(pdf.Text());
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.Fetch(1).IsDict());
    EXPECT_EQ(file.XRef().GetEntry(1).kind, 1);
    EXPECT_EQ(file.Fetch(3).GetStringBytes(), "three");
    EXPECT_EQ(file.Fetch(4).GetStringBytes(), "four");
    // The sections reached through Prev are a classic table, so the stream named by XRefStm is the
    // only one noted.
    EXPECT_EQ(file.XRef().GetXRefStreamNumbers(), std::vector<int>({6}));
    int length = 0;
    auto raw = file.File().GetRawObject(3, length);
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw.get()), length), "3 0 obj\n(three)\nendobj\r");
}

TEST(XRef, DamagedHybridStreamLeavesTheTable)
{
    PdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    // Offset 3 lies inside the "%PDF-1.5" line, where no stream object can start.
    const int table = pdf.Table("/Size 3 /Root 1 0 R /XRefStm 3");
    pdf.StartXRef(table);
    OpenedFile file(pdf.Text());
    CPdfWarningList warnings;
    // Must be set before Open, since the warning comes while the cross-reference data is being
    // read.
    file.File().SetWarningSink(&warnings);
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.Fetch(2).IsDict());
    ASSERT_EQ(warnings.Get().size(), 1u);
    EXPECT_EQ(warnings.Get()[0].text,
              "Cross-reference stream of a hybrid file is damaged; objects it lists may be missing");
}

// What readers have always read: free text after an entry, blank lines and
// comments between entries and in the trailer.
TEST(XRef, TablesWithCommentsAndWordsAfterEntries)
{
    PdfBuilder pdf;
    const int catalog = pdf.Object(1, kCatalog);
    const int pages = pdf.Object(2, kPages);
    const int at = pdf.Here();
    char table[300];
    // Each %% becomes a single percent sign, which starts a PDF comment up to the end of the line.
    // The words after "f" and "n" have no such sign and must be skipped all the same.
    std::snprintf(table, sizeof table,
                  "xref %% the table\n0 3\n0000000000 65535 f don't panic \n%010d 00000 n life is short\n\n\n"
                  "%% a comment line\n%010d 00000 n \ntrailer %% here\n<< /Size 3 %% three\n/Root 1 0 R >>\n",
                  catalog, pages);
    pdf.Raw(table);
    pdf.StartXRef(at);
    OpenedFile file(pdf.Text());
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.XRef().GetEntry(1).offset, catalog);
    EXPECT_EQ(file.XRef().GetEntry(2).offset, pages);
    EXPECT_TRUE(file.Fetch(2).IsDict());
}

// The object stream's own list says where an object is: an entry whose
// index disagrees with it still finds the member, and a stream that lists
// itself holds no such member. Comments stand between members, as qpdf
// writes them.
TEST(XRef, ObjectStreamMembersAreFoundByTheirNumber)
{
    PdfBuilder pdf;
    const int catalog = pdf.Object(1, kCatalog);
    const int pages = pdf.Object(2, kPages);
    // The first comment and its line feed take 4 bytes, "(three)" 7, and the second comment with
    // its space and line feed 5, so "(four)" starts at 16. Object 3 is given offset 0, where its
    // comment starts, and so the comment must be skipped to reach the string.
    const std::string data = "% 3\n(three) % 4\n(four)\n";
    const std::string header = "5 0 3 0 4 16 ";
    const int objectStream = pdf.Object(5, "<< /Type /ObjStm /N 3 /First " + std::to_string(header.size()) +
                                               " /Length " + std::to_string(header.size() + data.size()) +
                                               " >>\nstream\n" + header + data + "\nendstream");
    // By the header 5 has index 0, 3 has index 1 and 4 has index 2. The rows below claim index 2
    // for 3 and index 0 for 4.
    const int at = pdf.Here();
    // 3 and 4 at the wrong index, 5 in itself.
    const std::string rows = Row(1, catalog, 0) + Row(1, pages, 0) + Row(2, 5, 2) + Row(2, 5, 0) +
                             Row(1, objectStream, 0) + Row(1, at, 0);
    std::string stream = XRefStreamObject(6, 7, "1 6", rows);
    // Adds the Root entry that this main section needs. The object still starts at `at`, and
    // Length counts only the data, so neither has to change.
    stream.insert(stream.find("/Type"), "/Root 1 0 R ");
    pdf.Raw(stream);
    pdf.StartXRef(at);

    OpenedFile file(pdf.Text());
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.Fetch(3).GetStringBytes(), "three");
    EXPECT_EQ(file.Fetch(4).GetStringBytes(), "four");
    // Object 5 must come from its own offset in the file, not from the place its list claims for
    // it.
    EXPECT_TRUE(file.Fetch(5).IsStream());
    int length = 0;
    auto raw = file.File().GetRawObject(4, length);
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw.get()), length), "4 0 obj\n(four)\nendobj\r");
    raw = file.File().GetRawObject(3, length);
    ASSERT_TRUE(raw);
    // The raw text runs from the member's offset to that of the next one, bytes 0 to 15, so the
    // comments on both sides of "(three)" come along.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw.get()), length), "3 0 obj\n% 3\n(three) % 4\nendobj\r");
}
