#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/lowlevel/PdfObject2.h"
#include "pdf/lowlevel/PdfObjectFetcher.h"

class CPdfDictionary2;
class CPdfObjectStream;
class CPdfObjStmBytes;
class CPdfParser2;
class CPdfStream2;
class IPdfWarningSink;

// One cross-reference entry, indexed by object number.
struct XRefEntry {
    // kind 1: byte offset; kind 2: number of the object stream holding it;
    // -1 while no section has set the entry.
    int offset = -1;
    // kind 1: generation; kind 2: index inside the object stream.
    int generation = 0;
    // 0 free, 1 in use, 2 stored in an object stream.
    int kind = 0;
};

// Reads the cross-reference tables and streams of a file along the /Prev
// chain, keeps the newest trailer, and fetches single objects (those inside
// object streams included) in the light object model.
class CPdfXRef : public IPdfObjectFetcher {
public:
    CPdfXRef();
    ~CPdfXRef();
    CPdfXRef(const CPdfXRef&) = delete;
    CPdfXRef& operator=(const CPdfXRef&) = delete;

    // Reads all cross-reference information of the file behind `stream`
    // (borrowed; it must outlive the xref). Raises PdfExcpt on damage.
    void Init(CPdfStream2* stream);

    // One object; Null for free entries, mismatched headers and objects that
    // are already being fetched (a reference that leads back to itself).
    CPdfObject2& Fetch(int number, int generation, CPdfObject2& out) override;

    // Raw bytes of an object stored in an object stream; null when there are
    // none. `length` receives their count.
    std::unique_ptr<unsigned char[]> GetObjStmBytes(int number, int& length);

    // Stores what the security handler found; a key longer than 16 bytes is
    // cut to 16. Marks the file encrypted.
    void SetEncryption(int permissions, bool ownerPasswordOk, const unsigned char* key, int keyLength,
                       int version, int algorithm);

    // Where absorbed damage is reported (borrowed; may be null). Set before
    // Init to hear about the cross-reference sections too.
    void SetWarningSink(IPdfWarningSink* sink) { m_warnings = sink; }
    IPdfWarningSink* GetWarningSink() const override { return m_warnings; }

    bool IsOk() const { return m_ok; }
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    const XRefEntry& GetEntry(int number) const { return m_entries[number]; }
    const std::vector<XRefEntry>& GetEntries() const { return m_entries; }
    CPdfStream2* GetStream() const { return m_stream; }
    int GetStart() const { return m_start; }
    int GetStartXRefOffset() const { return m_startXRef; }

    // Counts bytes decoded from object streams. Reading members of several
    // object streams in turn decodes them again and again; a file built for
    // that would keep the reader busy for hours, so the total is bounded
    // (raises PdfExcpt past the bound).
    void ChargeObjectStreamBytes(size_t bytes);

    // The newest trailer dictionary (null before Init).
    CPdfDictionary2* GetTrailerDict() const;
    int GetRootNum() const { return m_rootNum; }
    int GetRootGen() const { return m_rootGen; }
    bool HasInfo() const { return m_infoNum >= 0; }
    int GetInfoNum() const { return m_infoNum; }
    int GetInfoGen() const { return m_infoGen; }
    bool HasEncrypt() const { return m_encryptNum >= 0; }
    int GetEncryptNum() const { return m_encryptNum; }
    int GetEncryptGen() const { return m_encryptGen; }
    const std::vector<int>& GetXRefStreamNumbers() const { return m_xrefStreams; }

    bool IsEncrypted() const { return m_encrypted; }
    int GetPermissions() const { return m_permissions; }
    bool IsOwnerPasswordOk() const { return m_ownerPasswordOk; }
    const unsigned char* GetFileKey() const { return m_fileKey; }
    int GetKeyLength() const { return m_keyLength; }
    int GetEncVersion() const { return m_encVersion; }
    int GetAlgorithm() const { return m_algorithm; }

private:
    int GetStartXRef();
    // Reads one section; returns true with `prev` set when a /Prev follows.
    bool ReadXRef(int offset, int& prev);
    // "n g obj" and the cross-reference stream, the parser at its number.
    bool ReadXRefStreamObject(CPdfParser2& parser, int& prev);
    bool ReadXRefTable(CPdfParser2& parser, int& prev);
    // The stream a table's trailer names under /XRefStm.
    void ReadHybridXRefStream(int offset);
    bool ReadXRefStream(CPdfStream2* stream, int& prev);
    void ReadXRefStreamSection(CPdfStream2* stream, const int widths[3], int first, int count);
    bool ReadPrev(CPdfDictionary2* dict, int& prev);
    void KeepTrailer(const CPdfObject2& dict);
    // Grows the table; a size beyond what the file can describe raises.
    void GrowTo(long size, const char* context, const char* message);
    // Counts entries read over all sections against a budget.
    void SpendEntries(long count, const char* context, const char* message);
    long MaxEntries() const;
    CPdfObject2& FetchUnguarded(int number, int generation, CPdfObject2& out);
    void Warn(const char* text, int number, int generation, long long offset);

    CPdfStream2* m_stream = nullptr;
    IPdfWarningSink* m_warnings = nullptr;
    int m_start = 0;
    long m_fileSize = 0;
    long m_entriesRead = 0;
    size_t m_objectStreamBytes = 0;
    std::vector<XRefEntry> m_entries;
    CPdfObject2 m_trailer;
    int m_rootNum = -1;
    int m_rootGen = 0;
    int m_infoNum = -1;
    int m_infoGen = 0;
    int m_encryptNum = -1;
    int m_encryptGen = 0;
    int m_startXRef = 0;
    std::vector<int> m_xrefStreams;
    std::unique_ptr<CPdfObjectStream> m_objectStream;
    std::unique_ptr<CPdfObjStmBytes> m_objStmBytes;
    bool m_ok = false;
    // Objects being fetched right now, to stop reference cycles.
    std::set<int> m_fetching;

    bool m_encrypted = false;
    int m_permissions = 0xFFFC;
    bool m_ownerPasswordOk = false;
    unsigned char m_fileKey[16] = {};
    int m_keyLength = 0;
    int m_encVersion = 0;
    int m_algorithm = 0;
};
