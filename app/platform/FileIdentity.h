#pragma once

#include <compare>
#include <optional>
#include <string>
#include <sys/types.h>

// What names one file whatever path leads to it: a link and its target,
// or two hard links, give the same identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file `path` names, following symbolic links; none
// when it cannot be looked up (missing, a dangling link, no permission).
std::optional<FileIdentity> IdentifyFile(const std::wstring& path);
