/*
 * Checks the table directory of a TrueType or OpenType font, either in the open file or in a copy
 * held in memory. Both entry points open the path through one function that accepts regular files
 * alone, then hand the same template a reader for their source and its length. The in-place check
 * fetches just the headers and table records; the other reads the whole file first and checks
 * those bytes, so what was checked is what the caller gets.
 */
#include "pdf/fonts/SfntFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pdf/base/FileDescriptor.h"
#include "pdf/base/PdfExcpt.h"

namespace {

// Font numbers are big-endian. The shifted bytes are widened first, since a first byte of 0x80 or
// more would overflow a signed int.
uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// `count` bytes at `offset` of an open file; false when the file ends first.
bool ReadFileAt(int fd, long long offset, size_t count, std::vector<unsigned char>& bytes)
{
    bytes.resize(count);
    size_t done = 0;
    while (done < count) {
        // pread may give fewer bytes than asked for, so the loop goes on from what has arrived; 0
        // means the end of the file.
        const ssize_t got = ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// The same from bytes in memory.
bool ReadBytesAt(const std::string& file, long long offset, size_t count, std::vector<unsigned char>& bytes)
{
    // The offset is tested first so that the subtraction cannot wrap below zero.
    if (offset < 0 || static_cast<unsigned long long>(offset) > file.size() ||
        count > file.size() - static_cast<size_t>(offset))
        return false;
    bytes.assign(file.begin() + offset, file.begin() + offset + static_cast<long long>(count));
    return true;
}

// The directory check over any source of bytes: `readAt(offset, count,
// bytes)` fills `bytes` or returns false; `size` is the file's length.
template <class ReadAt> SfntTables CheckDirectory(ReadAt&& readAt, long long size, const char* context)
{
    const auto fail = [context](const char* message) { throw PdfExcpt(context, message); };
    std::vector<unsigned char> header;
    if (!readAt(0, 12, header))
        fail("Not a TrueType or OpenType font");
    long long directory = 0;
    if (ReadU32(header.data()) == SfntTag("ttcf")) {
        // A collection holds its font count at byte 8 and the first font's offset, counted from
        // the start of the file, at byte 12.
        if (ReadU32(header.data() + 8) == 0)
            fail("Not a TrueType or OpenType font");
        std::vector<unsigned char> first;
        if (!readAt(12, 4, first))
            fail("Font file is truncated");
        directory = ReadU32(first.data());
        // Replaces the collection header with the first font's own, which the checks below then
        // read.
        if (!readAt(directory, 12, header))
            fail("Font file is truncated");
    }
    const uint32_t version = ReadU32(header.data());
    if (version != 0x00010000 && version != SfntTag("true") && version != SfntTag("OTTO"))
        fail("Not a TrueType or OpenType font");
    const int tableCount = header[4] << 8 | header[5];
    if (tableCount == 0)
        fail("Not a TrueType or OpenType font");
    std::vector<unsigned char> records;
    // At most 65535 records of 16 bytes, so a false count asks for about 1 MB at worst.
    if (!readAt(directory + 12, static_cast<size_t>(tableCount) * 16, records))
        fail("Font file is truncated");
    SfntTables tables;
    for (int i = 0; i < tableCount; ++i) {
        const unsigned char* record = records.data() + static_cast<size_t>(i) * 16;
        // Kept in 64 bits for the sum: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32
        // bits and pass. A table that ends exactly at the end of the file is accepted.
        const long long offset = ReadU32(record + 8);
        const long long length = ReadU32(record + 12);
        if (offset + length > size)
            fail("Font file is truncated");
        tables.tags.push_back(ReadU32(record));
    }
    return tables;
}

// Opens `path` for reading, refusing anything but a regular file. O_NONBLOCK
// keeps a named pipe from stalling the open.
int OpenRegularFile(const std::string& path, struct stat& status, const char* context)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw PdfFileExcpt(context, "Cannot open the font file", path, errno);
    if (::fstat(fd, &status) != 0) {
        // close may change errno, so it is saved first.
        const int error = errno;
        ::close(fd);
        throw PdfFileExcpt(context, "Cannot open the font file", path, error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw PdfExcpt(context, "Font path is not a file");
    }
    return fd;
}

} // namespace

bool SfntTables::Has(uint32_t tag) const
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

SfntTables CheckSfntFile(const std::string& path, const char* context)
{
    struct stat status {};
    // The size comes from this same descriptor, so size and bytes belong to one file even if the
    // path is replaced meanwhile.
    CFileDescriptor file(OpenRegularFile(path, status, context));
    return CheckDirectory(
        [&file](long long offset, size_t count, std::vector<unsigned char>& bytes) {
            return ReadFileAt(file.Get(), offset, count, bytes);
        },
        status.st_size, context);
}

SfntFile ReadSfntFile(const std::string& path, const char* context)
{
    struct stat status {};
    CFileDescriptor file(OpenRegularFile(path, status, context));
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > kMaxSfntFileSize)
        throw PdfExcpt(context, "Font file is too large");

    // Read to the end, not to the size stat gave: the file may have changed
    // since. One byte over the limit is enough to refuse it.
    SfntFile font;
    font.bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    for (;;) {
        if (done == font.bytes.size()) {
            if (font.bytes.size() > kMaxSfntFileSize)
                throw PdfExcpt(context, "Font file is too large");
            // Growing a full buffer leaves room for the read that reports the end. A 1000-byte
            // file fills its 1000, grows to 66536, reads 0 and is cut back below. The cap of limit
            // plus one stops growth at the byte that proves the file too large.
            font.bytes.resize(std::min(font.bytes.size() + 65536, kMaxSfntFileSize + 1));
        }
        const ssize_t got = ::read(file.Get(), font.bytes.data() + done, font.bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw PdfExcpt(context, "Cannot read the font file");
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    font.bytes.resize(done);
    font.tables = CheckDirectory(
        [&font](long long offset, size_t count, std::vector<unsigned char>& bytes) {
            return ReadBytesAt(font.bytes, offset, count, bytes);
        },
        static_cast<long long>(font.bytes.size()), context);
    return font;
}
