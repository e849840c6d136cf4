/*
 * Checks that decrypting an object restores its strings and stream data and leaves everything else
 * as it was. The first tests encrypt known text with separate cipher routines under a key derived
 * here, build the object's file text around it, parse that and compare the result of Crypt() with
 * the plain text. Others cover object streams, an awkward final byte and damaged data. The last
 * test takes whole files encrypted by qpdf, lets the file reader derive the key and cut out the
 * objects, and compares each decrypted object with what qpdf shows. In all of them a stream's
 * length must be known before its body is parsed.
 */
#include "pdf/file/PdfFile.h"
#include "pdf/file/PdfXRef.h"
#include "pdf/lowlevel/PdfDecryptStream.h"
#include "pdf/objects/PdfObjects.h"

#include "support/CipherOracle.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Derives the key for one object as the PDF standard security handler does: MD5 over the file key,
// three bytes of the object number, two of the generation and, for AES, four fixed bytes. It is
// written out here apart from the library, so that a mistake there cannot cancel itself out.
Bytes ObjectKey(const Bytes& fileKey, int number, int generation, bool aes)
{
    Bytes material = fileKey;
    // Low bytes go first and higher ones are dropped: number 0x1234567 adds 67 45 23, and
    // generation 0x10002 adds 02 00.
    material.insert(material.end(),
                    {static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
                     static_cast<unsigned char>(number >> 16), static_cast<unsigned char>(generation),
                     static_cast<unsigned char>(generation >> 8)});
    if (aes) {
        material.insert(material.end(), {'s', 'A', 'l', 'T'});
    }
    Bytes key = OracleMd5(material);
    // An RC4 key is five bytes longer than the file key, but never more than the 16 bytes MD5
    // gives: a 5-byte file key makes a 10-byte object key, while 16 bytes stay at 16.
    key.resize(aes ? 16 : std::min<std::size_t>(fileKey.size() + 5, 16));
    return key;
}

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes AsBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string HexDigits(const Bytes& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}

// A null pointer or another type gives a marker text, so a missing entry shows up as a failed
// comparison and not as a crash. The length is passed on explicitly because decrypted strings may
// hold zero bytes.
std::string StringBytes(const IPdfObject* object)
{
    auto* string = dynamic_cast<const CPdfString*>(object);
    return string == nullptr ? "<not a string>" : std::string(string->GetData(), string->GetLength());
}

// An indirect object holding strings at every level a cipher must reach,
// encrypted the way a writer does for object (number, generation).
struct EncryptedObject {
    std::unique_ptr<CPdfIndirect> object;
    // The plain texts that went in, kept for comparison after decryption.
    std::string title, keyword, nested, streamData, streamTitle;
};

EncryptedObject MakeEncryptedObject(const Bytes& fileKey, bool aes, int number, int generation, bool asStream)
{
    // The seed is the object number, so the AES initialization vectors, and with them the whole
    // text, are the same on every run.
    std::mt19937 rng(static_cast<unsigned>(number));
    const Bytes key = ObjectKey(fileKey, number, generation, aes);
    // Each string is encrypted on its own, with a fresh initialization vector for AES and a
    // restarted key stream for RC4. Hex digits keep the encrypted bytes from being read as
    // brackets or escapes.
    auto encrypt = [&](const std::string& plain) {
        return HexDigits(aes ? OracleAesCbcPdf(key, RandomBytes(rng, 16), AsBytes(plain))
                             : OracleRc4(key, AsBytes(plain)));
    };
    EncryptedObject result;
    result.title = "A title (with parens)";
    // The length is given because the text holds a zero byte, at which the constructor would
    // otherwise stop.
    result.keyword = std::string("bin\0ary\xff", 8);
    result.nested = "nested in an array in a dictionary";
    result.streamData = "BT /F1 12 Tf (Hello -8-Name-8-) Tj ET";
    result.streamTitle = "in the stream dictionary";
    // The dictionary is left open so that a stream can add its own entries. /Name, /Count and the
    // references are there to prove that a cipher leaves them alone, and /Empty that a string with
    // no bytes, not even an initialization vector, is accepted.
    const std::string dict = "<< /Title <" + encrypt(result.title) + "> /Name /Plain /Count 3 /Keywords [<" +
                             encrypt(result.keyword) + "> 12 0 R << /Deep [<" + encrypt(result.nested) +
                             ">] >>] /Empty () /Ref 4 0 R";
    std::string body;
    if (asStream) {
        const Bytes data = aes ? OracleAesCbcPdf(key, RandomBytes(rng, 16), AsBytes(result.streamData))
                               : OracleRc4(key, AsBytes(result.streamData));
        // The data goes in as raw bytes, which may look like a line end or a keyword. /Length
        // therefore states the encrypted size, so that the parser need not search for the end.
        body = dict + " /T <" + encrypt(result.streamTitle) + "> /Length " + std::to_string(data.size()) +
               " >>\nstream\n" + AsString(data) + "\nendstream";
    } else {
        body = dict + " >>";
    }
    const std::string text =
        std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    result.object =
        CPdfIndirect::ParseFromBuf(number, generation, text.data(), static_cast<int>(text.size()));
    return result;
}

// Walks down to every string by the path MakeEncryptedObject() gave it: /Keywords holds one at
// index 0 and, at index 2, a dictionary whose /Deep array holds the innermost one. A failed ASSERT
// leaves only this function, so the calling loop goes on with its next case.
void ExpectDecrypted(EncryptedObject& encrypted, bool asStream)
{
    IPdfObject* direct = encrypted.object->GetObject();
    CPdfDictionary* dict = asStream ? &dynamic_cast<CPdfStream*>(direct)->GetDictionary()
                                    : dynamic_cast<CPdfDictionary*>(direct);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(StringBytes(dict->Lookup("Title")), encrypted.title);
    auto* keywords = dynamic_cast<CPdfArray*>(dict->Lookup("Keywords"));
    ASSERT_NE(keywords, nullptr);
    EXPECT_EQ(StringBytes(keywords->GetAt(0)), encrypted.keyword);
    auto* deep = dynamic_cast<CPdfDictionary*>(keywords->GetAt(2));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(StringBytes(dynamic_cast<CPdfArray*>(deep->Lookup("Deep"))->GetAt(0)), encrypted.nested);
    EXPECT_EQ(StringBytes(dict->Lookup("Empty")), "");
    EXPECT_EQ(dynamic_cast<CPdfName*>(dict->Lookup("Name"))->RenderToString(), "/Plain");
    EXPECT_EQ(dynamic_cast<CPdfNumeric*>(dict->Lookup("Count"))->GetInt(), 3);
    EXPECT_EQ(dynamic_cast<CPdfIndirectRef*>(dict->Lookup("Ref"))->GetNumber(), 4);
    if (asStream) {
        auto* stream = dynamic_cast<CPdfStream*>(direct);
        EXPECT_EQ(std::string(stream->GetData(), stream->GetDataLength()), encrypted.streamData);
        EXPECT_EQ(StringBytes(dict->Lookup("T")), encrypted.streamTitle);
        // /Length follows the data, which AES makes shorter.
        EXPECT_EQ(dynamic_cast<CPdfNumeric*>(dict->Lookup("Length"))->GetInt(), stream->GetDataLength());
    }
}

struct CryptCase {
    const char* what;
    bool aes;
    // In bytes, so 5 stands for 40 bits.
    std::size_t keyLength;
    // Passed on as the last argument of Crypt(). The key handed over is the file key either way,
    // so the right result must come out whether the indirect object or the parts inside it derive
    // the object key.
    bool keyIsObjectKey;
};

const CryptCase kCryptCases[] = {
    {"RC4 40-bit", false, 5, false},
    {"RC4 128-bit", false, 16, false},
    {"AES-128", true, 16, false},
    {"RC4 128-bit, object key made by the indirect object", false, 16, true},
    {"RC4 40-bit, object key made by the indirect object", false, 5, true},
    {"AES-128, object key made by the indirect object", true, 16, true},
};

TEST(ObjectCryptTest, DecryptsEveryStringAndStreamOfAnObjectAndNothingElse)
{
    std::mt19937 rng(99);
    for (const CryptCase& c : kCryptCases) {
        for (bool asStream : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (asStream ? ", stream" : ", dictionary"));
            const Bytes fileKey = RandomBytes(rng, c.keyLength);
            // Numbers beyond three bytes: only the low bytes go into the key.
            for (auto [number, generation] : {std::pair{7, 0}, std::pair{0x1234567, 0x10002}}) {
                // Crypt() changes the object in place, so each round needs a freshly encrypted
                // one.
                EncryptedObject encrypted = MakeEncryptedObject(fileKey, c.aes, number, generation, asStream);
                // The number and generation passed in are not used: the
                // indirect object passes its own.
                encrypted.object->Crypt(fileKey.data(), static_cast<int>(fileKey.size()),
                                        c.aes ? kCryptAlgorithmAes : kCryptAlgorithmRc4, 999, 9, 1,
                                        c.keyIsObjectKey);
                ExpectDecrypted(encrypted, asStream);
            }
        }
    }
}

TEST(ObjectCryptTest, StringsInsideObjectStreamsAreLeftAlone)
{
    // The object stream holding them was decrypted as a whole.
    const Bytes fileKey(16, 7);
    CPdfString hexForm;
    hexForm.SetHexDigits("414243", 6);
    // Kind 2 marks an object from an object stream. No cipher runs, but the digits are still
    // turned into bytes: 41 42 43 reads as "ABC".
    hexForm.Crypt(fileKey.data(), 16, kCryptAlgorithmRc4, 5, 0, 2, false);
    EXPECT_TRUE(hexForm.IsBytes());
    EXPECT_EQ(StringBytes(&hexForm), "ABC");

    // A stream cannot sit in an object stream: its data is decrypted whatever the kind.
    CPdfStream stream;
    // Here the stream itself is called, with no indirect object to put in its own numbers, so the
    // 5 and 0 passed to Crypt() do go into the key and must match these.
    const Bytes key = ObjectKey(fileKey, 5, 0, false);
    stream.SetData(AsString(OracleRc4(key, AsBytes("data"))));
    stream.Crypt(fileKey.data(), 16, kCryptAlgorithmRc4, 5, 0, 2, false);
    EXPECT_EQ(std::string(stream.GetData(), stream.GetDataLength()), "data");
}

// AES data whose last byte is a CR, written with an LF before "endstream":
// the two look like one CR LF line end, and only /Length (direct, or as the
// loader resolves it) tells that the CR is data. Dropping it lost the last
// block and so the stream.
TEST(ObjectCryptTest, AesStreamEndingInCarriageReturnKeepsItsLastByte)
{
    const Bytes fileKey(16, 0x42);
    const Bytes key = ObjectKey(fileKey, 7, 0, true);
    const std::string plain = "BT /F1 12 Tf (Hello) Tj ET";
    Bytes data;
    // Another seed changes only the initialization vector, and through it the last encrypted byte.
    // About one seed in 256 gives a CR, so the limit only stops the loop if something is badly
    // wrong.
    for (unsigned seed = 0; seed < 100000 && (data.empty() || data.back() != '\r'); ++seed) {
        std::mt19937 rng(seed);
        data = OracleAesCbcPdf(key, RandomBytes(rng, 16), AsBytes(plain));
    }
    ASSERT_EQ(data.back(), '\r');
    const std::string length = std::to_string(data.size());
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct /Length" : "/Length by reference");
        const std::string text = "7 0 obj\n<< /Length " + (direct ? length : std::string("8 0 R")) +
                                 " >>\nstream\n" + AsString(data) + "\nendstream\nendobj\n";
        auto object = CPdfIndirect::ParseFromBuf(7, 0, text.data(), static_cast<int>(text.size()));
        if (!direct)
            object->SetResolvedStreamLength(static_cast<int>(data.size()));
        // The 26 plain bytes are padded to 32 and, with the initialization vector, make 48. If the
        // CR were taken for part of the line end, 47 would be left and the last block would be
        // incomplete.
        object->Crypt(fileKey.data(), 16, kCryptAlgorithmAes, 7, 0, 1, false);
        auto* stream = dynamic_cast<CPdfStream*>(object->GetObject());
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(std::string(stream->GetData(), stream->GetDataLength()), plain);
    }
}

TEST(ObjectCryptTest, DamagedAesStringsShrinkInsteadOfFailing)
{
    const Bytes fileKey(16, 3);
    // Up to 16 bytes there is at most an initialization vector, so nothing may remain. 17 and 31
    // bytes add a broken block, for which the result may be anything up to 16 bytes long.
    for (std::size_t length : {1u, 15u, 16u, 17u, 31u}) {
        CPdfString string(std::string(length, 'x').data(), static_cast<int>(length));
        string.Crypt(fileKey.data(), 16, kCryptAlgorithmAes, 1, 0, 1, false);
        // Only whole blocks after the IV carry data.
        EXPECT_LE(string.GetLength(), length <= 16 ? 0 : 16) << "length " << length;
    }
}

// Real files: qpdf encrypts a sample; our file reader derives the key and
// cuts out each object, and every object our Crypt decrypts must read as
// qpdf reads it. This is the loader's decryption pass, step by step.
struct FileCase {
    const char* name;
    int keyBits;
    bool useAes;
    bool forceV4;
    // Besides leaving metadata readable, this setting goes into the derivation of the file key, so
    // the key comparison below covers it as well.
    bool cleartextMetadata;
    bool objectStreams;
};

const FileCase kFileCases[] = {
    {"rc4-40", 40, false, false, false, false},
    {"rc4-128", 128, false, false, false, false},
    {"rc4-128-object-streams", 128, false, false, false, true},
    {"v4-rc4", 128, false, true, false, false},
    {"v4-rc4-clear-metadata", 128, false, true, true, false},
    {"v4-aes", 128, true, false, false, false},
    {"v4-aes-object-streams", 128, true, false, false, true},
    {"v4-aes-clear-metadata", 128, true, false, true, false},
};

// ParseFromBuf() accepts only text between "obj" and "endobj", so qpdf's bare output is wrapped
// first. The indirect object owns what it parsed and dies on return, hence the clone; an empty
// body gives null.
std::unique_ptr<IPdfObject> ParseQpdfObject(int number, const std::string& text)
{
    const std::string wrapped = std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
    auto indirect = CPdfIndirect::ParseFromBuf(number, 0, wrapped.data(), static_cast<int>(wrapped.size()));
    IPdfObject* direct = indirect->GetObject();
    return direct ? direct->Clone() : nullptr;
}

// Strings written in hex whatever form they were read in: an encrypted
// file holds its strings in whichever form its encrypted bytes suit.
void WriteStringsInHex(IPdfObject& object)
{
    if (object.GetType() == PdfObjectType::String) {
        static_cast<CPdfString&>(object).SetLiteral(false);
    } else if (object.GetType() == PdfObjectType::Array) {
        const auto& array = static_cast<CPdfArray&>(object);
        for (int i = 0; i < array.GetCount(); ++i)
            WriteStringsInHex(*array.GetAt(i));
    } else if (object.GetType() == PdfObjectType::Dictionary) {
        static_cast<CPdfDictionary&>(object).ForEach(
            [](const std::string&, IPdfObject& value) { WriteStringsInHex(value); });
    }
}

std::string HexRendering(IPdfObject& object)
{
    WriteStringsInHex(object);
    return dynamic_cast<IPdfRenderable&>(object).RenderToString();
}

// Takes the dictionary by value, so that neither the removal nor the switch to hex touches the
// stream it came from. /Length is left out because ours follows the decrypted data, while qpdf's
// may still give the encrypted size.
std::string RenderWithoutLength(CPdfDictionary dict)
{
    dict.Remove("Length");
    return HexRendering(dict);
}

TEST(ObjectCryptTest, EveryObjectOfQpdfEncryptedFilesReadsAsQpdfReadsIt)
{
    ScopedTempDir dir;
    const std::string plain = WriteSamplePdf(dir.File("plain.pdf"));
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".pdf");
        EncryptionOptions options; // no owner password: the loader needs owner access
        options.keyBits = c.keyBits;
        options.useAes = c.useAes;
        options.forceV4 = c.forceV4;
        options.cleartextMetadata = c.cleartextMetadata;
        if (c.objectStreams) {
            options.extraArguments = {"--object-streams=generate"};
        }
        ASSERT_TRUE(MakeEncryptedCopy(plain, path, options));

        CPdfFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.IsEncrypted());
        const CPdfXRef& xref = *file.GetXRef();
        EXPECT_TRUE(xref.IsOwnerPasswordOk());
        // Compared before any object is read: with a wrong key everything below would fail too,
        // and this line names the cause.
        EXPECT_EQ(ToHex(xref.GetFileKey(), static_cast<std::size_t>(xref.GetKeyLength())),
                  QpdfEncryptionKeyHex(path));
        EXPECT_EQ(xref.GetAlgorithm(), c.useAes ? kCryptAlgorithmAes : kCryptAlgorithmRc4);

        const std::vector<int>& xrefStreams = xref.GetXRefStreamNumbers();
        int streams = 0, others = 0, inObjectStreams = 0;
        // Object 0 is the head of the free list and never holds an object.
        for (int number = 1; number < xref.GetSize(); ++number) {
            const XRefEntry& entry = xref.GetEntry(number);
            if (entry.kind == 0 || number == xref.GetEncryptNum() ||
                std::find(xrefStreams.begin(), xrefStreams.end(), number) != xrefStreams.end()) {
                continue; // free, or not encrypted
            }
            int length = 0;
            std::unique_ptr<unsigned char[]> raw = file.GetRawObject(number, length);
            ASSERT_NE(raw, nullptr) << "object " << number;
            const std::string text(reinterpret_cast<const char*>(raw.get()),
                                   static_cast<std::size_t>(length));
            // Names are not encrypted, so the type of an object stream can be read from its
            // dictionary before decryption.
            if (text.find("ObjStm") != std::string::npos) {
                continue; // unpacked, not kept
            }
            // Objects inside an object stream have generation 0 by definition, whatever their
            // entry holds in that field.
            const int generation = entry.kind == 2 ? 0 : entry.generation;
            auto object = CPdfIndirect::ParseFromBuf(number, generation, text.data(), length);
            // For kind 2 this leaves the strings as they are, so GetRawObject() must already have
            // taken the text from a decrypted object stream.
            object->Crypt(xref.GetFileKey(), xref.GetKeyLength(), xref.GetAlgorithm(), number, generation,
                          entry.kind, false);

            const CommandResult shown = QpdfShowObject(path, number, false, "", generation);
            ASSERT_EQ(shown.exitCode, 0);
            SCOPED_TRACE("object " + std::to_string(number) + ": " + shown.output);
            if (auto* stream = dynamic_cast<CPdfStream*>(object->GetObject())) {
                ++streams;
                // Raw means decrypted but with the filters still applied, the same state our
                // stream is in, since nothing has decoded it.
                EXPECT_EQ(std::string(stream->GetData(), stream->GetDataLength()),
                          QpdfShowRawStream(path, number, "", generation).output);
                // For a stream, qpdf prints a line of its own before the dictionary, so parsing
                // starts at the first "<<". Output without one makes substr() throw, and the test
                // fails.
                auto expected = ParseQpdfObject(number, shown.output.substr(shown.output.find("<<")));
                auto* expectedDict = dynamic_cast<CPdfDictionary*>(expected.get());
                ASSERT_NE(expectedDict, nullptr);
                EXPECT_EQ(RenderWithoutLength(stream->GetDictionary()), RenderWithoutLength(*expectedDict));
            } else {
                ++others;
                inObjectStreams += entry.kind == 2;
                auto expected = ParseQpdfObject(number, shown.output);
                ASSERT_NE(expected, nullptr);
                EXPECT_EQ(HexRendering(*object->GetObject()), HexRendering(*expected));
            }
        }
        // The sample gives the same counts in every case, because object streams and
        // cross-reference streams are skipped above. Fixed numbers keep the test from passing when
        // the loop has skipped objects it should have compared.
        EXPECT_EQ(streams, 1);
        EXPECT_EQ(others, 6);
        // Packed objects must turn up exactly when qpdf was told to make object streams; otherwise
        // those cases would only repeat the plain ones.
        EXPECT_EQ(inObjectStreams > 0, c.objectStreams);
    }
}

} // namespace
