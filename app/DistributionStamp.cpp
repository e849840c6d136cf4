#include "app/DistributionStamp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the stamp's fields front to back; every read checks the bytes left,
// and the first one that does not fit fails the cursor for good.
class CStampCursor {
public:
    explicit CStampCursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos == m_bytes.size(); }

    std::uint32_t Number()
    {
        if (!Has(4))
            return 0;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | m_bytes[m_pos + static_cast<std::size_t>(i)];
        m_pos += 4;
        return value;
    }

    std::uint8_t Byte()
    {
        if (!Has(1))
            return 0;
        return m_bytes[m_pos++];
    }

    // A 32-bit byte length and that many bytes.
    std::string Counted()
    {
        const std::uint32_t length = Number();
        if (!Has(length))
            return {};
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_pos), length);
        m_pos += length;
        return text;
    }

    std::u16string CountedUtf16()
    {
        const std::string bytes = Counted();
        if (bytes.size() % 2 != 0)
            m_ok = false;
        if (!m_ok)
            return {};
        std::u16string text(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                            static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
        }
        return text;
    }

    // Skips to the next multiple of the alignment; the bytes skipped must be
    // zero.
    void SkipPadding()
    {
        if (!m_ok)
            return;
        const std::size_t rest = m_pos % DistributionStamp::kAlignment;
        if (rest == 0)
            return;
        const std::size_t padding = DistributionStamp::kAlignment - rest;
        if (!Has(padding))
            return;
        const auto begin = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos);
        if (!std::all_of(begin, begin + static_cast<std::ptrdiff_t>(padding),
                         [](std::uint8_t b) { return b == 0; }))
            m_ok = false;
        m_pos += padding;
    }

private:
    bool Has(std::size_t count)
    {
        if (m_ok && count > m_bytes.size() - m_pos)
            m_ok = false;
        return m_ok;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// A file descriptor closed on every way out.
class CReadOnlyFile {
public:
    explicit CReadOnlyFile(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~CReadOnlyFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    // The size of a regular file; none for anything else (a pipe or device
    // has no end to find the trailer at).
    std::optional<std::uint64_t> RegularFileSize() const
    {
        struct stat info {};
        if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(info.st_size);
    }

    // Exactly `out.size()` bytes from `offset`, or false.
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
    {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t got =
                ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false; // an error, or the file got shorter
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int m_fd;
};

std::uint64_t LittleEndian64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

std::optional<DistributionStamp> ParseDistributionStamp(std::span<const std::uint8_t> bytes,
                                                        std::uint32_t editionCode) noexcept
{
    if (bytes.size() % DistributionStamp::kAlignment != 0 || bytes.size() > DistributionStamp::kMaxSize)
        return std::nullopt;
    try {
        CStampCursor cursor(bytes);
        if (cursor.Number() != DistributionStamp::kMagic || !cursor.Ok())
            return std::nullopt;
        DistributionStamp stamp;
        stamp.signature = cursor.Number();
        stamp.text1 = cursor.Counted();
        stamp.affiliateId = cursor.Counted();
        stamp.text3 = cursor.Counted();
        stamp.value1 = cursor.Number();
        stamp.value2 = cursor.Number();
        cursor.SkipPadding();
        // Each entry takes at least 18 bytes, so the loop ends within the
        // bounded stamp.
        while (cursor.Ok() && !cursor.AtEnd()) {
            DistributionStampEntry entry;
            entry.name = cursor.CountedUtf16();
            entry.kind = cursor.Byte();
            entry.text1 = cursor.Counted();
            entry.text2 = cursor.Counted();
            entry.data1 = cursor.Counted();
            entry.data2 = cursor.Counted();
            cursor.SkipPadding();
            if (cursor.Ok())
                stamp.entries.push_back(std::move(entry));
        }
        if (!cursor.Ok() || stamp.signature != editionCode)
            return std::nullopt;
        return stamp;
    } catch (...) {
        // Out of memory for a stamp of at most kMaxSize bytes: no stamp.
        return std::nullopt;
    }
}

std::optional<DistributionStamp> ReadDistributionStamp(const std::filesystem::path& program,
                                                       std::uint32_t editionCode) noexcept
{
    try {
        const CReadOnlyFile file(program);
        const std::optional<std::uint64_t> size = file.RegularFileSize();
        if (!size || *size < DistributionStamp::kTrailerSize)
            return std::nullopt;

        std::uint8_t trailer[DistributionStamp::kTrailerSize];
        const std::uint64_t trailerStart = *size - DistributionStamp::kTrailerSize;
        if (!file.ReadAt(trailerStart, trailer))
            return std::nullopt;
        const std::string_view magic = DistributionStamp::kTrailerMagic;
        if (std::memcmp(trailer, magic.data(), magic.size()) != 0)
            return std::nullopt;
        const std::uint64_t start = LittleEndian64(trailer + magic.size());
        if (start > trailerStart)
            return std::nullopt;
        // The size rule is checked before anything is read, so that a hostile
        // offset never makes us read (or allocate) more than kMaxSize.
        const std::uint64_t length = trailerStart - start;
        if (length == 0 || length % DistributionStamp::kAlignment != 0 ||
            length > DistributionStamp::kMaxSize)
            return std::nullopt;

        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        if (!file.ReadAt(start, bytes))
            return std::nullopt;
        return ParseDistributionStamp(bytes, editionCode);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<DistributionStamp> ReadOwnDistributionStamp(std::uint32_t editionCode) noexcept
{
    try {
        // The link, not the path it names: it opens the running program even
        // when its file has been moved or replaced since.
        return ReadDistributionStamp("/proc/self/exe", editionCode);
    } catch (...) {
        return std::nullopt;
    }
}
