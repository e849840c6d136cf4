#pragma once

#include <cstdio>
#include <string>

// A new file that takes the place of its target only once it is complete and
// on disk: neither a reader nor a run killed half way ever meets a truncated
// file under the target's name, and the target is never opened for writing.
//
// The bytes go to an unnamed file (O_TMPFILE) in the target's folder, which
// the system removes when the process ends without naming it. Where the file
// system has no unnamed files, they go to a hidden named one,
// ".NAME.tagsmith-PID-RANDOM.tmp" (PID the writer's process id, RANDOM eight
// hex digits); an unnamed file is given that same name for the instant before
// it is renamed over the target. Each new writer into a folder first removes
// the files of that form whose process no longer runs.
//
// A target that is a symbolic link is followed: the file it leads to is
// replaced, the link stays a link. A target that is a device, pipe or socket
// (/dev/null) is written to directly: it cannot be replaced by a file. A replaced file keeps its permissions and,
// where the process may give it, its owner and group.
class CReplacingFile {
public:
    // Opens an unnamed file for writing in `folder`: the descriptor, or -1
    // with errno set.
    using UnnamedOpener = int (*)(const char* folder);

    // Makes the new file. Throws PdfFileExcpt (`context`, "Failed to open
    // file") when none can be made there.
    CReplacingFile(const std::string& target, const char* context);
    // Without a Commit the new file goes and the target stays as it was.
    ~CReplacingFile();

    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // Where the bytes are written (fully buffered).
    std::FILE* GetFile() const { return m_file; }
    // The file that is replaced: the target, its links followed.
    const std::string& GetTargetPath() const { return m_target; }

    // Flushes the file to disk, gives it the target's permissions and owner
    // and renames it over the target. Throws PdfFileExcpt (context, "Failed
    // to write data to file") when any step fails; the target then stays.
    void Commit();

    // Removes from `folder` the named temporary files whose writer is gone.
    static void RemoveStaleFiles(const std::string& folder);

    // How unnamed files are opened from now on, for the whole process; tests
    // use it to take the road of a file system without them. nullptr restores
    // the normal opener. Returns the previous one.
    static UnnamedOpener SetUnnamedOpener(UnnamedOpener opener);

private:
    void OpenNamed();
    void NameUnnamedFile();
    void CarryOverOwnerAndMode();
    [[noreturn]] void Fail(const char* message, int errorNumber) const;

    const char* m_context;
    std::string m_target;
    std::string m_folder;
    std::string m_name;
    std::string m_temporaryPath; // the named file while it exists
    std::FILE* m_file = nullptr;
    unsigned m_newFileMode = 0644; // what a new file gets here (umask, default ACL)
    bool m_committed = false;
    bool m_inPlace = false; // a device or pipe, written to directly
};
