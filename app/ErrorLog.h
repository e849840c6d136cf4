#pragma once

#include <ctime>
#include <filesystem>
#include <string>

// The error log: failures the user sees only as a fixed message are written
// here in full, for support.
class CErrorLog {
public:
    explicit CErrorLog(std::filesystem::path file) : m_file(std::move(file)) {}

    // The program file's path with ".log" appended, when the program's folder
    // is writable; otherwise a file of that name under
    // $XDG_STATE_HOME/tagsmith/. Empty when neither is known.
    static std::filesystem::path DefaultPath();

    // The choice DefaultPath makes, given the program file, whether its
    // folder is writable and the user's state folder.
    static std::filesystem::path ChoosePath(const std::filesystem::path& programFile,
                                            bool programFolderWritable,
                                            const std::filesystem::path& stateFolder);

    // Makes DefaultPath return `path` for the whole process, so that a test
    // run keeps its entries out of the build tree and the user's home. An
    // empty path restores the normal choice. Returns the previous override.
    static std::filesystem::path OverrideDefaultPath(std::filesystem::path path);

    const std::filesystem::path& GetPath() const { return m_file; }

    // Appends one entry. Nothing happens when the file cannot be opened.
    void Append(const std::string& documentPath, const std::string& message) const;

    // One entry: the UTC time stamp line, the document path or "<unknown>",
    // the message or "Unknown error.", and a blank line.
    static std::string FormatEntry(std::time_t when, const std::string& documentPath,
                                   const std::string& message);

private:
    std::filesystem::path m_file;
};
