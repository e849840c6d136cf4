#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CPdfStream2;
class CPdfXRef;
class IPdfWarningSink;

// An open PDF file: finds the header, reads the cross-reference information,
// checks the security handler and hands out each object's raw text.
class CPdfFile {
public:
    CPdfFile();
    ~CPdfFile();
    CPdfFile(const CPdfFile&) = delete;
    CPdfFile& operator=(const CPdfFile&) = delete;

    // Closes a previous file first. True when the file is open; false when
    // the passwords were not accepted (IsEncrypted() then tells why). Damage
    // raises PdfExcpt. `path` is UTF-8.
    bool Open(const std::string& path, const std::string& ownerPassword = std::string(),
              const std::string& userPassword = std::string());
    void CloseFile();
    // Where the reader reports damage it gets over (borrowed; may be null).
    void SetWarningSink(IPdfWarningSink* sink) { m_warnings = sink; }

    // The raw text of one object, from its number to its end, in a new
    // buffer; null when there is none.
    std::unique_ptr<unsigned char[]> GetRawObject(int number, int& length);
    // Holds the whole file in memory (unless it is very large) until
    // ReleaseWholeFile, so that reading every object in turn costs no seek
    // and read call for each.
    void HoldWholeFile();
    void ReleaseWholeFile();

    bool IsOpen() const { return m_isOpen; }
    bool IsEncrypted() const { return m_encrypted; }
    CPdfXRef* GetXRef() const { return m_xref.get(); }
    CPdfStream2* GetStream() const { return m_stream; }
    long GetFileSize() const { return m_fileSize; }
    // The header's version text such as "PDF-1.4"; empty without a header.
    const std::string& GetVersion() const { return m_version; }

private:
    bool Setup(const std::string& ownerPassword, const std::string& userPassword);
    void ScanHeader();
    bool CheckSecurity(const std::string& ownerPassword, const std::string& userPassword);

    bool m_isOpen = false;
    bool m_encrypted = false;
    std::FILE* m_file = nullptr;
    long m_fileSize = 0;
    CPdfStream2* m_stream = nullptr;
    IPdfWarningSink* m_warnings = nullptr;
    std::unique_ptr<CPdfXRef> m_xref;
    std::string m_version;
    // Sorted offsets of the objects in use, to tell where each one ends.
    std::vector<int> m_objectStarts;
    std::string m_wholeFile; // the file's bytes while held, else empty
};
