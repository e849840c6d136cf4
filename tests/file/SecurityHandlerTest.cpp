/*
 * Checks how the standard security handler reads Encrypt dictionaries, tests passwords and derives
 * the file key. Dictionaries come from three sources: files encrypted by qpdf, PDF text typed into
 * a table, and corpus files opened through CPdfFile. For the qpdf files, ReadEncryptionInfo cuts
 * the trailer and the Encrypt dictionary out of the raw bytes, HandlerFor builds a handler on
 * them, and CheckPasswords must run before the key is compared with qpdf's. The encrypted copies
 * are written once per suite into a shared directory, which the tests then just read.
 */
#include "pdf/base/PdfExcpt.h"
#include "pdf/file/PdfFile.h"
#include "pdf/file/PdfXRef.h"
#include "pdf/file/StandardSecurityHandler.h"
#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDecryptStream.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfMemoryStream.h"
#include "pdf/lowlevel/PdfParser2.h"
#include "pdf/objects/PdfString.h"

#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One object of the light object model read from PDF text.
CPdfObject2 ParseObject2(const std::string& text)
{
    // The parser has no cross-reference table behind it, so callers look at direct values or take
    // a reference as it stands with LookupRaw. One object is read and the rest of the text is
    // ignored, which lets callers pass everything from a position to the end of a file.
    CPdfParser2 parser(nullptr, new CPdfMemoryStream(reinterpret_cast<const unsigned char*>(text.data()), 0,
                                                     static_cast<int>(text.size())));
    CPdfObject2 object;
    parser.ReadObject(object);
    return object;
}

// The trailer and the Encrypt dictionary of a file with a classic xref
// table, as they stand in the file.
struct EncryptionInfo {
    // HandlerFor passes bare pointers to these two dictionaries, so keep the struct in scope for
    // as long as a handler made from it is in use.
    CPdfObject2 trailer;
    CPdfObject2 encrypt;
};

// Problems are recorded with ADD_FAILURE or EXPECT and the struct is returned as far as it was
// filled, because a function with a result can't use ASSERT. The password is needed by qpdf to
// list the entries, not by the code that reads the dictionaries.
EncryptionInfo ReadEncryptionInfo(const std::string& path, const std::string& password = "")
{
    const std::string file = ReadFileBytes(path);
    EncryptionInfo info;
    // The search runs from the end, so the last trailer of the file is taken. Adding 7 steps over
    // the word "trailer" to the dictionary behind it.
    const std::size_t trailerAt = file.rfind("trailer");
    if (trailerAt == std::string::npos) {
        ADD_FAILURE() << "no trailer in " << path;
        return info;
    }
    info.trailer = ParseObject2(file.substr(trailerAt + 7));
    CPdfObject2 encryptRef;
    if (!info.trailer.IsDict() || !info.trailer.GetDict()->LookupRaw("Encrypt", encryptRef).IsRef()) {
        ADD_FAILURE() << "no /Encrypt reference in " << path;
        return info;
    }
    // The position of the Encrypt dictionary comes from qpdf's table, which keeps this helper
    // independent of our own cross-reference reader. Kind 1 is required because only then is the
    // offset a byte position. From there the text reads like "9 0 obj", and parsing starts three
    // characters after the start of "obj".
    for (const XrefEntry& entry : QpdfXref(path, password)) {
        if (entry.number == encryptRef.GetRefNum() && entry.kind == 1) {
            const std::size_t body = file.find("obj", static_cast<std::size_t>(entry.offset));
            info.encrypt = ParseObject2(file.substr(body + 3));
        }
    }
    EXPECT_TRUE(info.encrypt.IsDict()) << "Encrypt dictionary not found in " << path;
    return info;
}

std::unique_ptr<CStandardSecurityHandler> HandlerFor(const EncryptionInfo& info)
{
    return std::make_unique<CStandardSecurityHandler>(nullptr, info.encrypt.GetDict(),
                                                      info.trailer.GetDict());
}

// The key is binary and may contain zero bytes, so its length comes from GetKeyLength, which
// counts bytes: 16 bytes give 32 hex digits.
std::string KeyHex(CSecurityHandler& handler)
{
    return ToHex(handler.GetFileKey(), static_cast<std::size_t>(handler.GetKeyLength()));
}

// One way to encrypt the sample and the values expected back from the handler. Mind the units:
// keyBits is in bits as qpdf takes it, keyLength in bytes, so 40 becomes 5 and 128 becomes 16.
struct CipherSetup {
    const char* name;
    int keyBits;
    bool useAes;
    bool forceV4;
    bool cleartextMetadata;
    // What the handler makes of the dictionary.
    int version;
    int revision;
    int algorithm;
    int keyLength;
};

// The V4 rows expect version 2 and revision 3: the handler treats such a dictionary like the older
// scheme with a 128-bit key, and the algorithm alone tells AES from RC4.
const CipherSetup kCipherSetups[] = {
    {"rc4-40", 40, false, false, false, 1, 2, kCryptAlgorithmRc4, 5},
    {"rc4-128", 128, false, false, false, 2, 3, kCryptAlgorithmRc4, 16},
    {"v4-rc4", 128, false, true, false, 2, 3, kCryptAlgorithmRc4, 16},
    {"v4-rc4-clear-metadata", 128, false, true, true, 2, 3, kCryptAlgorithmRc4, 16},
    {"v4-aes", 128, true, false, false, 2, 3, kCryptAlgorithmAes, 16},
    {"v4-aes-clear-metadata", 128, true, false, true, 2, 3, kCryptAlgorithmAes, 16},
};

// The user password stands before the owner password here, while CheckPasswords and CPdfFile::Open
// take the owner password first. Since all of them are plain strings, the compiler won't notice a
// swap.
struct PasswordSetup {
    const char* name;
    const char* user;
    const char* owner;
};

// An empty owner password is what the loader needs; a non-empty one with an
// empty user password is the common "protected" e-book; the last one has an
// owner password longer than the 32 bytes that count.
const PasswordSetup kPasswordSetups[] = {
    {"no-passwords", "", ""},
    {"owner-only", "", "Own3r"},
    {"user-and-long-owner", "Us3r", "an owner password longer than thirty-two bytes"},
};

// Encrypted copies of one sample file, made once for the whole suite.
class QpdfEncryptedFiles : public ::testing::Test {
protected:
    // Runs once before the first test of the suite and writes one file for each pair of cipher and
    // password setup, 6 times 3, so 18 files. Tests must not change them, since later tests read
    // the same copies.
    static void SetUpTestSuite()
    {
        s_dir = new ScopedTempDir;
        const std::string plain = WriteSamplePdf(s_dir->File("plain.pdf"));
        for (const CipherSetup& cipher : kCipherSetups) {
            for (const PasswordSetup& passwords : kPasswordSetups) {
                EncryptionOptions options;
                options.userPassword = passwords.user;
                options.ownerPassword = passwords.owner;
                options.keyBits = cipher.keyBits;
                options.useAes = cipher.useAes;
                options.forceV4 = cipher.forceV4;
                options.cleartextMetadata = cipher.cleartextMetadata;
                MakeEncryptedCopy(plain, Path(cipher, passwords), options);
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Gives names such as "rc4-40-owner-only.pdf". Setup and tests both come here for the name, so
    // each pair of names must stay unique or one copy would overwrite another.
    static std::string Path(const CipherSetup& cipher, const PasswordSetup& passwords)
    {
        return s_dir->File(std::string(cipher.name) + "-" + passwords.name + ".pdf");
    }

    static ScopedTempDir* s_dir;
};

ScopedTempDir* QpdfEncryptedFiles::s_dir = nullptr;

TEST_F(QpdfEncryptedFiles, ReadsEveryCipherSetupAsQpdfWroteIt)
{
    for (const CipherSetup& cipher : kCipherSetups) {
        SCOPED_TRACE(cipher.name);
        // The files without passwords are enough here, and CheckPasswords isn't called: these
        // values are known as soon as the constructor has read the dictionary.
        const EncryptionInfo info = ReadEncryptionInfo(Path(cipher, kPasswordSetups[0]));
        auto handler = HandlerFor(info);
        EXPECT_EQ(handler->GetVersion(), cipher.version);
        EXPECT_EQ(handler->GetRevision(), cipher.revision);
        EXPECT_EQ(handler->GetAlgorithm(), cipher.algorithm);
        EXPECT_EQ(handler->GetKeyLength(), cipher.keyLength);
        EXPECT_EQ(handler->GetEncryptMetadata(), !cipher.cleartextMetadata);
        // As a 32-bit number, -4 has every bit set but the lowest two.
        EXPECT_EQ(handler->GetPermissions(), -4); // qpdf's "allow everything"
    }
}

TEST_F(QpdfEncryptedFiles, PasswordsGiveAccessAndTheFileKeyThatQpdfDerives)
{
    for (const CipherSetup& cipher : kCipherSetups) {
        for (const PasswordSetup& passwords : kPasswordSetups) {
            const std::string path = Path(cipher, passwords);
            SCOPED_TRACE(path);
            // qpdf needs a valid password to list the entries of a locked file, so the user
            // password goes along.
            const EncryptionInfo info = ReadEncryptionInfo(path, passwords.user);
            const std::string owner = passwords.owner;
            const std::string user = passwords.user;
            // qpdf takes the user password as the owner password when none is given.
            const std::string effectiveOwner = owner.empty() ? user : owner;
            const std::string expectedKey = QpdfEncryptionKeyHex(path, effectiveOwner);
            ASSERT_FALSE(expectedKey.empty());

            auto handler = HandlerFor(info);
            // No passwords at all: opens when the user password is empty, with
            // owner access only when the owner password is empty as well.
            EXPECT_EQ(handler->CheckPasswords("", ""), user.empty());
            // When the user password isn't empty the check above has failed, and the handler holds
            // no key that could be compared with qpdf's.
            if (user.empty()) {
                // The user password is empty in this branch, so effectiveOwner is simply the owner
                // password: "no-passwords" must give owner access and "owner-only" must not.
                EXPECT_EQ(handler->IsOwnerPasswordOk(), effectiveOwner.empty());
                EXPECT_EQ(KeyHex(*handler), expectedKey);
            }
            // The owner password opens with owner access; the key is the same.
            handler = HandlerFor(info);
            // No user password is given and none is needed: in this scheme the O entry holds the
            // user password encrypted under the owner password. The long owner password also shows
            // that bytes after the 32nd do no harm.
            EXPECT_TRUE(handler->CheckPasswords(effectiveOwner, ""));
            EXPECT_TRUE(handler->IsOwnerPasswordOk());
            EXPECT_EQ(KeyHex(*handler), expectedKey);
            // The user password alone gives user access (unless it is the owner's too).
            handler = HandlerFor(info);
            EXPECT_TRUE(handler->CheckPasswords("", user));
            // The owner password passed in is empty, and it counts as a real attempt. It therefore
            // fits the files made without any password, and no others.
            EXPECT_EQ(handler->IsOwnerPasswordOk(), effectiveOwner.empty());
            EXPECT_EQ(KeyHex(*handler), expectedKey);
            // A wrong owner password falls back to the user password.
            handler = HandlerFor(info);
            // For the files without passwords this shows that a wrong owner password isn't quietly
            // replaced by the empty one, which would have given owner access.
            EXPECT_TRUE(handler->CheckPasswords("wrong", user));
            EXPECT_FALSE(handler->IsOwnerPasswordOk());
            // Wrong passwords are refused without an error.
            if (!user.empty()) {
                handler = HandlerFor(info);
                EXPECT_FALSE(handler->CheckPasswords("wrong", "wrong"));
            }
        }
    }
}

// Every object of the file read through the structure parser with the key
// our handler derived: strings as qpdf shows them, stream data through the
// decrypt and flate chain as qpdf decodes it.
TEST_F(QpdfEncryptedFiles, DerivedKeyOpensEveryObjectLikeQpdf)
{
    for (const CipherSetup& cipher : kCipherSetups) {
        const std::string path = Path(cipher, kPasswordSetups[0]);
        SCOPED_TRACE(path);
        const EncryptionInfo info = ReadEncryptionInfo(path);
        auto handler = HandlerFor(info);
        ASSERT_TRUE(handler->CheckPasswords("", ""));
        CPdfObject2 infoRef, encryptRef;
        ASSERT_TRUE(info.trailer.GetDict()->LookupRaw("Info", infoRef).IsRef());
        info.trailer.GetDict()->LookupRaw("Encrypt", encryptRef);
        const std::string file = ReadFileBytes(path);
        int streams = 0, titles = 0;
        // These files have a classic table and no object streams, so each entry's offset can be
        // used as a byte position.
        for (const XrefEntry& entry : QpdfXref(path)) {
            if (entry.number == encryptRef.GetRefNum()) {
                continue; // the Encrypt dictionary is not encrypted
            }
            SCOPED_TRACE("object " + std::to_string(entry.number));
            // The source starts at the object and runs to the end of the file; the parser finds
            // the object's end by itself. The bytes belong to `file`, which has to outlive the
            // parser.
            auto* source = new CPdfMemoryStream(reinterpret_cast<const unsigned char*>(file.data()),
                                                static_cast<int>(entry.offset),
                                                static_cast<int>(file.size() - entry.offset));
            CPdfParser2 parser(nullptr, source);
            parser.Shift(); // number
            parser.Shift(); // generation
            parser.Shift(); // obj
            CPdfObject2 object;
            // Number and generation go in with the key because RC4 and AESV2 mix them into a
            // separate key for each object. With the wrong pair the strings and streams would
            // decrypt to garbage. The three shifts above have taken the header away, so reading
            // starts at the body.
            parser.ReadObject(object, handler->GetFileKey(), handler->GetAlgorithm(), handler->GetKeyLength(),
                              entry.number, entry.generation);
            if (object.IsStream()) {
                ++streams;
                std::string decoded;
                CPdfStream2* stream = object.GetStream();
                for (int c = stream->GetChar(); c != kEndOfData; c = stream->GetChar()) {
                    decoded += static_cast<char>(c);
                }
                const CommandResult expected = QpdfShowObject(path, entry.number, true);
                ASSERT_EQ(expected.exitCode, 0);
                EXPECT_EQ(decoded, expected.output);
            } else if (entry.number == infoRef.GetRefNum()) {
                ++titles;
                ASSERT_TRUE(object.IsDict());
                CPdfObject2 title, author;
                object.GetDict()->Lookup("Title", title);
                EXPECT_EQ(title.GetStringBytes(), "Sample (with parentheses) and \\ backslash");
                object.GetDict()->Lookup("Author", author);
                // UTF-16 text with a byte order mark: FE FF 00 41 00 42. The length 6 is spelled
                // out because a string built from the bare literal would end at the first zero
                // byte.
                EXPECT_EQ(author.GetStringBytes(), std::string("\xfe\xff\0A\0B", 6));
            }
        }
        // The comparisons sit inside branches, so these counts prove that both were reached: the
        // page content once and the Info dictionary once.
        EXPECT_EQ(streams, 1);
        EXPECT_EQ(titles, 1);
    }
}

// The encrypted files of the shared corpus, opened by our file reader: the
// key must be the one qpdf derives, and owner access must follow the owner
// password.
struct CorpusCase {
    const char* file;
    const char* ownerPassword;
    // The value Open must return. When it is false the test stops after checking IsEncrypted, and
    // ownerAccess isn't looked at.
    bool opens;
    bool ownerAccess;
};

// The files with O=master appear twice. Without a password they open through their empty user
// password and give user access; with "master" the same file gives owner access.
const CorpusCase kCorpusCases[] = {
    {"V4.pdf", "", true, true},
    {"V4-aes.pdf", "", true, true},
    {"V4-clearmeta.pdf", "", true, true},
    {"V4-aes-clearmeta.pdf", "", true, true},
    {"enc-R2,V1.pdf", "", true, true},
    {"enc-R2,V1,O=master.pdf", "", true, false},
    {"enc-R2,V1,O=master.pdf", "master", true, true},
    {"enc-R3,V2.pdf", "", true, true},
    {"enc-R3,V2,O=master.pdf", "", true, false},
    {"enc-R3,V2,O=master.pdf", "master", true, true},
    {"encrypted-with-images.pdf", "", true, true},
    {"metadata-crypt-filter.pdf", "", true, false},
    {"minimal-signed-restricted.pdf", "", true, false},
    {"invalid-id-xref.pdf", "", true, false},
    // Its /Length is misspelt: the 40-bit default gives a key that fits no password.
    {"bad-encryption-length.pdf", "", false, false},
};

TEST(StandardSecurityHandlerTest, CorpusFilesOpenWithQpdfsKey)
{
    const std::string corpus = std::string(TAGSMITH_SHARED_DIR) + "/corpus/qpdf/";
    for (const CorpusCase& c : kCorpusCases) {
        const std::string path = corpus + c.file;
        SCOPED_TRACE(path);
        CPdfFile file;
        // Fatal, because the lines below dereference the cross-reference table, which is of use
        // only after a successful Open. A refused file must still report that it is encrypted.
        ASSERT_EQ(file.Open(path, c.ownerPassword), c.opens);
        EXPECT_TRUE(file.IsEncrypted());
        if (!c.opens) {
            continue;
        }
        const CPdfXRef& xref = *file.GetXRef();
        EXPECT_EQ(xref.IsOwnerPasswordOk(), c.ownerAccess);
        EXPECT_EQ(ToHex(xref.GetFileKey(), static_cast<std::size_t>(xref.GetKeyLength())),
                  QpdfEncryptionKeyHex(path, c.ownerPassword));
    }
}

// Encrypt dictionaries built by hand for the cases qpdf does not write.
struct DictCase {
    const char* what;
    std::string encrypt; // the Encrypt dictionary as PDF text
    const char* error;   // expected message, or nullptr when accepted
    // These three are compared for accepted dictionaries only; rows that expect an error fill them
    // with zeros.
    int version;
    int algorithm;
    int keyLength;
};

// 64 hex digits make 32 bytes, the shortest O and U the handler accepts. The contents are made up
// and fit no password. The order of these constants matters: kOU is built from kO and kU, and the
// table below from all three, and such objects are initialised from top to bottom.
const std::string kO = "<" + std::string(64, 'A') + ">";
const std::string kU = "<" + std::string(64, 'B') + ">";
const std::string kOU = " /O " + kO + " /U " + kU + " /P -4";

// kWeird is expected for entries that are missing, of the wrong type, too short or out of range;
// kUnsupported for a well-formed dictionary whose scheme the handler doesn't do.
const char kWeird[] = "Weird encryption info";
const char kUnsupported[] = "Unsupported version/revision of Standard security handler";

// The key lengths show how Length is read. At the top level it counts bits: 96 gives 12 bytes, 256
// would give 32 and is capped at 16, and none at all gives 5. In a crypt filter it counts bytes:
// 16 stays 16, and 128 is capped at 16. A filter without Length leaves the top-level value, so 40
// bits give 5 bytes. Revision 2 uses 5 bytes whatever Length says.
const DictCase kDictCases[] = {
    {"R2 ignores Length", "<< /Filter /Standard /V 1 /R 2 /Length 128" + kOU + " >>", nullptr, 1, 0, 5},
    {"R3 Length in bits", "<< /Filter /Standard /V 2 /R 3 /Length 96" + kOU + " >>", nullptr, 2, 0, 12},
    {"R3 without Length", "<< /Filter /Standard /V 2 /R 3" + kOU + " >>", nullptr, 2, 0, 5},
    {"R3 Length above 128 bits is capped", "<< /Filter /Standard /V 2 /R 3 /Length 256" + kOU + " >>",
     nullptr, 2, 0, 16},
    {"AESV2 crypt filter, Length in bytes",
     "<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> "
     "/StmF /StdCF /StrF /StdCF" +
         kOU + " >>",
     nullptr, 2, 1, 16},
    {"V2 crypt filter with Length in bits is capped",
     "<< /Filter /Standard /V 4 /R 4 /CF << /F << /CFM /V2 /Length 128 >> >> /StmF /F /StrF /F" + kOU + " >>",
     nullptr, 2, 0, 16},
    {"V2 crypt filter without Length keeps the top Length",
     "<< /Filter /Standard /V 4 /R 4 /Length 40 /CF << /F << /CFM /V2 >> >> /StmF /F /StrF /F" + kOU + " >>",
     nullptr, 2, 0, 5},
    {"strings and streams with different filters",
     "<< /Filter /Standard /V 4 /R 4 /CF << /A << /CFM /V2 >> /B << /CFM /AESV2 >> >> /StmF /A /StrF /B" +
         kOU + " >>",
     kUnsupported, 0, 0, 0},
    {"unknown crypt filter method",
     "<< /Filter /Standard /V 4 /R 4 /CF << /F << /CFM /None >> >> /StmF /F /StrF /F" + kOU + " >>",
     kUnsupported, 0, 0, 0},
    {"AES-256", "<< /Filter /Standard /V 5 /R 6 /Length 256" + kOU + " >>", kUnsupported, 0, 0, 0},
    {"missing V", "<< /Filter /Standard /R 3" + kOU + " >>", kWeird, 0, 0, 0},
    {"P not an integer", "<< /Filter /Standard /V 2 /R 3 /O " + kO + " /U " + kU + " /P 1.5 >>", kWeird, 0, 0,
     0},
    {"O a name", "<< /Filter /Standard /V 2 /R 3 /O /X /U " + kU + " /P -4 >>", kWeird, 0, 0, 0},
    {"O shorter than 32 bytes", "<< /Filter /Standard /V 2 /R 3 /O <0102> /U " + kU + " /P -4 >>", kWeird, 0,
     0, 0},
    {"U shorter than 32 bytes", "<< /Filter /Standard /V 2 /R 3 /O " + kO + " /U (short) /P -4 >>", kWeird, 0,
     0, 0},
    {"Length below 8 bits", "<< /Filter /Standard /V 2 /R 3 /Length 4" + kOU + " >>", kWeird, 0, 0, 0},
    {"crypt filter Length 0",
     "<< /Filter /Standard /V 4 /R 4 /CF << /F << /CFM /V2 /Length 0 >> >> /StmF /F /StrF /F" + kOU + " >>",
     kWeird, 0, 0, 0},
};

TEST(StandardSecurityHandlerTest, ReadsOrRefusesEncryptDictionaries)
{
    const CPdfObject2 trailer = ParseObject2("<< /ID [<0123456789abcdef> <00>] >>");
    for (const DictCase& c : kDictCases) {
        SCOPED_TRACE(c.what);
        const CPdfObject2 encrypt = ParseObject2(c.encrypt);
        ASSERT_TRUE(encrypt.IsDict());
        if (c.error != nullptr) {
            try {
                // The constructor does the refusing, so reaching the next line means that a bad
                // dictionary was taken.
                CStandardSecurityHandler handler(nullptr, encrypt.GetDict(), trailer.GetDict());
                ADD_FAILURE() << "accepted";
            } catch (const PdfExcpt& e) {
                EXPECT_EQ(e.GetContext(), "CStandardSecurityHandler");
                EXPECT_EQ(e.GetMessage(), c.error);
            }
            continue;
        }
        CStandardSecurityHandler handler(nullptr, encrypt.GetDict(), trailer.GetDict());
        EXPECT_EQ(handler.GetVersion(), c.version);
        EXPECT_EQ(handler.GetAlgorithm(), c.algorithm);
        EXPECT_EQ(handler.GetKeyLength(), c.keyLength);
        // Accepting a dictionary and accepting a password are separate steps: the first is up to
        // the constructor, the second just returns false.
        EXPECT_FALSE(handler.CheckPasswords("", "")) << "made-up O and U match no password";
    }
}

TEST(StandardSecurityHandlerTest, MissingOrOddIdCountsAsAnEmptyFileId)
{
    // The key is derived even when the check fails, so keys can be compared.
    const CPdfObject2 encrypt = ParseObject2("<< /Filter /Standard /V 2 /R 3 /Length 128" + kOU + " >>");
    // Each call builds a new handler on the same Encrypt dictionary, so the file ID in the trailer
    // is the only thing that can change the key.
    auto keyWithTrailer = [&](const char* trailerText) {
        const CPdfObject2 trailer = ParseObject2(trailerText);
        CStandardSecurityHandler handler(nullptr, encrypt.GetDict(), trailer.GetDict());
        EXPECT_FALSE(handler.CheckPasswords("", ""));
        return KeyHex(handler);
    };
    // The baseline: an ID array whose first string is really empty. The malformed trailers below
    // must all lead to this key.
    const std::string emptyId = keyWithTrailer("<< /ID [() ()] >>");
    EXPECT_EQ(keyWithTrailer("<< /Size 3 >>"), emptyId);
    EXPECT_EQ(keyWithTrailer("<< /ID [] >>"), emptyId);
    EXPECT_EQ(keyWithTrailer("<< /ID [1 2] >>"), emptyId);
    EXPECT_EQ(keyWithTrailer("<< /ID (not an array) >>"), emptyId);
    // Shows that the ID does go into the key. Without this line a handler that ignored the ID
    // would pass all the comparisons above.
    EXPECT_NE(keyWithTrailer("<< /ID [<01> <01>] >>"), emptyId);
    EXPECT_EQ(keyWithTrailer("<< /ID [<01> <02>] >>"), keyWithTrailer("<< /ID [(\\001) ()] >>"))
        << "only the first element counts, hex or literal alike";
}

TEST(StandardSecurityHandlerTest, OnlyTheStandardFilterGetsAHandler)
{
    const CPdfObject2 standard = ParseObject2("<< /Filter /Standard /V 2 /R 3" + kOU + " >>");
    EXPECT_NE(CSecurityHandler::ForEncryptDict(nullptr, standard.GetDict()), nullptr);
    // Another filter, no filter at all, and the right word written as a string instead of a name.
    // The answer is null and not an exception even where V and R are missing too, so the filter
    // must be judged before the rest is read.
    for (const char* other :
         {"<< /Filter /Adobe.PubSec /V 2 /R 3 >>", "<< /V 2 /R 3 >>", "<< /Filter (Standard) >>"}) {
        const CPdfObject2 dict = ParseObject2(other);
        EXPECT_EQ(CSecurityHandler::ForEncryptDict(nullptr, dict.GetDict()), nullptr) << other;
    }
}

} // namespace
