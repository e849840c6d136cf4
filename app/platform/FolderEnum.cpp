/*
 * Lists one folder without descending, sorting each entry into a kind by looking at the entry
 * itself first and, for a symbolic link, then at its target. File-system errors come back through
 * error codes and end as a return value or a kind.
 */
#include "app/platform/FolderEnum.h"

#include "app/platform/TextConv.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

FolderEntryKind KindOf(const fs::directory_entry& entry)
{
    std::error_code ec;
    const fs::file_status own = entry.symlink_status(ec);
    if (ec)
        return FolderEntryKind::File; // let the load report what is wrong with it
    if (fs::is_symlink(own)) {
        const fs::file_status target = entry.status(ec);
        // A link whose target is missing or cannot be examined counts as a file.
        if (ec || !fs::exists(target) || fs::is_regular_file(target))
            return FolderEntryKind::File;
        return fs::is_directory(target) ? FolderEntryKind::DirectoryLink : FolderEntryKind::Other;
    }
    if (fs::is_directory(own))
        return FolderEntryKind::Directory;
    return fs::is_regular_file(own) ? FolderEntryKind::File : FolderEntryKind::Other;
}

} // namespace

bool EnumerateFolder(const std::wstring& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    std::error_code ec;
    fs::directory_iterator it(PathFromWide(folder), ec);
    if (ec)
        return false;
    // A failed increment ends the walk; the entries gathered so far stay and the result is true.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::path name = it->path().filename();
        if (name == "." || name == "..")
            continue;
        entries.push_back({WideFromPath(name), KindOf(*it)});
    }
    return true;
}
