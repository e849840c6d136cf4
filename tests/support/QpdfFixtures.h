#pragma once

// Helpers that make real PDF fixtures during a test run and ask qpdf, the
// outside validator, what it sees in them.

#include <string>
#include <vector>

struct CommandResult {
    int exitCode = -1;  // the command's exit status, -1 when it did not run or was killed
    std::string output; // everything it wrote to standard output, binary-safe
};

// Runs a shell command and collects its standard output (standard error goes
// to the test log unless the command redirects it).
CommandResult RunCommand(const std::string& command);

// Quotes one argument for the shell.
std::string ShellQuote(const std::string& argument);

// Creates a fresh, empty directory under the system temp folder.
std::string MakeTempDir();

// A temp directory that is removed with everything in it when it goes out of scope.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFileBytes(const std::string& path); // throws std::runtime_error when unreadable
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Writes a small, valid, unencrypted PDF (classic xref table, no object
// streams) with a page, a content stream, an Info dictionary, a link
// annotation and strings that need escaping, so that encryption touches
// strings in dictionaries, arrays and streams. Returns the path.
std::string WriteSamplePdf(const std::string& path);

struct EncryptionOptions {
    std::string userPassword;
    std::string ownerPassword;
    int keyBits = 128;                       // 40 (R2) or 128 (R3, R4 with forceV4 or useAes)
    bool useAes = false;                     // AESV2 crypt filter (V4 R4)
    bool forceV4 = false;                    // V4 R4 with an RC4 (V2) crypt filter
    bool cleartextMetadata = false;          // EncryptMetadata false (V4 R4)
    std::vector<std::string> extraArguments; // more qpdf options, e.g. "--object-streams=generate"
};

// Runs qpdf --encrypt on `input`, writing `output`. Fails the current test
// (and returns false) when qpdf reports an error.
bool MakeEncryptedCopy(const std::string& input, const std::string& output, const EncryptionOptions& options);

// qpdf --show-object=N (generation 0 unless given) of an encrypted or plain
// file; with `filteredStreamData` the stream's fully decoded data, otherwise
// the object's text as qpdf prints it. `password` opens encrypted files.
CommandResult QpdfShowObject(const std::string& file, int number, bool filteredStreamData,
                             const std::string& password = "", int generation = 0);

// Like QpdfShowObject, but the stream data exactly as stored, decrypted only
// (--raw-stream-data).
CommandResult QpdfShowRawStream(const std::string& file, int number, const std::string& password = "",
                                int generation = 0);

// The file key qpdf derives, as lower-case hex ("" when qpdf fails).
std::string QpdfEncryptionKeyHex(const std::string& file, const std::string& password = "");

struct XrefEntry {
    int number = 0;
    int generation = 0;
    int kind = 0;         // 1 uncompressed (offset), 2 in an object stream
    long long offset = 0; // file offset for kind 1, object stream number for kind 2
};

// The cross-reference entries qpdf reads from the file (--show-xref).
std::vector<XrefEntry> QpdfXref(const std::string& file, const std::string& password = "");

// Lower-case hex of bytes, for comparing keys with qpdf's output.
std::string ToHex(const unsigned char* data, std::size_t length);
