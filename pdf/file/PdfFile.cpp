/*
 * Opens a PDF from a path and hands out the raw bytes of single objects. Open drops whatever was
 * open before, then Setup finds the header, reads the xref table and checks the passwords, in that
 * order: the header fixes where offsets count from, and the password check needs the trailer that
 * the xref provides. GetRawObject takes bytes from an object stream, from the copy made by
 * HoldWholeFile or from the file itself. The stream and GetRawObject share one FILE, so a raw read
 * moves its position. CloseFile returns all of this state to empty.
 */
#include "pdf/file/PdfFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pdf/base/PdfExcpt.h"
#include "pdf/file/PdfXRef.h"
#include "pdf/file/StandardSecurityHandler.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfFileStream.h"

namespace {

// Opens `path` for reading, with the system's reason when it cannot be read.
// O_NONBLOCK keeps a named pipe from stalling the open (its reads then find
// no PDF); a folder is refused here, as it opens but cannot be read.
std::FILE* OpenRegularFile(const std::string& path)
{
    static const char* const kContext = "CPdfFile::Open";
    static const char* const kMessage = "Can't open file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw PdfFileExcpt(kContext, kMessage, path, errno);
    struct stat status {};
    int error = 0;
    // Asks about the open descriptor and not the path, so the answer is about the very file that
    // will be read.
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    std::FILE* file = error == 0 ? ::fdopen(fd, "rb") : nullptr;
    // The reason is saved before close, which may overwrite errno. The descriptor is closed by
    // hand here because no FILE has taken it over; on success fclose does that.
    if (!file) {
        if (error == 0)
            error = errno;
        ::close(fd);
        throw PdfFileExcpt(kContext, kMessage, path, error);
    }
    return file;
}

} // namespace

CPdfFile::CPdfFile() = default;

CPdfFile::~CPdfFile()
{
    CloseFile();
}

// Returns false when the password check fails; the file and its xref then stay loaded until the
// next CloseFile. A file that cannot be opened or parsed throws instead.
bool CPdfFile::Open(const std::string& path, const std::string& ownerPassword,
                    const std::string& userPassword)
{
    CloseFile();
    m_file = OpenRegularFile(path);
    std::fseek(m_file, 0, SEEK_END);
    // ftell gives -1 when there is no position to report. That becomes size 0, with which
    // HoldWholeFile does nothing and GetRawObject finds no plain object.
    m_fileSize = std::max(0L, std::ftell(m_file));
    std::fseek(m_file, 0, SEEK_SET);
    m_stream = new CPdfFileStream(m_file, 0, 0, nullptr);
    try {
        m_isOpen = Setup(ownerPassword, userPassword);
    } catch (...) {
        // A damaged file leaves nothing half open behind.
        CloseFile();
        throw;
    }
    return m_isOpen;
}

bool CPdfFile::Setup(const std::string& ownerPassword, const std::string& userPassword)
{
    m_stream->Reset();
    ScanHeader();
    m_xref = std::make_unique<CPdfXRef>();
    // Has to come before Init for anything reported during the read to reach the sink.
    m_xref->SetWarningSink(m_warnings);
    m_xref->Init(m_stream);
    if (!m_xref->IsOk())
        throw PdfExcpt("CPdfFile::Setup", "Couldn't read xref table");
    return CheckSecurity(ownerPassword, userPassword);
}

// A file without a header in this range is no error here: the start is not shifted and the version
// stays empty.
void CPdfFile::ScanHeader()
{
    constexpr int kScanLength = 1023;
    unsigned char head[kScanLength];
    for (int i = 0; i < kScanLength; ++i) {
        const int c = m_stream->GetChar();
        // Past the end of a short file the buffer is filled with 255, which matches no header
        // character, so the search needs no separate length.
        head[i] = c == kEndOfData ? 255 : static_cast<unsigned char>(c);
    }
    static const char kHeader[] = "%PDF-";
    for (int i = 0; i + 5 <= kScanLength - 1; ++i) {
        if (std::memcmp(head + i, kHeader, 5) != 0)
            continue;
        m_stream->ShiftStart(i);
        int end = i + 1;
        while (end < kScanLength && head[end] != ' ' && head[end] != '\t' && head[end] != '\n' &&
               head[end] != '\r')
            ++end;
        // Skips the percent sign but keeps the rest: "%PDF-1.7" followed by a line feed gives
        // "PDF-1.7".
        m_version.assign(reinterpret_cast<const char*>(head + i + 1), static_cast<size_t>(end - i - 1));
        return;
    }
}

// True means the file can be used: it has no /Encrypt dictionary, or a password was accepted.
// m_encrypted is set before the check, so it also tells a refused file from a plain one.
bool CPdfFile::CheckSecurity(const std::string& ownerPassword, const std::string& userPassword)
{
    CPdfDictionary2* trailer = m_xref->GetTrailerDict();
    CPdfObject2 encrypt;
    if (!trailer || !trailer->Lookup("Encrypt", encrypt).IsDict())
        return true;
    m_encrypted = true;
    std::unique_ptr<CSecurityHandler> handler = CSecurityHandler::ForEncryptDict(this, encrypt.GetDict());
    if (!handler || !handler->CheckPasswords(ownerPassword, userPassword))
        return false;
    m_xref->SetEncryption(handler->GetPermissions(), handler->IsOwnerPasswordOk(), handler->GetFileKey(),
                          handler->GetKeyLength(), handler->GetVersion(), handler->GetAlgorithm());
    return true;
}

// Returns null with length 0 when the object has no bytes to give. The buffer is one byte longer
// than length, and that byte is not set.
std::unique_ptr<unsigned char[]> CPdfFile::GetRawObject(int number, int& length)
{
    length = 0;
    if (!m_xref || number < 0 || number >= m_xref->GetSize())
        return nullptr;
    const XRefEntry& entry = m_xref->GetEntry(number);
    if (entry.kind == 2) {
        int bytesLength = 0;
        std::unique_ptr<unsigned char[]> bytes = m_xref->GetObjStmBytes(number, bytesLength);
        if (!bytes)
            return nullptr;
        // An object in an object stream has no "obj" line of its own and its generation is 0, so
        // the frame is added. For object 12 with 20 bytes: 9 + 20 + 7 = 36.
        const std::string head = std::to_string(number) + " 0 obj\n";
        static const char kTail[] = "endobj\r";
        const size_t total = head.size() + static_cast<size_t>(bytesLength) + sizeof(kTail) - 1;
        std::unique_ptr<unsigned char[]> result(new unsigned char[total + 1]);
        std::memcpy(result.get(), head.data(), head.size());
        std::memcpy(result.get() + head.size(), bytes.get(), static_cast<size_t>(bytesLength));
        std::memcpy(result.get() + head.size() + bytesLength, kTail, sizeof(kTail) - 1);
        length = static_cast<int>(total);
        return result;
    }
    if (entry.kind != 1 || entry.offset <= 0)
        return nullptr;

    // The object ends where the next one in the file begins.
    if (m_objectStarts.empty()) {
        // Gathered at the first request and kept until CloseFile.
        for (const XRefEntry& other : m_xref->GetEntries()) {
            if (other.kind == 1)
                m_objectStarts.push_back(other.offset);
        }
        std::sort(m_objectStarts.begin(), m_objectStarts.end());
    }
    // Offsets count from the header, like every other offset of the file.
    const long begin = static_cast<long>(m_xref->GetStart()) + entry.offset;
    if (begin >= m_fileSize)
        return nullptr;
    long size = m_fileSize - begin;
    // With starts 15, 200, 200 and 900, the object at 200 gets 700 bytes: upper_bound steps over
    // equal offsets, which would give size 0. The last object runs to the end of the file, so
    // whatever follows it is included.
    auto next = std::upper_bound(m_objectStarts.begin(), m_objectStarts.end(), entry.offset);
    if (next != m_objectStarts.end())
        size = std::min(size, static_cast<long>(*next) - entry.offset);

    std::unique_ptr<unsigned char[]> result(new unsigned char[static_cast<size_t>(size) + 1]);
    if (!m_wholeFile.empty()) {
        std::memcpy(result.get(), m_wholeFile.data() + begin, static_cast<size_t>(size));
        length = static_cast<int>(size);
        return result;
    }
    if (std::fseek(m_file, begin, SEEK_SET) != 0)
        return nullptr;
    // A short read is accepted, and length tells how much arrived.
    const size_t got = std::fread(result.get(), 1, static_cast<size_t>(size), m_file);
    if (got == 0)
        return nullptr;
    length = static_cast<int>(got);
    return result;
}

// Optional: it spares GetRawObject a seek and a read per object.
void CPdfFile::HoldWholeFile()
{
    // Beyond this the objects are read from the file one by one: holding
    // the file must not double what a very large file costs.
    constexpr long kMaxHeld = 64L << 20;
    if (!m_file || m_fileSize <= 0 || m_fileSize > kMaxHeld || !m_wholeFile.empty())
        return;
    std::string bytes(static_cast<size_t>(m_fileSize), '\0');
    if (std::fseek(m_file, 0, SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        return; // read as before, object by object
    // Stored after a complete read, so the copy is either empty or the whole file. GetRawObject
    // relies on this when it copies from it without a further check.
    m_wholeFile = std::move(bytes);
}

// GetRawObject goes back to reading from the file, which stays open.
void CPdfFile::ReleaseWholeFile()
{
    m_wholeFile = std::string();
}

// Can be called repeatedly, and on a half-finished Open. The xref goes before the stream it was
// given, and the stream before the file under it. The object starts must go too, or the next file
// would be cut at this one's offsets.
void CPdfFile::CloseFile()
{
    m_wholeFile = std::string();
    m_xref.reset();
    if (m_stream) {
        delete m_stream;
        m_stream = nullptr;
    }
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_objectStarts.clear();
    m_isOpen = false;
    m_encrypted = false;
    m_fileSize = 0;
    m_version.clear();
}
