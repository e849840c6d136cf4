#include "pdf/base/ReplacingFile.h"

#include "pdf/base/FileDescriptor.h"
#include "pdf/base/PdfExcpt.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMarker[] = ".tagsmith-";
constexpr char kSuffix[] = ".tmp";
constexpr int kRandomDigits = 8;
// Links are followed as far as the system itself would (its own limit is 40).
constexpr int kMaxLinkHops = 40;
constexpr int kNameAttempts = 16;
constexpr size_t kBufferSize = 1 << 20;

int OpenUnnamedInFolder(const char* folder)
{
    // 0666 as for any new file: the umask and a default ACL of the folder
    // decide, and fstat then tells what a new file gets here.
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

std::atomic<CReplacingFile::UnnamedOpener> g_unnamedOpener{&OpenUnnamedInFolder};

// The system cannot make unnamed files in that folder (an old kernel reports
// EISDIR for the O_DIRECTORY that O_TMPFILE holds).
bool HasNoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

unsigned RandomNumber()
{
    thread_local std::mt19937 random(
        std::random_device{}() ^ static_cast<unsigned>(::getpid()) ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return static_cast<unsigned>(random());
}

void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The path with its symbolic links followed to the file they lead to, which
// need not exist yet (a dangling link names the file to be made). ELOOP in
// errno and "" for a chain that does not end.
std::string FollowLinks(std::string path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof link)
            return path; // let the open report it
        std::string next(link, static_cast<size_t>(length));
        if (next[0] != '/') {
            std::string folder;
            std::string name;
            SplitPath(path, folder, name);
            next = folder + "/" + next;
        }
        path = std::move(next);
    }
    errno = ELOOP;
    return {};
}

// ".NAME.tagsmith-PID-RANDOM.tmp", the name cut so that the whole stays
// within the file system's limit.
std::string TemporaryName(const std::string& name)
{
    char tail[64];
    std::snprintf(tail, sizeof tail, "%s%ld-%0*x%s", kMarker, static_cast<long>(::getpid()), kRandomDigits,
                  RandomNumber(), kSuffix);
    const size_t room = NAME_MAX - 1 - std::strlen(tail);
    return "." + name.substr(0, room) + tail;
}

// The process id in a name of the temporary form, else 0.
pid_t WriterOf(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t suffixLength = sizeof kSuffix - 1;
    if (name[0] != '.' || length < suffixLength + kRandomDigits + 2 ||
        std::strcmp(name + length - suffixLength, kSuffix) != 0)
        return 0;
    const char* const randomStart = name + length - suffixLength - kRandomDigits;
    for (const char* p = randomStart; p < name + length - suffixLength; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return 0;
    }
    if (randomStart[-1] != '-')
        return 0;
    // Back over the digits of the process id to the marker.
    const char* pidStart = randomStart - 1;
    while (pidStart > name && std::isdigit(static_cast<unsigned char>(pidStart[-1])))
        --pidStart;
    const size_t markerLength = sizeof kMarker - 1;
    const size_t digits = static_cast<size_t>(randomStart - 1 - pidStart);
    if (digits == 0 || digits > 9 || static_cast<size_t>(pidStart - name) < markerLength + 1 ||
        std::strncmp(pidStart - markerLength, kMarker, markerLength) != 0)
        return 0;
    return static_cast<pid_t>(std::strtol(pidStart, nullptr, 10));
}

// The descriptor as a fully buffered stream; nullptr (errno set, the
// descriptor closed) when there is none.
std::FILE* BufferedWriter(int fd)
{
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, kBufferSize);
    return file;
}

bool FlushToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

} // namespace

CReplacingFile::UnnamedOpener CReplacingFile::SetUnnamedOpener(UnnamedOpener opener)
{
    return g_unnamedOpener.exchange(opener ? opener : &OpenUnnamedInFolder);
}

void CReplacingFile::RemoveStaleFiles(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const int folderFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer <= 0)
            continue;
        // A process of that id may be another program by now: its file stays
        // until that one ends too. Only a missing process is proof.
        if (::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

CReplacingFile::CReplacingFile(const std::string& target, const char* context) : m_context(context)
{
    m_target = FollowLinks(target);
    if (m_target.empty())
        throw PdfFileExcpt(m_context, "Failed to open file", target, ELOOP);
    SplitPath(m_target, m_folder, m_name);
    if (m_name.empty())
        Fail("Failed to open file", EISDIR);
    // A device, pipe or socket (-out /dev/null) is written to as it is:
    // renaming a file over it would put a regular file in its place.
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        const int fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            Fail("Failed to open file", errno);
        m_file = BufferedWriter(fd);
        if (!m_file)
            Fail("Failed to open file", errno);
        m_inPlace = true;
        return;
    }
    RemoveStaleFiles(m_folder);

    const int fd = g_unnamedOpener.load()(m_folder.c_str());
    if (fd < 0) {
        const int error = errno;
        if (!HasNoUnnamedFiles(error))
            Fail("Failed to open file", error);
        OpenNamed();
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0)
        m_newFileMode = info.st_mode & 07777;
    m_file = BufferedWriter(fd);
    if (!m_file)
        Fail("Failed to open file", errno);
}

void CReplacingFile::OpenNamed()
{
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        const std::string path = m_folder + "/" + TemporaryName(m_name);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            m_temporaryPath = path;
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0)
        Fail("Failed to open file", errno);
    // Private while it is written: a replaced book may not be everyone's to
    // read. What a new file gets here is remembered for a new target.
    struct stat info {};
    if (::fstat(fd, &info) == 0)
        m_newFileMode = info.st_mode & 07777;
    ::fchmod(fd, 0600);
    m_file = BufferedWriter(fd);
    if (!m_file) {
        const int error = errno;
        ::unlink(m_temporaryPath.c_str()); // a throwing constructor leaves no destructor to do it
        Fail("Failed to open file", error);
    }
}

CReplacingFile::~CReplacingFile()
{
    if (m_file)
        std::fclose(m_file);
    if (!m_committed && !m_temporaryPath.empty())
        ::unlink(m_temporaryPath.c_str());
}

void CReplacingFile::Fail(const char* message, int errorNumber) const
{
    throw PdfFileExcpt(m_context, message, m_target, errorNumber);
}

void CReplacingFile::CarryOverOwnerAndMode()
{
    const int fd = ::fileno(m_file);
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) != 0) {
        ::fchmod(fd, m_newFileMode);
        return;
    }
    // Owner first: a change of owner clears the set-id bits the mode then
    // puts back. Where the owner may not be given (a file of another user in
    // a shared folder), the group may still be.
    struct stat own {};
    if (::fstat(fd, &own) == 0 && (own.st_uid != existing.st_uid || own.st_gid != existing.st_gid)) {
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
            ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    ::fchmod(fd, existing.st_mode & 07777);
}

// Gives the unnamed file a temporary name beside the target, from which it
// is renamed: a file cannot be linked over an existing name.
void CReplacingFile::NameUnnamedFile()
{
    const int fd = ::fileno(m_file);
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string path = m_folder + "/" + TemporaryName(m_name);
        int linked = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc the descriptor itself is linked (which needs more
        // privileges).
        if (linked != 0 && errno == ENOENT)
            linked = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            m_temporaryPath = path;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    Fail("Failed to write data to file", errno);
}

void CReplacingFile::Commit()
{
    if (!m_file)
        Fail("Failed to write data to file", EBADF); // committed or failed before
    if (m_inPlace) {
        const int flushed = std::fflush(m_file);
        const int error = errno;
        const int closed = std::fclose(m_file);
        m_file = nullptr;
        if (flushed != 0 || closed != 0)
            Fail("Failed to write data to file", flushed != 0 ? error : errno);
        m_committed = true;
        return;
    }
    if (!FlushToDisk(m_file))
        Fail("Failed to write data to file", errno);
    CarryOverOwnerAndMode();
    if (m_temporaryPath.empty())
        NameUnnamedFile();
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (closed != 0)
        Fail("Failed to write data to file", errno);
    if (::rename(m_temporaryPath.c_str(), m_target.c_str()) != 0)
        Fail("Failed to write data to file", errno);
    m_committed = true;
    // The new name is on disk only once the folder is.
    CFileDescriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
}
