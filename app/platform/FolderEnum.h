#pragma once

#include <string>
#include <vector>

enum class FolderEntryKind {
    Directory,     // a real sub-folder
    DirectoryLink, // a symbolic link that leads to a folder: never walked into
    File,          // a regular file, a link to one, or a dangling link
    Other,         // a pipe, socket or device: opening it could block forever
};

struct FolderEntry {
    std::wstring name;
    FolderEntryKind kind = FolderEntryKind::File;
};

// Lists every entry of a folder in the order the file system returns them
// ("." and ".." left out). False when the folder cannot be read; an error
// part-way ends the list where it happened.
bool EnumerateFolder(const std::wstring& folder, std::vector<FolderEntry>& entries);
