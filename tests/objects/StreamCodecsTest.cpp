// The stream codecs: FlateDecode, ASCII85Decode, ASCIIHexDecode,
// RunLengthDecode and LZWDecode in place on a stream's data, with /Length and
// /Filter kept consistent. zlib's own one-shot functions, Ghostscript's
// encoding filters and qpdf's decoding serve as the oracles.
#include "pdf/objects/PdfObjects.h"
#include "support/ObjectFixtures.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// Drives CPdfStream through small hand-built cases, damaged input, Ghostscript output and streams
// cut from corpus files. A case usually encodes a known text, loads it next to a dictionary naming
// the filters, calls Inflate(), and then checks data, dictionary and flags together, because
// decoding has to move all three in step. The encoders here are independent of the class, so a
// mistake shared by its Inflate() and Deflate() cannot cancel out. Failures are matched by the
// throwing method's name and the message, so rewording either breaks these tests.
const char* const kInflate = "CPdfStream::Inflate()";
const char* const kDeflate = "CPdfStream::Deflate()";
const char* const kDecode85 = "CPdfStream::Decode85()";

// compressBound() gives the worst-case size, so compress2() cannot run out of room. `size` goes in
// as the capacity and comes back as the bytes written, which is why the string is trimmed
// afterwards.
std::string ZlibCompress(const std::string& data)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), data.size(), 9),
              Z_OK);
    out.resize(size);
    return out;
}

std::string ZlibUncompress(const std::string& data, size_t expectedSize)
{
    uLongf size = expectedSize;
    // The spare byte lets output that is one byte too long show up in the caller's comparison, and
    // gives zlib a non-empty buffer when the expected text is empty. Anything longer still makes
    // uncompress() fail.
    std::string out(expectedSize + 1, '\0');
    size = out.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(data.data()), data.size()),
              Z_OK);
    out.resize(size);
    return out;
}

// Packs four bytes at a time, high byte first, into a 32-bit number and writes it as five base-85
// digits starting at '!'. A short last group of n bytes is padded with zeros and written as n + 1
// characters, which is how a decoder learns its length.
std::string Ascii85(const std::string& data)
{
    std::string out;
    for (size_t i = 0; i < data.size(); i += 4) {
        const size_t n = std::min<size_t>(4, data.size() - i);
        uint32_t value = 0;
        for (size_t j = 0; j < 4; ++j)
            value = value << 8 | (j < n ? static_cast<unsigned char>(data[i + j]) : 0);
        // Only a full group may shrink to 'z', since 'z' always stands for four bytes. A short
        // group of zeros has to be spelled out as '!' characters or its length would be lost.
        if (n == 4 && value == 0) {
            out += 'z';
            continue;
        }
        char group[5];
        // The remainder yields the lowest digit first, so the group is filled from the back.
        for (int j = 4; j >= 0; --j) {
            group[j] = static_cast<char>('!' + value % 85);
            value /= 85;
        }
        // For a lone '!' (0x21) the padded value is 0x21000000, whose first two digits are 10 and
        // 51, so "+T" is written. The same pair ends one of the inputs in the Ascii85Groups test.
        out.append(group, n + 1);
    }
    return out + "~>";
}

// Passes the length explicitly because decoded data may hold zero bytes, where a plain C string
// would stop.
std::string Data(const CPdfStream& stream)
{
    return std::string(stream.GetData(), stream.GetDataLength());
}

// A stream as loaded from a file: encoded, with this dictionary text.
CPdfStream Loaded(const std::string& dictionary, const std::string& data)
{
    int consumed = 0;
    CPdfStream stream;
    stream.GetDictionary().CopyFrom(
        *CPdfDictionary::ParseFromBuf(dictionary.data(), int(dictionary.size()), consumed));
    // Without a second argument SetData() leaves the stream marked as still encoded, which
    // Inflate() requires; passing true marks it decoded.
    stream.SetData(data);
    return stream;
}

const std::string kText = "BT /F1 12 Tf 72 712 Td (Hello -8-Your Name-8-) Tj ET\n";

TEST(StreamCodecs, FilterChainsDecodeInOrderAndLoseTheirFilter)
{
    struct ChainCase {
        const char* dictionary;
        std::string data;
    };
    // The data is built from the inside out: the last filter in the list is applied first when
    // encoding. In the last case /Filter and /F each name one flate step, so the text is
    // compressed twice and both entries must be used and removed.
    const ChainCase cases[] = {
        {"<</Filter [/ASCII85Decode /FlateDecode] /DecodeParms null>>", Ascii85(ZlibCompress(kText))},
        {"<</Filter [/A85 /Fl]>>", Ascii85(ZlibCompress(kText))},
        {"<</Filter /FlateDecode>>", ZlibCompress(kText)},
        {"<</F /Fl /FunctionType 4>>", ZlibCompress(kText)},
        {"<</Filter [/Fl] /F [/Fl]>>", ZlibCompress(ZlibCompress(kText))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictionary);
        CPdfStream stream = Loaded(c.dictionary, c.data);
        stream.Inflate();
        EXPECT_EQ(Data(stream), kText);
        EXPECT_TRUE(stream.IsDecoded());
        // Data that arrived compressed is flagged to be compressed again on save, unlike the
        // stream without a filter in the next test.
        EXPECT_TRUE(stream.GetCompressOnSave());
        EXPECT_EQ(stream.GetDictionary().Lookup("Filter"), nullptr);
        EXPECT_EQ(stream.GetDictionary().Lookup("F"), nullptr);
        EXPECT_EQ(Rendered(*stream.GetDictionary().Lookup("Length")), std::to_string(kText.size()));
    }
    // The parameters went with the filters.
    CPdfStream stream = Loaded(cases[0].dictionary, cases[0].data);
    stream.Inflate();
    EXPECT_EQ(stream.GetDictionary().Lookup("DecodeParms"), nullptr);
}

TEST(StreamCodecs, StreamsWithoutFilterOrWithAFunctionTypeFirst)
{
    // No filter: decoded as it is, and never compressed on save.
    CPdfStream plain = Loaded("<</Length 5>>", "plain");
    plain.Inflate();
    EXPECT_TRUE(plain.IsDecoded());
    EXPECT_FALSE(plain.GetCompressOnSave());
    // With the compress-on-save flag off, Deflate() returns without touching the data or the
    // decoded flag, and does not throw.
    plain.Deflate();
    EXPECT_EQ(Data(plain), "plain");
    EXPECT_TRUE(plain.IsDecoded());

    // /FunctionType comes before anything but "F" and "Filter" names it ends
    // the visit: the stream is left as it is, flags included.
    for (const char* dictionary : {"<</FunctionType 0>>", "<</Filter [/FlateDecode] /FunctionType 0>>"}) {
        SCOPED_TRACE(dictionary);
        const std::string data = ZlibCompress(kText);
        CPdfStream function = Loaded(dictionary, data);
        function.Inflate();
        EXPECT_EQ(Data(function), data);
        EXPECT_FALSE(function.IsDecoded());
        EXPECT_TRUE(function.GetCompressOnSave());
    }

    // An empty stream is left alone, flags included.
    CPdfStream empty = Loaded("<</Filter /FlateDecode>>", "");
    empty.Inflate();
    EXPECT_FALSE(empty.IsDecoded());
    EXPECT_NE(empty.GetDictionary().Lookup("Filter"), nullptr);
}

TEST(StreamCodecs, UnsupportedFiltersAndWrongStatesFail)
{
    struct FailCase {
        const char* dictionary;
        const char* message;
    };
    // The data is not valid zlib, yet the lists starting with /FlateDecode must report
    // "Unsupported filter". That proves the whole list is checked before any step runs; otherwise
    // the first step would fail with the inflate message. An indirect reference gets its own
    // message as the whole /Filter value, but counts as an unsupported filter inside an array.
    const FailCase cases[] = {
        {"<</Filter /CCITTFaxDecode>>", "Unsupported filter"},
        {"<</Filter [/FlateDecode /DCTDecode]>>", "Unsupported filter"},
        {"<</Filter [/FlateDecode (FlateDecode)]>>", "Unsupported filter"},
        {"<</Filter [/FlateDecode 4 0 R]>>", "Unsupported filter"},
        {"<</Filter 4 0 R>>", "Ref object. todo list"},
        {"<</Filter /FlateDecode>>", "Failed to inflate data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictionary);
        CPdfStream stream = Loaded(c.dictionary, "not a zlib stream");
        EXPECT_TRUE(ThrowsPdfExcpt([&] { stream.Inflate(); }, kInflate, c.message));
        EXPECT_EQ(Data(stream), "not a zlib stream");
        EXPECT_FALSE(stream.IsDecoded());
    }

    // Neither stream has a dictionary entry, so the state flag alone decides these two errors.
    CPdfStream decoded;
    decoded.SetData("x", true);
    EXPECT_TRUE(ThrowsPdfExcpt([&] { decoded.Inflate(); }, kInflate, "The stream is already uncompressed"));
    CPdfStream encoded;
    encoded.SetData("x");
    EXPECT_TRUE(ThrowsPdfExcpt([&] { encoded.Deflate(); }, kDeflate, "The stream is already compressed"));
}

// After a failure in the filter loop the filters already applied stay
// applied and the dictionary still names them all.
TEST(StreamCodecs, FailureInsideTheChainKeepsEarlierSteps)
{
    CPdfStream stream = Loaded("<</Filter [/A85 /Fl]>>", Ascii85("not a zlib stream"));
    EXPECT_TRUE(ThrowsPdfExcpt([&] { stream.Inflate(); }, kInflate, "Failed to inflate data"));
    EXPECT_EQ(Data(stream), "not a zlib stream");
    EXPECT_NE(stream.GetDictionary().Lookup("Filter"), nullptr);
}

TEST(StreamCodecs, InflateKeepsAtMostAHundredTimesTheInput)
{
    // Two sizes: one within the first output chunk, one that needs growing.
    for (const size_t size : {size_t(300000), size_t(20000000)}) {
        SCOPED_TRACE(size);
        // Mostly zeros, to compress far beyond a hundredfold, with a changing mark every 4096
        // bytes so that a chunk lost, repeated or misplaced while the output grows would show.
        std::string plain(size, '\0');
        for (size_t i = 0; i < size; i += 4096)
            plain[i] = static_cast<char>(i / 4096);
        const std::string compressed = ZlibCompress(plain);
        // Guards the premise: if the data compressed less well, the limit would never be reached
        // and the length check below would mean nothing.
        ASSERT_GT(plain.size(), 100 * compressed.size());
        CPdfStream stream = Loaded("<</Filter /FlateDecode>>", compressed);
        stream.Inflate();
        // Reaching the limit is not an error. The output is cut at exactly 100 times the
        // compressed size and the rest is dropped without an exception.
        EXPECT_EQ(stream.GetDataLength(), int(100 * compressed.size()));
        EXPECT_TRUE(Data(stream) == plain.substr(0, 100 * compressed.size()));
    }
}

// Input that simply stops early is accepted with the part that could be decoded, while data with
// an invalid zlib header throws. The check that some output exists keeps the prefix comparison
// from passing on an empty result.
TEST(StreamCodecs, TruncatedFlateDataKeepsWhatWasDecoded)
{
    std::string plain;
    for (int i = 0; i < 5000; ++i)
        plain += std::to_string(i) + " ";
    const std::string compressed = ZlibCompress(plain);
    CPdfStream stream = Loaded("<</Filter /FlateDecode>>", compressed.substr(0, compressed.size() / 2));
    stream.Inflate();
    EXPECT_TRUE(stream.IsDecoded());
    EXPECT_GT(stream.GetDataLength(), 0);
    EXPECT_EQ(Data(stream), plain.substr(0, stream.GetDataLength()));
}

TEST(StreamCodecs, Ascii85Groups)
{
    struct Case {
        std::string input;
        std::string output;
    };
    // Whitespace between digits is skipped, and whatever follows "~>" is ignored. A single
    // leftover character carries too few bits for a byte, so "!~>" decodes to nothing.
    const Case cases[] = {
        {"z~>", std::string(4, '\0')},
        {"87cURD]i,\"Ebo80~>", "Hello World!"},
        {"87cURD]i,\"Ebo80+T~>", "Hello World!!"}, // partial group of two characters: one byte
        {"87cU\r\nRD] i,\t\"Ebo80~>ignored", "Hello World!"},
        {"~>", ""},
        {"!~>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        CPdfStream stream;
        // Decode85() reads from the buffer it is given and stores the result in the stream,
        // setting /Length even on a stream that started with an empty dictionary.
        stream.Decode85(c.input.data(), int(c.input.size()));
        EXPECT_EQ(Data(stream), c.output);
        EXPECT_EQ(Rendered(*stream.GetDictionary().Lookup("Length")), std::to_string(c.output.size()));
    }
    const std::string all = "\xFF\xFE\x01\x02\x03\x00\x00\x00\x00\x7F";
    CPdfStream roundTrip;
    const std::string encoded = Ascii85(all);
    roundTrip.Decode85(encoded.data(), int(encoded.size()));
    EXPECT_EQ(Data(roundTrip), all);

    // Digits run from '!' to 'u' (33 + 84 = 117), so 'v' is the first character out of range. 'z'
    // is legal only between groups, and '~' must be followed directly by '>', also when the input
    // ends there.
    const struct {
        std::string input;
        const char* message;
    } errors[] = {
        {"87z~>", "z inside ascii85 5-tuple"},
        {"87cUR~", "~ without > in ascii85 section"},
        {"87cUR~x", "~ without > in ascii85 section"},
        {"87cvR~>", "Bad character in ascii85 region"},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.input);
        CPdfStream stream;
        EXPECT_TRUE(ThrowsPdfExcpt([&] { stream.Decode85(e.input.data(), int(e.input.size())); }, kDecode85,
                                   e.message));
    }

    // Without the end marker nothing is stored.
    CPdfStream unterminated = Loaded("<</Filter /A85>>", "87cURD]i,\"Ebo80");
    // The source is the stream's own buffer, so the result may only be stored once the end marker
    // has been seen; storing earlier would overwrite the text expected below.
    unterminated.Decode85(unterminated.GetData(), unterminated.GetDataLength());
    EXPECT_EQ(Data(unterminated), "87cURD]i,\"Ebo80");
}

TEST(StreamCodecs, Ascii85AloneLeavesTheStreamEncoded)
{
    CPdfStream stream = Loaded("<</Filter /ASCII85Decode>>", Ascii85(kText));
    stream.Inflate();
    EXPECT_EQ(Data(stream), kText);
    // The ASCII85 step removes its filter but does not set the decoded flag by itself, whereas
    // ASCIIHexDecode alone does in the Ghostscript test. A false flag therefore does not prove
    // that filters are still left.
    EXPECT_FALSE(stream.IsDecoded());
    EXPECT_EQ(stream.GetDictionary().Lookup("Filter"), nullptr);
}

TEST(StreamCodecs, DeflateRoundTripsThroughZlib)
{
    std::string binary;
    // The pattern repeats every 2048 bytes, because 2048 * 7919 / 8 is a multiple of 256. That
    // gives deflate both varied bytes and long matches.
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 7919) >> 3);
    for (const std::string& plain : {kText, binary, std::string()}) {
        SCOPED_TRACE(plain.size());
        CPdfStream stream;
        // A filter entry left over from before must be replaced, not added to: after Deflate() the
        // dictionary names /FlateDecode alone.
        stream.GetDictionary().Set("Filter", CPdfName("ASCII85Decode"));
        stream.SetData(plain, true);
        stream.Deflate();
        EXPECT_FALSE(stream.IsDecoded());
        EXPECT_EQ(Rendered(*stream.GetDictionary().Lookup("Filter")), "/FlateDecode");
        EXPECT_EQ(Rendered(*stream.GetDictionary().Lookup("Length")), std::to_string(stream.GetDataLength()));
        // Checked with zlib before Inflate() runs, so the two methods cannot merely agree with
        // each other. Empty text also becomes a real, non-empty zlib stream, so Inflate() does not
        // treat it as the empty stream it leaves alone.
        EXPECT_EQ(ZlibUncompress(Data(stream), plain.size()), plain);

        stream.Inflate();
        EXPECT_EQ(Data(stream), plain);
        EXPECT_TRUE(stream.IsDecoded());
    }
}

// `plain` written through Ghostscript's encoding filters: `filters` is the
// PostScript that turns the output file on the stack into the filter the
// data is written to (each filter closing its target when closed).
std::string EncodedByGhostscript(const ScopedTempDir& dir, const std::string& plain,
                                 const std::string& filters)
{
    WriteFileBytes(dir.File("plain"), plain);
    // readstring leaves the piece read and a flag that turns false at end of file. The piece is
    // written before the flag is tested, so the short last one is not lost. Closing `out` flushes
    // the encoder, and the files are opened by path, hence -dNOSAFER.
    const std::string program =
        "/in (" + dir.File("plain") + ") (r) file def /out (" + dir.File("encoded") + ") (w) file " +
        filters +
        " def { in 4096 string readstring exch out exch writestring not {exit} if } loop "
        "out closefile quit";
    const CommandResult result = RunCommand("gs -q -dNODISPLAY -dNOSAFER -c " + ShellQuote(program));
    EXPECT_EQ(result.exitCode, 0);
    return ReadFileBytes(dir.File("encoded"));
}

TEST(StreamCodecs, HexRunLengthAndLzwDecodeWhatGhostscriptEncodes)
{
    std::string plain;
    for (int i = 0; i < 3000; ++i)
        plain += "BT /F1 12 Tf (line " + std::to_string(i) + ") Tj ET\n";
    for (int i = 0; i < 20000; ++i)
        plain += static_cast<char>((i * 7919) >> (i % 5)); // bytes of every value, runs and repeats
    plain += std::string(1000, '\0');
    // 840 is a multiple of the row sizes used below: 40 bytes, 7 * 3 = 21 and 5 * 2 = 10. A size
    // that is already a multiple gains another 840 bytes, which does no harm.
    plain.resize((plain.size() / 840 + 1) * 840, 'x'); // whole rows for every predictor below

    struct EncodeCase {
        const char* dictionary;
        const char* postScript;
        bool thenZlib; // Ghostscript does the prediction, zlib compresses
    };
    // PostScript stacks filters from the file upwards, so the one named first is the last to touch
    // the data and the first in /Filter. CloseTarget passes the close on to the filter or file
    // below, without which its buffered end could be missing. The /DecodeParms array matches
    // /Filter by position, with null for a filter without parameters.
    const EncodeCase cases[] = {
        {"<</Filter /ASCIIHexDecode>>", "/ASCIIHexEncode filter", false},
        {"<</Filter /AHx>>", "/ASCIIHexEncode filter", false},
        {"<</Filter /RunLengthDecode>>", "0 /RunLengthEncode filter", false},
        {"<</Filter /RL>>", "100 /RunLengthEncode filter", false},
        {"<</Filter /LZWDecode>>", "/LZWEncode filter", false},
        {"<</Filter /LZW /DecodeParms <</EarlyChange 0>>>>", "<< /EarlyChange 0 >> /LZWEncode filter", false},
        {"<</Filter [/ASCIIHexDecode /LZWDecode] /DecodeParms [null <</EarlyChange 1>>]>>",
         "<< /CloseTarget true >> /ASCIIHexEncode filter << /CloseTarget true >> /LZWEncode filter", false},
        {"<</Filter /LZWDecode /DecodeParms <</Predictor 12 /Columns 40>>>>",
         "<< /CloseTarget true >> /LZWEncode filter << /Predictor 12 /Columns 40 /CloseTarget true >> "
         "/PNGPredictorEncode filter",
         false},
        {"<</Filter /FlateDecode /DecodeParms <</Predictor 15 /Columns 7 /Colors 3 /BitsPerComponent 8>>>>",
         "<< /Predictor 15 /Columns 7 /Colors 3 /BitsPerComponent 8 >> /PNGPredictorEncode filter", true},
        {"<</Filter /Fl /DP <</Predictor 2 /Columns 5 /Colors 2>>>>",
         "<< /Predictor 2 /Columns 5 /Colors 2 /BitsPerComponent 8 >> /PixelDifferenceEncode filter", true},
    };
    ScopedTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictionary);
        std::string encoded = EncodedByGhostscript(dir, plain, c.postScript);
        if (c.thenZlib)
            encoded = ZlibCompress(encoded);
        CPdfStream stream = Loaded(c.dictionary, encoded);
        stream.Inflate();
        // Compared as a bool so that a mismatch does not print the whole text.
        EXPECT_TRUE(Data(stream) == plain);
        EXPECT_TRUE(stream.IsDecoded());
        EXPECT_EQ(stream.GetDictionary().Lookup("Filter"), nullptr);
        EXPECT_EQ(stream.GetDictionary().Lookup("DecodeParms"), nullptr);
        EXPECT_EQ(stream.GetDictionary().Lookup("DP"), nullptr);
    }
}

TEST(StreamCodecs, HexRunLengthAndLzwEdgeCases)
{
    struct DecodeCase {
        const char* dictionary;
        std::string data;
        std::string plain;
    };
    // In the first run-length case 0x02 copies three bytes, 0xfd repeats the next one 257 - 253 =
    // 4 times, and 0x80 ends the data before "zz". The literals are split because "abc" would
    // otherwise be read as part of the hex escape. The short LZW input holds code 256, then 45
    // ('-'), then six bits, too few for another code.
    const DecodeCase cases[] = {
        {"<</Filter /AHx>>", "48 65\n6c6C\t6F>ignored", "Hello"},
        {"<</Filter /AHx>>", "414>", "A@"}, // a last lone digit is followed by 0
        {"<</Filter /AHx>>", "4142", "AB"}, // no end marker: the data ends it
        {"<</Filter /RL>>",
         std::string("\x02"
                     "abc\xfdx\x80zz",
                     9),
         "abcxxxx"},
        {"<</Filter /RL>>",
         std::string("\x05"
                     "ab",
                     3),
         "ab"}, // truncated run keeps what is there
        // The example of the LZW description in the PDF reference.
        {"<</Filter /LZW>>", "\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01", "-----A---B"},
        {"<</Filter /LZW>>", "\x80\x0b\x60", "-"}, // no end-of-data code
        // PNG rows the parameters make impossible: the data stays as it is.
        {"<</Filter /Fl /DecodeParms <</Predictor 10 /Colors 536870913>>>>", ZlibCompress("abc"), "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        CPdfStream stream = Loaded(c.dictionary, c.data);
        stream.Inflate();
        EXPECT_EQ(Data(stream), c.plain);
    }

    struct FailCase {
        const char* dictionary;
        std::string data;
        const char* message;
    };
    // The zlib data of the predictor cases is valid, so their failure comes from the parameters.
    // At 8 bits each, 536870913 colors make 2^32 + 8 bits per row, which would wrap to 8 in 32
    // bits. Predictor 2 rejects this, while the PNG predictor in the table above leaves the data
    // alone.
    const FailCase failures[] = {
        {"<</Filter /AHx>>", "41 4G>", "Bad character in ASCIIHex data"},
        // 9-bit code 300 before the table holds 259 entries.
        {"<</Filter /LZW>>", std::string("\x96\x00", 2), "Failed to decode LZW data"},
        {"<</Filter /Fl /DecodeParms <</Predictor 7>>>>", ZlibCompress("abc"), "Unsupported filter"},
        {"<</Filter /Fl /DecodeParms <</Predictor 2 /Colors 536870913>>>>", ZlibCompress("abc"),
         "Unsupported filter"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.dictionary);
        CPdfStream stream = Loaded(f.dictionary, f.data);
        EXPECT_TRUE(ThrowsPdfExcpt([&] { stream.Inflate(); }, kInflate, f.message));
    }
}

// Inline images have no length of their own: where the encoded data ends is
// read from the data itself.
TEST(StreamCodecs, EncodedLengthFindsTheEndOfTheFirstFiltersData)
{
    const std::string zlib = ZlibCompress(kText);
    struct LengthCase {
        const char* filter;
        std::string data;
        std::optional<int> length;
    };
    // The length includes the end marker but not what follows: "41 42>" is 6 bytes, and the
    // run-length data ends with 0x80 at 7. Data that stops before its marker has no length, even a
    // zlib stream missing just its last byte. LZW data gives none either, although this sample
    // does contain its end code.
    const LengthCase cases[] = {
        {"ASCIIHexDecode", "41 42>\nEI", 6},
        {"AHx", "41 42", std::nullopt},
        {"A85", "87cURD]i,\"Ebo80~> EI", 17},
        {"ASCII85Decode", "87cUR", std::nullopt},
        {"RL",
         std::string("\x02"
                     "abc\xfdx\x80"
                     "EI",
                     9),
         7},
        {"RunLengthDecode",
         std::string("\x02"
                     "ab",
                     3),
         std::nullopt},
        {"Fl", zlib + "\nEI EI", int(zlib.size())},
        {"FlateDecode", zlib.substr(0, zlib.size() - 1), std::nullopt},
        {"FlateDecode", "not zlib EI", std::nullopt},
        {"LZWDecode", "\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01", std::nullopt},
        {"DCTDecode", "\xff\xd8", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // EncodedLength() lowers the budget it is given, so each case starts with a fresh one.
        size_t budget = 1 << 20;
        EXPECT_EQ(CPdfStream::EncodedLength(c.filter, c.data.data(), int(c.data.size()), budget), c.length);
        // Must agree with the table: filters for which this is false never yield a length.
        EXPECT_EQ(CPdfStream::MarksEncodedEnd(c.filter),
                  std::string(c.filter) != "LZWDecode" && std::string(c.filter) != "DCTDecode");
    }
    // Decoding spends the budget: a small stream that inflates to much is
    // not measured once it is spent.
    const std::string large = ZlibCompress(std::string(1 << 20, 'x'));
    size_t small = 1 << 16;
    EXPECT_EQ(CPdfStream::EncodedLength("Fl", large.data(), int(large.size()), small), std::nullopt);
    EXPECT_EQ(small, 0u);
    size_t enough = 3 << 20;
    EXPECT_EQ(CPdfStream::EncodedLength("Fl", large.data(), int(large.size()), enough), int(large.size()));
    // The charge is for decoded bytes, not for the few compressed ones: 3 MiB less the 1 MiB of
    // output leaves 2 MiB.
    EXPECT_EQ(enough, size_t(2) << 20);
}

} // namespace

namespace {

// Real streams of corpus files, as stored, decode to what qpdf decodes.
TEST(StreamCodecs, CorpusStreamsDecodeLikeQpdf)
{
    ScopedTempDir dir;
    for (const char* name : {"lin5.pdf", "11-pages.pdf", "examples-qtest-overlay-page-in.pdf"}) {
        SCOPED_TRACE(name);
        const std::string plain = dir.File(name);
        std::vector<CutObject> objects;
        std::string trailer;
        // Preserving the stream data keeps the original filters in place, so there is something
        // left to decode. The object numbers are used again below to ask qpdf about the same file.
        ASSERT_TRUE(CutObjectsWithQpdf(CorpusFile(name), plain, objects, trailer, "--stream-data=preserve"));
        int compared = 0;
        int ascii85 = 0;
        for (const CutObject& cut : objects) {
            auto indirect =
                CPdfIndirect::ParseFromBuf(cut.number, cut.generation, cut.text.data(), int(cut.text.size()));
            auto* stream = dynamic_cast<CPdfStream*>(indirect->GetObject());
            // Objects that are not streams give a null pointer here. Streams with parameters are
            // left to the next test.
            if (stream == nullptr || stream->GetDictionary().Lookup("Filter") == nullptr ||
                stream->GetDictionary().Lookup("DecodeParms") != nullptr)
                continue;
            // The comparison depends on the exact spacing Rendered() puts into arrays. If that
            // changed, these streams would be skipped silently, and only the counters after the
            // loop would notice.
            const std::string filters = Rendered(*stream->GetDictionary().Lookup("Filter"));
            if (filters != "/FlateDecode" && filters != "[ /ASCII85Decode /FlateDecode]")
                continue;
            SCOPED_TRACE(cut.number);
            // The cap is a hundred times what reaches the flate step.
            CPdfStream flateInput;
            // Works on a copy, because the size of the flate input has to be known before
            // Inflate() replaces the data of the stream itself.
            flateInput.SetData(Data(*stream));
            if (filters != "/FlateDecode") {
                flateInput.Decode85(stream->GetData(), stream->GetDataLength());
                ++ascii85;
            }
            const size_t cap = 100 * size_t(flateInput.GetDataLength());
            stream->Inflate();
            const CommandResult expected = QpdfShowObject(plain, cut.number, true);
            ASSERT_EQ(expected.exitCode, 0);
            // qpdf's output is cut to the same limit; substr() returns all of it when it is
            // shorter.
            EXPECT_TRUE(Data(*stream) == expected.output.substr(0, cap));
            ++compared;
        }
        // Without this, a file in which no stream matched would pass with nothing compared.
        EXPECT_GT(compared, 0);
        if (std::string(name) == "lin5.pdf") {
            EXPECT_GT(ascii85, 0);
        }
    }
}

} // namespace

namespace {

// The other filters, and row prediction, on real streams of corpus files:
// every stream decodes to what qpdf decodes.
TEST(StreamCodecs, CorpusStreamsOfOtherFiltersDecodeLikeQpdf)
{
    ScopedTempDir dir;
    for (const char* name :
         {"lin5.pdf", "image-streams-small.pdf", "stream-data.pdf", "filter-on-write.pdf"}) {
        SCOPED_TRACE(name);
        const std::string plain = dir.File(name);
        std::vector<CutObject> objects;
        std::string trailer;
        ASSERT_TRUE(CutObjectsWithQpdf(CorpusFile(name), plain, objects, trailer, "--stream-data=preserve"));
        int compared = 0;
        for (const CutObject& cut : objects) {
            auto indirect =
                CPdfIndirect::ParseFromBuf(cut.number, cut.generation, cut.text.data(), int(cut.text.size()));
            auto* stream = dynamic_cast<CPdfStream*>(indirect->GetObject());
            if (stream == nullptr || stream->GetDictionary().Lookup("Filter") == nullptr)
                continue;
            const std::string filters = Rendered(*stream->GetDictionary().Lookup("Filter"));
            // Picks the streams the previous test passes over: another filter, or any
            // /DecodeParms. DCT is left out because Inflate() throws on it.
            const bool other = filters.find("LZW") != std::string::npos ||
                               filters.find("RunLength") != std::string::npos ||
                               filters.find("ASCIIHex") != std::string::npos ||
                               stream->GetDictionary().Lookup("DecodeParms") != nullptr;
            if (!other || filters.find("DCT") != std::string::npos)
                continue;
            SCOPED_TRACE(cut.number);
            stream->Inflate();
            const CommandResult expected = QpdfShowObject(plain, cut.number, true);
            ASSERT_EQ(expected.exitCode, 0);
            // No limit is applied to qpdf's output here, so this holds only while no stream in
            // these files reaches the hundredfold cap. A new corpus file that expands further
            // would need the cut used above.
            EXPECT_TRUE(Data(*stream) == expected.output);
            ++compared;
        }
        EXPECT_GT(compared, 0);
    }
}

} // namespace
