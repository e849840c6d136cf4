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
