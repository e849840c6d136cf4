// The file every save writes through: it replaces its target only when
// complete, follows links to the file they lead to, keeps the target's mode
// and owner, and clears away the temporaries of writers that are gone; on
// a file system with unnamed files and on one without (the opener seam).

#include "pdf/base/ReplacingFile.h"
#include "pdf/base/PdfExcpt.h"
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fails the way open(2) does with O_TMPFILE on a file system that lacks it: -1 and EOPNOTSUPP in
// errno, whatever path is passed.
int RefuseUnnamedFiles(const char*)
{
    errno = EOPNOTSUPP;
    return -1;
}

// Takes the road of a file system without unnamed files while it lives.
class ScopedNamedTemporaries {
public:
    // SetUnnamedOpener hands back the opener it replaces, which the destructor needs. With false
    // nothing is touched, so a loop over both roads can declare the guard in every round.
    explicit ScopedNamedTemporaries(bool active)
        : m_previous(active ? CReplacingFile::SetUnnamedOpener(&RefuseUnnamedFiles) : nullptr),
          m_active(active)
    {
    }
    ~ScopedNamedTemporaries()
    {
        // The flag decides, not the pointer: a null m_previous could also be the opener that was
        // really set before.
        if (m_active)
            CReplacingFile::SetUnnamedOpener(m_previous);
    }
    // A copy would put the opener back a second time, at the end of its own life.
    ScopedNamedTemporaries(const ScopedNamedTemporaries&) = delete;
    ScopedNamedTemporaries& operator=(const ScopedNamedTemporaries&) = delete;

private:
    CReplacingFile::UnnamedOpener m_previous;
    bool m_active;
};

// Bare names, hidden ones included, so a leftover temporary shows up. Sorted because
// directory_iterator promises no order and the tests compare whole lists.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One complete save. A short write makes ASSERT_EQ return from here before Commit, and the caller
// carries on. Exceptions from the constructor or from Commit pass through, which the failure test
// relies on.
void Replace(const std::string& target, const std::string& bytes)
{
    CReplacingFile file(target, "test");
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.GetFile()), bytes.size());
    file.Commit();
}

mode_t NewFileMode()
{
    // umask can only be read by setting it, so the old value goes back at once. With a mask of 022
    // the result is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// The id of a process that has ended.
pid_t GoneProcess()
{
    // The child leaves through _exit, so it runs no exit handlers and flushes no inherited
    // buffers. The parent must reap it: an unreaped child still counts as an existing process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(ReplacingFile, ReplacesTheFileALinkLeadsToKeepingItsModeAndOwner)
{
    // Giving a file to another owner takes privilege, so for other users only contents, links and
    // mode are checked.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::string link;   // the path written to, relative to the folder
        std::string target; // the file that must get the bytes
        // Chooses the expected mode: the 0640 of the file replaced, or what the umask leaves for a
        // new one.
        bool existing;
    };
    const Case cases[] = {
        {"a plain file", "books/book.pdf", "books/book.pdf", true},
        {"a relative link", "links/book.pdf", "books/book.pdf", true},
        {"a link to a link", "links/again.pdf", "books/book.pdf", true},
        {"a dangling link names the file to make", "links/dangling.pdf", "books/new.pdf", false},
        {"a new file", "books/fresh.pdf", "books/fresh.pdf", false},
    };
    for (const bool named : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", named temporary" : ", unnamed temporary"));
            ScopedTempDir dir;
            fs::create_directories(dir.File("books"));
            fs::create_directories(dir.File("links"));
            WriteFileBytes(dir.File("books/book.pdf"), "the original");
            ::chmod(dir.File("books/book.pdf").c_str(), 0640);
            if (root) {
                ASSERT_EQ(::chown(dir.File("books/book.pdf").c_str(), 4321, 8765), 0);
            }
            // A relative link counts from its own folder, so this leads from links/ to
            // books/book.pdf, whatever the working directory is.
            fs::create_symlink("../books/book.pdf", dir.File("links/book.pdf"));
            // An absolute link to the first link: two steps, one of each kind, before the real
            // file is reached.
            fs::create_symlink(dir.File("links/book.pdf"), dir.File("links/again.pdf"));
            fs::create_symlink("../books/new.pdf", dir.File("links/dangling.pdf"));
            const std::vector<std::string> links = Listing(dir.File("links"));
            ScopedNamedTemporaries road(named);

            Replace(dir.File(c.link), "the copy");

            EXPECT_EQ(ReadFileBytes(dir.File(c.target)), "the copy");
            // A rename onto the link itself would leave the same name in this list, hence the
            // is_symlink check below as well.
            EXPECT_EQ(Listing(dir.File("links")), links); // every link still there
            for (const std::string& name : links)
                EXPECT_TRUE(fs::is_symlink(dir.File("links/" + name))) << name;
            struct stat info {};
            ASSERT_EQ(::stat(dir.File(c.target).c_str(), &info), 0);
            // The mask drops the file type bits: 0100640 & 07777 is 0640.
            EXPECT_EQ(info.st_mode & 07777, c.existing ? 0640u : NewFileMode());
            if (root && c.existing) {
                EXPECT_EQ(info.st_uid, 4321u);
                EXPECT_EQ(info.st_gid, 8765u);
            }
            // No temporary stays behind.
            for (const std::string& name : Listing(dir.File("books")))
                EXPECT_TRUE(name == "book.pdf" || name == "new.pdf" || name == "fresh.pdf") << name;
        }
    }
}

TEST(ReplacingFile, WithoutCommitTheTargetStaysAndNothingIsLeft)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        ScopedTempDir dir;
        const std::string target = dir.File("book.pdf");
        WriteFileBytes(target, "the original");
        ScopedNamedTemporaries road(named);
        {
            // The inner block ends this object's life without Commit, so the checks after it see
            // what the destructor leaves.
            CReplacingFile file(target, "test");
            std::fputs("half a copy", file.GetFile());
            // Pushes the bytes out of the stdio buffer, so the folder is listed with a
            // half-written copy really on disk.
            std::fflush(file.GetFile());
            const std::vector<std::string> names = Listing(dir.Path());
            if (named) {
                // Hidden, private while written, and telling whose it is.
                ASSERT_EQ(names.size(), 2u);
                // The dot sorts before the b of book.pdf, so names[0] is the temporary. It carries
                // the target's name and this process's id.
                const std::string prefix = ".book.pdf.tagsmith-" + std::to_string(::getpid()) + "-";
                EXPECT_EQ(names[0].rfind(prefix, 0), 0u) << names[0];
                EXPECT_TRUE(names[0].ends_with(".tmp")) << names[0];
                EXPECT_EQ(fs::status(dir.File(names[0])).permissions(), fs::perms(0600));
            } else {
                // An unnamed file has no directory entry, so even during the write only the target
                // is listed.
                EXPECT_EQ(names, std::vector<std::string>{"book.pdf"});
            }
        }
        EXPECT_EQ(ReadFileBytes(target), "the original");
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"book.pdf"});
    }
}

TEST(ReplacingFile, TemporariesOfWritersThatAreGoneAreRemoved)
{
    const std::string gone = std::to_string(GoneProcess());
    // The parent is a running process other than this one, so its temporary must be spared for
    // being alive, not for being our own.
    const std::string alive = std::to_string(::getppid());
    struct Entry {
        std::string name;
        bool removed;
    };
    // In the third name the marker occurs twice, and only the last one is followed by a process
    // id. The two marked "not the form" end in seven digits instead of eight, and in a g, which is
    // no hex digit.
    const std::vector<Entry> entries = {
        {".book.pdf.tagsmith-" + gone + "-0badc0de.tmp", true},
        {".other.pdf.tagsmith-" + gone + "-12345678.tmp", true}, // any target of the folder
        {".a.tagsmith-b.pdf.tagsmith-" + gone + "-abcdef01.tmp", true},
        {".book.pdf.tagsmith-" + alive + "-0badc0de.tmp", false},    // its writer may still run
        {".book.pdf.tagsmith-" + gone + "-0badc0d.tmp", false},      // not the form
        {".book.pdf.tagsmith-" + gone + "-0badc0dg.tmp", false},     // not the form
        {"book.pdf.tagsmith-" + gone + "-0badc0de.tmp", false},      // not hidden
        {".book.pdf.tagsmith--0badc0de.tmp", false},                 // no process id
        {".book.pdf.tagsmith-" + gone + "-0badc0de.tmp.pdf", false}, // a user's file
        {"book.pdf.tmp", false},
    };
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        ScopedTempDir dir;
        WriteFileBytes(dir.File("book.pdf"), "the original");
        for (const Entry& entry : entries)
            WriteFileBytes(dir.File(entry.name), "left by someone");
        // A folder of that form is nobody's temporary.
        const std::string folder = ".x.tagsmith-" + gone + "-abcdabcd.tmp";
        fs::create_directory(dir.File(folder));
        ScopedNamedTemporaries road(named);

        // One ordinary save of book.pdf has to do all the clearing, including the temporary left
        // for other.pdf.
        Replace(dir.File("book.pdf"), "the copy");

        // Nine names should remain: the target, the folder and the seven entries not marked as
        // removed.
        std::vector<std::string> expected = {"book.pdf", folder};
        for (const Entry& entry : entries) {
            if (!entry.removed)
                expected.push_back(entry.name);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Listing(dir.Path()), expected);
        EXPECT_EQ(ReadFileBytes(dir.File("book.pdf")), "the copy");
    }
}

TEST(ReplacingFile, FailuresNameTheFileAndTheSystemsReason)
{
    // One folder serves all rounds, since a failed save must leave it as it was.
    ScopedTempDir dir;
    fs::create_symlink("loop-b.pdf", dir.File("loop-a.pdf"));
    fs::create_symlink("loop-a.pdf", dir.File("loop-b.pdf"));
    fs::create_directory(dir.File("folder.pdf"));
    struct Case {
        const char* what;
        std::string target;
        const char* message;
        int error;
    };
    // The message tells the stage apart: the first two cannot be opened, while the folder is
    // reported as a failed write.
    const Case cases[] = {
        {"a folder that does not exist", dir.File("missing/book.pdf"), "Failed to open file", ENOENT},
        {"links that lead round in a circle", dir.File("loop-a.pdf"), "Failed to open file", ELOOP},
        {"a folder in the way", dir.File("folder.pdf"), "Failed to write data to file", EISDIR},
    };
    for (const bool named : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", named temporary" : ", unnamed temporary"));
            ScopedNamedTemporaries road(named);
            const std::vector<std::string> before = Listing(dir.Path());
            try {
                Replace(c.target, "the copy");
                // Reached only when nothing was thrown. It is not fatal, so the remaining cases
                // still run.
                ADD_FAILURE() << "no PdfFileExcpt";
            } catch (const PdfFileExcpt& e) {
                EXPECT_EQ(e.GetContext(), "test");
                EXPECT_EQ(e.GetMessage(), c.message);
                // The path reported is the one the caller passed, not one reached by following
                // links.
                EXPECT_EQ(e.GetPath(), c.target);
                EXPECT_EQ(e.GetErrorNumber(), c.error) << e.GetReason();
            }
            EXPECT_EQ(Listing(dir.Path()), before);
        }
    }
}

TEST(ReplacingFile, APipeOrDeviceIsWrittenToAndStaysWhatItIs)
{
    // `-out /dev/null` must not put a regular file in the device's place; a
    // named pipe stands for any such target here (and through a link).
    ScopedTempDir dir;
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("pipe", dir.File("link"));
    for (const std::string& target : {pipe, dir.File("link")}) {
        SCOPED_TRACE(target);
        // Opening a pipe for writing waits until someone opens it for reading, so the reader has
        // to be a process of its own, started before the save.
        const pid_t reader = ::fork();
        if (reader == 0) {
            std::FILE* in = std::fopen(pipe.c_str(), "rb");
            // Zeroed, and one byte larger than the read below can fill, so the text is always
            // terminated.
            char got[16] = {};
            // Asks for 15 bytes, so it returns with 5 only at end of file, once the writer has
            // closed the pipe. A failed open counts as 0 bytes and ends in exit status 1.
            const size_t n = in ? std::fread(got, 1, sizeof got - 1, in) : 0;
            ::_exit(n == 5 && std::string(got) == "hello" ? 0 : 1);
        }
        Replace(target, "hello");
        int status = 0;
        ::waitpid(reader, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(fs::is_fifo(pipe));
        // The link survives the round that writes through it, and no temporary appears beside the
        // pipe.
        EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"link", "pipe"}));
    }
}
