#pragma once

#include <memory>
#include <string>
#include <vector>

class CPdfDictionary2;
class CPdfFile;

// The passwords a handler is asked to check; either may be empty.
class CSecurityCredentials {
public:
    CSecurityCredentials(std::string ownerPassword, std::string userPassword)
        : m_ownerPassword(std::move(ownerPassword)), m_userPassword(std::move(userPassword))
    {
    }

    const std::string& GetOwnerPassword() const { return m_ownerPassword; }
    const std::string& GetUserPassword() const { return m_userPassword; }

private:
    std::string m_ownerPassword;
    std::string m_userPassword;
};

// A security handler checks the passwords of an encrypted file and derives
// its file key. It lives only while the file is being opened: the file
// reader copies the results and destroys it.
class CSecurityHandler {
public:
    explicit CSecurityHandler(CPdfFile* file) : m_file(file) {}
    virtual ~CSecurityHandler() = default;
    CSecurityHandler(const CSecurityHandler&) = delete;
    CSecurityHandler& operator=(const CSecurityHandler&) = delete;

    virtual CSecurityCredentials* CreateCredentials(const std::string& ownerPassword,
                                                    const std::string& userPassword) = 0;
    // Asks the user for passwords; null when there is nobody to ask.
    virtual CSecurityCredentials* AskCredentials() = 0;
    virtual void FreeCredentials(CSecurityCredentials* credentials) = 0;
    // `credentials` may be null: both passwords empty.
    virtual bool Authorize(CSecurityCredentials* credentials) = 0;
    virtual int GetPermissions() = 0;
    virtual bool IsOwnerPasswordOk() = 0;
    virtual const unsigned char* GetFileKey() = 0;
    virtual int GetKeyLength() = 0;
    virtual int GetVersion() = 0;
    virtual int GetAlgorithm() = 0;

    // The handler for an Encrypt dictionary, or null when its filter is not
    // one we know. Raises PdfExcpt for a dictionary we cannot use.
    static std::unique_ptr<CSecurityHandler> ForEncryptDict(CPdfFile* file, CPdfDictionary2* encryptDict);

    // True when the passwords open the file. A wrong password is not an
    // error: the caller decides what to do.
    bool CheckPasswords(const std::string& ownerPassword, const std::string& userPassword);

protected:
    CPdfFile* m_file;
};

// The standard password-based handler: RC4 40 to 128 bits (V1/V2, R2/R3) and
// V4/R4 files whose strings and streams share one V2 (RC4) or AESV2 crypt
// filter.
class CStandardSecurityHandler : public CSecurityHandler {
public:
    static constexpr int kMaxKeyLength = 16;

    // Reads the trailer's /ID through `file` (may be null: no ID).
    CStandardSecurityHandler(CPdfFile* file, CPdfDictionary2* encryptDict);
    // As above with the trailer given directly (may be null: no ID).
    CStandardSecurityHandler(CPdfFile* file, CPdfDictionary2* encryptDict, CPdfDictionary2* trailer);

    CSecurityCredentials* CreateCredentials(const std::string& ownerPassword,
                                            const std::string& userPassword) override;
    CSecurityCredentials* AskCredentials() override { return nullptr; }
    void FreeCredentials(CSecurityCredentials* credentials) override { delete credentials; }
    bool Authorize(CSecurityCredentials* credentials) override;
    int GetPermissions() override { return m_permissions; }
    bool IsOwnerPasswordOk() override { return m_ownerPasswordOk; }
    const unsigned char* GetFileKey() override { return m_fileKey; }
    int GetKeyLength() override { return m_keyLength; }
    int GetVersion() override { return m_version; }
    int GetAlgorithm() override { return m_algorithm; }

    int GetRevision() const { return m_revision; }
    bool GetEncryptMetadata() const { return m_encryptMetadata; }

private:
    // Tries the owner password first, then the user password; derives the
    // file key from whichever works.
    bool ComputeFileKey(const std::string& ownerPassword, const std::string& userPassword);
    bool TryOwnerPassword(const unsigned char* password, std::size_t length);
    bool TryUserPassword(const unsigned char* password, std::size_t length);

    int m_permissions = 0;
    bool m_ownerPasswordOk = false;
    unsigned char m_fileKey[kMaxKeyLength] = {};
    int m_keyLength = 5;
    int m_version = 0;
    int m_revision = 0;
    int m_algorithm = 0;
    bool m_encryptMetadata = true;
    bool m_ok = false;
    std::vector<unsigned char> m_ownerKey; // O
    std::vector<unsigned char> m_userKey;  // U
    std::vector<unsigned char> m_fileId;
};
