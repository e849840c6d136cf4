/*
 * Checks the byte streams that read from memory, from another stream and from a file, and the
 * chain builder that puts a decoder on top of them. Content is compared by draining a stream one
 * character at a time until the end-of-data value. Many checks start from the position the
 * previous one left behind, so the order of statements within a test matters.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdf/base/PdfExcpt.h"
#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfEmbedStream.h"
#include "pdf/lowlevel/PdfFileStream.h"
#include "pdf/lowlevel/PdfFilterChain.h"
#include "pdf/lowlevel/PdfFlateStream.h"
#include "pdf/lowlevel/PdfMemoryStream.h"

namespace {

const unsigned char* Data(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The limit stops a stream that never reports its end. It is tested after the read, so a stream
// cut off at the limit has lost one more character than was returned.
std::string ReadAll(CPdfStream2* stream, size_t limit = 1 << 20)
{
    std::string out;
    for (int c = stream->GetChar(); c != kEndOfData && out.size() < limit; c = stream->GetChar())
        out += static_cast<char>(c);
    return out;
}

// A temporary file holding `content`, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& content) : m_file(std::tmpfile())
    {
        std::fwrite(content.data(), 1, content.size(), m_file);
        // Writing leaves the handle at the end of the file, and C requires a flush or a reposition
        // before the same handle is read.
        std::fflush(m_file);
    }
    ~TempFile() { std::fclose(m_file); }
    std::FILE* Get() const { return m_file; }

private:
    std::FILE* m_file;
};

} // namespace

TEST(MemoryStream, ReadsPositionsAndClamps)
{
    const std::string data = "0123456789abcdefghij";
    CPdfMemoryStream stream(Data(data), 2, 15); // "23456789abcdefg"
    EXPECT_EQ(stream.GetStart(), 2);
    EXPECT_EQ(stream.GetLength(), 15);
    EXPECT_EQ(stream.PeekChar(), '2');
    EXPECT_EQ(ReadAll(&stream), "23456789abcdefg");
    EXPECT_EQ(stream.GetChar(), kEndOfData);

    // The window covers indices 2 to 16, so its end is 17 and ten back is index 7. Positions count
    // from the start of the underlying data, not of the window, hence 8 after the read.
    stream.SetPos(10, 2); // ten bytes before the end of the data
    EXPECT_EQ(stream.GetChar(), '7');
    EXPECT_EQ(stream.GetPos(), 8);
    stream.SetPos(0, 0); // before the data: clamped to its start
    EXPECT_EQ(stream.GetChar(), '2');
    stream.SetPos(1000, 0);
    EXPECT_EQ(stream.GetChar(), kEndOfData);
    // Going back 1000 from the end clamps to the window's start, index 2, not to index 0.
    stream.SetPos(1000, 2);
    EXPECT_EQ(stream.GetChar(), '2');

    // Moves the start from 2 to 5 and the read position with it: without that, reading would go on
    // at index 3.
    stream.ShiftStart(3);
    EXPECT_EQ(ReadAll(&stream), "56789abcdefg");
    stream.Reset();
    EXPECT_EQ(stream.GetChar(), '5');
    EXPECT_EQ(stream.GetDict(), nullptr);

    // The offset 10 is an index into the underlying data, and "the rest" ends where the parent's
    // window ends, so "hij" stays out.
    CPdfStream2* sub = stream.CreateSubStream(10, 0, nullptr); // length 0: the rest
    EXPECT_EQ(ReadAll(sub), "abcdefg");
    sub->Release();
    // A start beyond the end gives an empty stream, not null.
    sub = stream.CreateSubStream(30, 0, nullptr);
    EXPECT_EQ(sub->GetChar(), kEndOfData);
    sub->Release();
}

TEST(EmbedStream, LimitedAndUnlimited)
{
    const std::string data = "abcdef";
    CPdfMemoryStream inner(Data(data), 0, 6);
    CPdfEmbedStream none(&inner, nullptr, true, 0);
    EXPECT_EQ(none.PeekChar(), kEndOfData);
    EXPECT_EQ(none.GetChar(), kEndOfData);
    EXPECT_EQ(inner.GetPos(), 0); // the source was not read

    CPdfEmbedStream three(&inner, nullptr, true, 3);
    EXPECT_EQ(ReadAll(&three), "abc");
    // The wrappers share the position of inner: three stopped after "abc", so this one goes on at
    // "d". With the limit flag false, the length 0 does not mean empty.
    CPdfEmbedStream rest(&inner, nullptr, false, 0);
    EXPECT_EQ(ReadAll(&rest), "def");
    EXPECT_EQ(rest.CreateSubStream(0, 1, nullptr), nullptr);
}

TEST(FileStream, BufferedReadsAndSubStreams)
{
    std::string content;
    for (int i = 0; i < 1000; ++i)
        content += static_cast<char>('a' + i % 26);
    TempFile file(content);

    // Length 0 here means up to the end of the file.
    CPdfFileStream whole(file.Get(), 0, 0, nullptr);
    EXPECT_EQ(ReadAll(&whole), content); // crosses many 256-byte refills
    whole.SetPos(10, 2);
    EXPECT_EQ(whole.GetPos(), 990);
    EXPECT_EQ(ReadAll(&whole), content.substr(990));
    whole.SetPos(5000, 2); // before the beginning of a short file
    EXPECT_EQ(whole.GetPos(), 0);

    CPdfObject2 dict;
    dict.InitDictionary(new CPdfDictionary2());
    CPdfObject2 one;
    dict.GetDict()->Add("Length", one.InitInt(300));
    CPdfStream2* sub = whole.CreateSubStream(300, 300, &dict);
    ASSERT_NE(sub->GetDict(), nullptr);
    EXPECT_EQ(sub->GetDict(), dict.GetDict()); // shared, not copied
    EXPECT_EQ(sub->GetStart(), 300);
    // Another stream on the same handle may read in between.
    EXPECT_EQ(sub->GetChar(), content[300]);
    // This moves the handle that sub also reads from. sub must still go on at 301 and deliver the
    // remaining 299 of its 300 bytes.
    whole.SetPos(0, 0);
    EXPECT_EQ(whole.GetChar(), content[0]);
    EXPECT_EQ(ReadAll(sub), content.substr(301, 299));
    sub->Reset();
    EXPECT_EQ(sub->PeekChar(), content[300]);
    // The peek has just looked at offset 300, so the shift to 310 must also discard that position.
    sub->ShiftStart(10);
    EXPECT_EQ(sub->GetChar(), content[310]);
    EXPECT_THROW(sub->GetRawChar(), PdfExcpt);
    sub->Release();
}

TEST(FilterChain, BuildsOnlyWhatItCanDecode)
{
    const std::string plain = "BT /F1 12 Tf (Hello) Tj ET";
    uLongf size = compressBound(plain.size());
    std::string compressed(size, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &size, Data(plain), plain.size());
    // compress has put the real size into size. Cutting the spare bytes off makes the length of
    // base the exact compressed length.
    compressed.resize(size);

    auto dictWith = [](const char* filterText) {
        // Filter values built by hand: a name, or an array of names.
        auto* dict = new CPdfDictionary2();
        CPdfObject2 value;
        std::string text = filterText;
        if (text.empty()) {
        } else if (text[0] == '[') {
            auto* array = new CPdfArray2();
            size_t pos = 1;
            while (pos < text.size() && text[pos] != ']') {
                // For "[FlateDecode ASCIIHexDecode]" the first name ends at the space at 12 and
                // the next starts at 13. The second ends at the bracket at 27, which stops the
                // loop. An array text must therefore end in "]".
                const size_t end = text.find_first_of(" ]", pos);
                array->Add(CPdfObject2().InitName(text.substr(pos, end - pos)));
                pos = text[end] == ' ' ? end + 1 : end;
            }
            dict->Add("Filter", value.InitArray(array));
        } else {
            // "Fl" tests the short filter name and the short key "F" together.
            dict->Add(text == "Fl" ? "F" : "Filter", value.InitName(text));
        }
        return dict;
    };

    struct Case {
        const char* filter;
        bool decodes;
    };
    // One unsupported filter rejects the whole chain, even after a supported one. An empty array
    // is rejected too, unlike a missing entry.
    for (const Case c :
         {Case{"FlateDecode", true}, Case{"Fl", true}, Case{"[FlateDecode]", true},
          Case{"[FlateDecode ASCIIHexDecode]", false}, Case{"[]", false}, Case{"LZWDecode", false}}) {
        CPdfDictionary2* dict = dictWith(c.filter);
        CPdfStream2* base = new CPdfMemoryStream(Data(compressed), 0, static_cast<int>(compressed.size()));
        CPdfStream2* chain = CreateFilterChain(base, dict);
        if (c.decodes) {
            ASSERT_NE(chain, nullptr) << c.filter;
            EXPECT_EQ(ReadAll(chain), plain) << c.filter;
            EXPECT_EQ(chain->GetUnfilteredStream(), base);
            // The length reported is that of the compressed data, not of the decoded text.
            EXPECT_EQ(chain->GetLength(), base->GetLength());
            chain->Release(); // destroys the whole chain
        } else {
            EXPECT_EQ(chain, nullptr) << c.filter;
            // On failure the caller still owns base, while on success releasing the chain releases
            // it too.
            base->Release();
        }
        dict->Release();
    }

    // No filter: the stream itself.
    CPdfDictionary2* empty = dictWith("");
    CPdfStream2* base = new CPdfMemoryStream(Data(plain), 0, static_cast<int>(plain.size()));
    // The result is base itself, so it is released only once.
    EXPECT_EQ(CreateFilterChain(base, empty), base);
    base->Release();
    empty->Release();
}
