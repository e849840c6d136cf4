/*
 * Keeps one path per purpose in a shared, mutex-guarded map and writes input bytes to disk. A
 * target asks for its path, then overwrites that file with each input.
 */
#include "fuzz/targets/FuzzTargets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Paths handed out so far, removed at exit (after a crash they stay, which
// is handy: they hold the failing input).
struct TempPaths {
    std::mutex lock;
    std::map<std::string, std::string> byPurpose;

    ~TempPaths()
    {
        for (const auto& [purpose, path] : byPurpose)
            std::remove(path.c_str());
    }
};

TempPaths& Paths()
{
    static TempPaths paths;
    return paths;
}

std::string TempFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

} // namespace

const std::string& FuzzTempPath(const char* purpose)
{
    TempPaths& paths = Paths();
    std::lock_guard<std::mutex> guard(paths.lock);
    auto found = paths.byPurpose.find(purpose);
    if (found == paths.byPurpose.end()) {
        const std::string path =
            TempFolder() + "/tagsmith_fuzz_" + purpose + "_" + std::to_string(getpid()) + ".pdf";
        // Map nodes never move, so the returned reference stays valid after the lock is released
        // and while other purposes are added.
        found = paths.byPurpose.emplace(purpose, path).first;
    }
    return found->second;
}

bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // Closing comes first so the file is closed even after a short write; its final flush can fail
    // too.
    return std::fclose(file) == 0 && written;
}
