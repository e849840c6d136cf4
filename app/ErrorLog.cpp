/*
 * Decides where failure entries are logged and appends them as plain text. DefaultPath gathers the
 * facts from the running system and hands them to ChoosePath, which decides without touching the
 * disk. Append formats through FormatEntry and opens the file afresh for each entry. Callers hear
 * of no failure: without a path, or when the file does not open, the entry is dropped. One mutex
 * guards the path override, another the writing.
 */
#include "app/ErrorLog.h"

#include "app/platform/XdgFolders.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex g_overrideMutex;
fs::path g_overridePath;

} // namespace

fs::path CErrorLog::OverrideDefaultPath(fs::path path)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    // After the swap the parameter holds the former override, so a caller can restore it by
    // passing the returned path back.
    std::swap(g_overridePath, path);
    return path;
}

fs::path CErrorLog::DefaultPath()
{
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        if (!g_overridePath.empty())
            return g_overridePath;
    }
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty())
        return {};
    return ChoosePath(program, ::access(program.parent_path().c_str(), W_OK) == 0, UserStateFolder());
}

fs::path CErrorLog::ChoosePath(const fs::path& programFile, bool programFolderWritable,
                               const fs::path& stateFolder)
{
    if (programFile.empty())
        return {};
    // The extension is kept, so "tool.bin" logs to "tool.bin.log".
    const std::string name = programFile.filename().string() + ".log";
    if (programFolderWritable)
        return programFile.parent_path() / name;
    if (stateFolder.empty())
        return {};
    return stateFolder / "tagsmith" / name;
}

std::string CErrorLog::FormatEntry(std::time_t when, const std::string& documentPath,
                                   const std::string& message)
{
    // The fixed-width C time form, spelled out so that no locale changes it.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    // The _r form fills the caller's own struct, so threads formatting at once share no buffer.
    gmtime_r(&when, &utc);
    char stamp[64];
    // The day is padded with a space and tm_year counts from 1900: a time of 0 gives "Thu Jan  1
    // 00:00:00 1970".
    std::snprintf(stamp, sizeof stamp, "%s %s %2d %02d:%02d:%02d %d\n", kDays[utc.tm_wday % 7],
                  kMonths[utc.tm_mon % 12], utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  utc.tm_year + 1900);

    std::string entry = stamp;
    entry += documentPath.empty() ? "<unknown>" : documentPath;
    entry += '\n';
    entry += message.empty() ? "Unknown error." : message;
    entry += "\n\n";
    return entry;
}

void CErrorLog::Append(const std::string& documentPath, const std::string& message) const
{
    if (m_file.empty())
        return;
    const std::string entry = FormatEntry(std::time(nullptr), documentPath, message);

    // One write per entry on an appending descriptor keeps entries whole even
    // when several processes log at once.
    static std::mutex s_mutex;
    std::lock_guard<std::mutex> lock(s_mutex);
    std::error_code ec;
    // The error is ignored because a folder that could not be made shows up as a failed open.
    fs::create_directories(m_file.parent_path(), ec);
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const char* data = entry.data();
    std::size_t left = entry.size();
    // write may take fewer bytes than asked, so the loop goes on from the first unwritten byte.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(fd);
}
