/*
 * Checks passwords against a PDF Encrypt dictionary and derives the file key from the one that
 * fits. The constructor reads and validates the dictionary, reducing the accepted crypt filter
 * setups to revision 3 rules, so the later steps deal with revisions 2 and 3 alone.
 * CheckPasswords() passes credentials to Authorize(), which tries the owner password and then the
 * user password. Both routes end in TryUserPassword(), which writes m_fileKey before it knows
 * whether the password is right, so the key has meaning only after a successful check.
 */
#include "pdf/file/StandardSecurityHandler.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/file/PdfFile.h"
#include "pdf/file/PdfXRef.h"
#include "pdf/lowlevel/Md5.h"
#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDecryptStream.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/Rc4.h"

#include <algorithm>
#include <cstring>

namespace {

const char kContext[] = "CStandardSecurityHandler";

// The password padding string of the standard security handler.
const unsigned char kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                            0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                            0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

constexpr int kKeyBlock = 32; // length of a padded password, and of the O and U entries used

// First 32 bytes of the password, or all of it followed by the padding.
void PadPassword(const unsigned char* password, std::size_t length, unsigned char out[kKeyBlock])
{
    // A 5-byte password is followed by the first 27 padding bytes, an empty one gives the padding
    // alone, and from 32 bytes on no padding is added. With nothing to copy, the source pointer is
    // not used at all.
    const std::size_t used = std::min<std::size_t>(length, kKeyBlock);
    if (used > 0) {
        std::memcpy(out, password, used);
    }
    std::memcpy(out + used, kPasswordPadding, kKeyBlock - used);
}

// RC4 over `data` twenty times, with the key XORed with 19 down to 0: the
// revision 3 way of strengthening O and U.
void Rc4TwentyRounds(const unsigned char* key, int keyLength, unsigned char data[kKeyBlock])
{
    // Holds 16 bytes, so keyLength must not exceed kMaxKeyLength; the constructor's clamp sees to
    // that.
    unsigned char roundKey[CStandardSecurityHandler::kMaxKeyLength];
    for (int i = 19; i >= 0; --i) {
        for (int j = 0; j < keyLength; ++j) {
            roundKey[j] = static_cast<unsigned char>(key[j] ^ i);
        }
        // A new CRc4 per round restarts the key stream. RC4 is its own inverse, so applying the
        // same twenty keys again restores the data; the last round, with i at 0, uses the plain
        // key.
        CRc4(roundKey, keyLength).Crypt(data, kKeyBlock);
    }
}

std::vector<unsigned char> StringBytes(const CPdfObject2& object)
{
    const std::string bytes = object.GetStringBytes();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

CPdfDictionary2* TrailerOf(CPdfFile* file)
{
    if (file == nullptr || file->GetXRef() == nullptr) {
        return nullptr;
    }
    return file->GetXRef()->GetTrailerDict();
}

} // namespace

std::unique_ptr<CSecurityHandler> CSecurityHandler::ForEncryptDict(CPdfFile* file,
                                                                   CPdfDictionary2* encryptDict)
{
    if (encryptDict == nullptr) {
        return nullptr;
    }
    CPdfObject2 filter;
    if (!encryptDict->Lookup("Filter", filter).IsName("Standard")) {
        return nullptr;
    }
    return std::make_unique<CStandardSecurityHandler>(file, encryptDict);
}

bool CSecurityHandler::CheckPasswords(const std::string& ownerPassword, const std::string& userPassword)
{
    // Runs one check and frees the credentials, even when the check throws.
    auto authorize = [this](CSecurityCredentials* credentials) {
        struct Release {
            CSecurityHandler* handler;
            CSecurityCredentials* credentials;
            ~Release()
            {
                if (credentials != nullptr) {
                    handler->FreeCredentials(credentials);
                }
            }
        } release{this, credentials};
        // The result is computed before release goes out of scope, so the credentials are still
        // alive while Authorize() reads them.
        return Authorize(credentials);
    };
    // Stays null when both passwords are empty, which Authorize() takes as two empty passwords. A
    // file that needs no password to open therefore passes without anyone being asked.
    CSecurityCredentials* given = nullptr;
    if (!ownerPassword.empty() || !userPassword.empty()) {
        given = CreateCredentials(ownerPassword, userPassword);
    }
    bool ok = authorize(given);
    // Up to three more tries follow the first, ending early on success or when there is nobody to
    // ask. CStandardSecurityHandler always returns null from AskCredentials(), so it gets the
    // first try only.
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
        CSecurityCredentials* asked = AskCredentials();
        if (asked == nullptr) {
            break;
        }
        ok = authorize(asked);
    }
    return ok;
}

CStandardSecurityHandler::CStandardSecurityHandler(CPdfFile* file, CPdfDictionary2* encryptDict)
    : CStandardSecurityHandler(file, encryptDict, TrailerOf(file))
{
}

CStandardSecurityHandler::CStandardSecurityHandler(CPdfFile* file, CPdfDictionary2* encryptDict,
                                                   CPdfDictionary2* trailer)
    : CSecurityHandler(file)
{
    CPdfObject2 v, r, length, o, u, p, id;
    if (encryptDict != nullptr) {
        encryptDict->Lookup("V", v);
        encryptDict->Lookup("R", r);
        encryptDict->Lookup("Length", length);
        encryptDict->Lookup("O", o);
        encryptDict->Lookup("U", u);
        encryptDict->Lookup("P", p);
    }
    if (trailer != nullptr) {
        trailer->Lookup("ID", id);
    }
    // A null encryptDict leaves these objects unfilled and is turned away here, which is why the
    // code further down uses the pointer without another test.
    if (!v.IsInt() || !r.IsInt() || !p.IsInt() || !o.IsAnyString() || !u.IsAnyString()) {
        throw PdfExcpt(kContext, "Weird encryption info");
    }
    m_version = v.GetInt();
    m_revision = r.GetInt();
    m_permissions = p.GetInt();
    m_algorithm = kCryptAlgorithmRc4;
    m_encryptMetadata = true;
    // Revision 2 has a fixed 40-bit key. Otherwise Length counts bits, so 128 gives 16 bytes, and
    // a missing Length falls back to 5 bytes.
    if (m_revision == 2) {
        m_keyLength = 5;
    } else {
        m_keyLength = length.IsInt() ? length.GetInt() / 8 : 5;
    }

    // Accepted V4 files are renumbered to version 2, revision 3, because their key is derived by
    // the same steps; only m_algorithm remembers AES. When a condition inside fails, the version
    // stays 4 and the range check below rejects the file.
    if (m_version == 4 && m_revision == 4) {
        CPdfObject2 cryptFilters, streamFilter, stringFilter;
        encryptDict->Lookup("CF", cryptFilters);
        encryptDict->Lookup("StmF", streamFilter);
        encryptDict->Lookup("StrF", stringFilter);
        // Only files whose strings and streams use one and the same filter.
        if (cryptFilters.IsDict() && streamFilter.IsName() && stringFilter.IsName() &&
            streamFilter.GetName() == stringFilter.GetName()) {
            CPdfObject2 filter;
            if (cryptFilters.GetDict()->Lookup(streamFilter.GetName(), filter).IsDict()) {
                CPdfObject2 method, filterLength;
                filter.GetDict()->Lookup("CFM", method);
                filter.GetDict()->Lookup("Length", filterLength);
                if (method.IsName("V2") || method.IsName("AESV2")) {
                    m_version = 2;
                    m_revision = 3;
                    if (method.IsName("AESV2")) {
                        m_algorithm = kCryptAlgorithmAes;
                    }
                    if (filterLength.IsInt()) {
                        m_keyLength = filterLength.GetInt(); // bytes here, not bits
                    }
                }
            }
        }
        CPdfObject2 encryptMetadata;
        // Read for V4 files only; for the others the flag stays true and TryUserPassword() adds no
        // extra bytes to its hash.
        if (encryptDict->Lookup("EncryptMetadata", encryptMetadata).IsBool()) {
            m_encryptMetadata = encryptMetadata.GetBool();
        }
    }

    m_ownerKey = StringBytes(o);
    m_userKey = StringBytes(u);
    // The key computation reads 32 bytes of each.
    if (m_ownerKey.size() < kKeyBlock || m_userKey.size() < kKeyBlock) {
        throw PdfExcpt(kContext, "Weird encryption info");
    }

    // Must come after the V4 renumbering, or the accepted crypt filter files would be refused
    // here.
    if (m_version < 1 || m_version > 2 || m_revision < 2 || m_revision > 3) {
        throw PdfExcpt(kContext, "Unsupported version/revision of Standard security handler");
    }

    if (id.IsArray() && id.GetArray()->GetCount() >= 1) {
        CPdfObject2 first;
        id.GetArray()->Get(0, first);
        m_fileId = StringBytes(first); // empty for any other kind
    }

    // A Length below 8 bits would leave no key at all (and a zero-length RC4 key).
    if (m_keyLength < 1) {
        throw PdfExcpt(kContext, "Weird encryption info");
    }
    // m_fileKey and the round key buffer hold 16 bytes, so a larger length, such as 256 / 8 = 32,
    // is cut to 16.
    m_keyLength = std::min(m_keyLength, kMaxKeyLength);
    m_ok = true;
}

CSecurityCredentials* CStandardSecurityHandler::CreateCredentials(const std::string& ownerPassword,
                                                                  const std::string& userPassword)
{
    return new CSecurityCredentials(ownerPassword, userPassword);
}

bool CStandardSecurityHandler::Authorize(CSecurityCredentials* credentials)
{
    if (!m_ok) {
        return false;
    }
    static const std::string kEmpty;
    return ComputeFileKey(credentials ? credentials->GetOwnerPassword() : kEmpty,
                          credentials ? credentials->GetUserPassword() : kEmpty);
}

bool CStandardSecurityHandler::ComputeFileKey(const std::string& ownerPassword,
                                              const std::string& userPassword)
{
    // An empty owner password is tried too: that is how a file made without
    // one grants owner access.
    m_ownerPasswordOk =
        TryOwnerPassword(reinterpret_cast<const unsigned char*>(ownerPassword.data()), ownerPassword.size());
    // The user password is tried only if the owner password failed. Running it after a success
    // would overwrite the m_fileKey just derived.
    return m_ownerPasswordOk ||
           TryUserPassword(reinterpret_cast<const unsigned char*>(userPassword.data()), userPassword.size());
}

bool CStandardSecurityHandler::TryOwnerPassword(const unsigned char* password, std::size_t length)
{
    // The owner password is the key that encrypted the padded user password
    // into O: decrypt O with it and try the result as the user password.
    unsigned char key[kKeyBlock];
    PadPassword(password, length, key);
    // The digest replaces the first 16 bytes of key; the other 16 are left over from the padded
    // password and are never used, as m_keyLength is at most 16.
    Md5(key, kKeyBlock, key);
    if (m_revision == 3) {
        for (int i = 0; i < 50; ++i) {
            Md5(key, CMd5::kDigestLength, key);
        }
    }
    unsigned char candidate[kKeyBlock];
    std::memcpy(candidate, m_ownerKey.data(), kKeyBlock);
    if (m_revision == 2) {
        CRc4(key, m_keyLength).Crypt(candidate, kKeyBlock);
    } else {
        Rc4TwentyRounds(key, m_keyLength, candidate);
    }
    // The candidate is already 32 bytes long, so PadPassword() passes it on unchanged. Success
    // here also leaves the file key in m_fileKey.
    return TryUserPassword(candidate, kKeyBlock);
}

bool CStandardSecurityHandler::TryUserPassword(const unsigned char* password, std::size_t length)
{
    CMd5 md5;
    unsigned char padded[kKeyBlock];
    PadPassword(password, length, padded);
    // The order of the hashed parts is fixed by the format: padded password, O, permissions, file
    // ID, then the metadata marker. Changing it gives another key and no password would match.
    md5.Update(padded, kKeyBlock);
    md5.Update(m_ownerKey.data(), kKeyBlock);
    // Low byte first whatever the machine's byte order: permissions of -4 are hashed as FC FF FF
    // FF.
    const unsigned char permissions[4] = {
        static_cast<unsigned char>(m_permissions), static_cast<unsigned char>(m_permissions >> 8),
        static_cast<unsigned char>(m_permissions >> 16), static_cast<unsigned char>(m_permissions >> 24)};
    md5.Update(permissions, 4);
    md5.Update(m_fileId.data(), m_fileId.size());
    if (!m_encryptMetadata) {
        static const unsigned char kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        md5.Update(kNoMetadata, 4);
    }
    md5.Final(m_fileKey);
    if (m_revision == 3) {
        for (int i = 0; i < 50; ++i) {
            // Only the first m_keyLength bytes are hashed again, whereas TryOwnerPassword() hashes
            // the full 16-byte digest each time.
            Md5(m_fileKey, m_keyLength, m_fileKey);
        }
    }

    unsigned char check[kKeyBlock];
    std::memcpy(check, m_userKey.data(), kKeyBlock);
    if (m_revision == 2) {
        // In revision 2, U is the padding string encrypted with the file key, so the right key
        // turns all 32 bytes back into the padding.
        CRc4(m_fileKey, m_keyLength).Crypt(check, kKeyBlock);
        return std::memcmp(check, kPasswordPadding, kKeyBlock) == 0;
    }
    if (m_revision == 3) {
        Rc4TwentyRounds(m_fileKey, m_keyLength, check);
        // In revision 3, U starts with the encrypted MD5 of the padding and the file ID. Only
        // those 16 bytes are compared; the rest of the entry plays no part.
        md5.Update(kPasswordPadding, kKeyBlock);
        md5.Update(m_fileId.data(), m_fileId.size());
        unsigned char expected[CMd5::kDigestLength];
        md5.Final(expected);
        return std::memcmp(check, expected, CMd5::kDigestLength) == 0;
    }
    return false;
}
