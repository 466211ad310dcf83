#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Files {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, CloseFile>;

// Opens path for binary reading only if it is a regular file (a symlink to one counts).
// A pipe, a device or a folder is never waited on: they give null, like a missing file,
// so a stray named pipe where a game file should be cannot hang the start.
InputFile openRegularFile(const std::string& path);

// The size in bytes of a file opened by openRegularFile.
std::uint64_t sizeOf(std::FILE* file);

// The whole of a regular file, at most maxBytes of it. False when it cannot be opened.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes);

// What a read of a file the player owns found. Missing: nothing is there, or what is there is
// not a regular file (a folder, a pipe), so there is nothing to keep. Unreadable: a file is
// there but could not be read now (no permission, held by another program, an I/O error);
// it must not be replaced by a file that never saw it.
enum class ReadResult { Read, Missing, Unreadable };

// Where a write to path really lands: path itself, or, when path is a symbolic link (or a
// chain of them), the file the last link names, whether that file exists yet or not.
std::string resolveLinks(const std::string& path);

// One save of a small file that other copies of the game may be saving at the same moment.
// The folder that holds the path's final target (links followed) is opened once; the lock,
// the read and the replacement all happen in that folder, so a path as long as the system
// allows saves, a link is written through (the file it names is replaced, the link stays),
// and a folder renamed during the save cannot send the file elsewhere.
class FileSave {
public:
    enum class Lock { Held, Taken, Unavailable };
    enum class Replace { Done, Failed, Busy, Withdrawn };

    // Asked by replace just before each attempt at the rename, once the new file is written
    // and flushed: proceed false withdraws the replace (the new file is removed, nothing is
    // renamed: Withdrawn). After a true, renamed tells whether that attempt replaced the
    // target.
    class BeforeRename {
    public:
        virtual bool proceed() = 0;
        virtual void renamed(bool done) = 0;

    protected:
        ~BeforeRename() = default;
    };

    explicit FileSave(const std::string& path);
    ~FileSave();
    FileSave(const FileSave&) = delete;
    FileSave& operator=(const FileSave&) = delete;

    // One try for the exclusive lock on the file lockName beside the target (created 0600 if
    // missing, never deleted); a save that waits for it tries again as it sees fit. Taken:
    // another holder has it; Unavailable: the lock file cannot be opened. The lock is
    // released with the FileSave.
    Lock lock(const char* lockName);
    // The target's bytes, at most maxBytes. Where another program may hold the file for a
    // moment (Windows), a refused read is tried again until the retry bound.
    ReadResult read(std::size_t maxBytes, std::vector<unsigned char>& bytes) const;
    // When the target found by the last read was last written: its modification time in
    // nanoseconds since 1970, on the system's clock (ext4 and tmpfs keep nanoseconds, NTFS
    // 100 ns, a page's files milliseconds); 0 when there was none.
    std::int64_t writtenAt() const;
    // The bytes go to a new file in the target's folder, are flushed to disk and renamed over
    // the target. Busy: another program held the target until the retry bound (Windows).
    // A target marked read-only (Windows) is never replaced: that fails at once. No temporary
    // file is left when it fails. before, when given, is asked before each attempt at the
    // rename.
    Replace replace(const std::vector<unsigned char>& bytes, BeforeRename* before = nullptr);
    // The latest moment a read or a replace keeps retrying a file another program holds;
    // without it, about two seconds from the start of each.
    void retryUntil(std::chrono::steady_clock::time_point until);
    // Removes the temporary files of this target that a save of a process no longer running
    // left behind, once they are older than olderThanSeconds. A file whose process cannot be
    // judged from here (a folder on a network share, a process that is not ours to ask
    // about) stays. Call it only while holding the lock.
    void removeLeftovers(double olderThanSeconds);

    // Whether the system refused the target's path as too long (on Linux ENAMETOOLONG, a
    // folder path over PATH_MAX or a name over NAME_MAX; on Windows a path over its limit).
    // Nothing can be there, so a read finds it missing; every replace fails the same way.
    bool pathTooLong() const;

    // The folder and the name the save writes to (links followed), for messages.
    std::string target() const;
    // The system's words for the last lock, read or replace that failed ("No space left on
    // device", "Is a directory"); empty when none did.
    std::string failure() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

// Removes the temporary files of saves this process began beside path's target (links
// followed): the close calls it for a save it gave up, whose writer may still be stuck in
// the system. A file another handle still has open goes once that handle closes.
void removeOwnTemporaryFiles(const std::string& path);

// The whole of the file at path, at most maxBytes, told apart as above.
ReadResult readFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes);

} // namespace Files
