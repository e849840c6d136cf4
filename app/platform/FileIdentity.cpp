/*
 * Asks stat for the device and inode numbers behind a path.
 */
#include "app/platform/FileIdentity.h"

#include "app/platform/TextConv.h"

#include <sys/stat.h>

std::optional<FileIdentity> IdentifyFile(const std::wstring& path)
{
    struct stat info {};
    if (::stat(PathFromWide(path).c_str(), &info) != 0)
        return std::nullopt;
    // Inode numbers are unique only within one device, so both are kept.
    return FileIdentity{info.st_dev, info.st_ino};
}
