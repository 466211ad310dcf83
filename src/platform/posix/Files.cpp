#include "platform/Files.h"
#include "platform/common/TemporaryName.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace Files {

InputFile openRegularFile(const std::string& path) {
    // Non-blocking, so that opening a pipe without a writer returns at once; the check is
    // made on the opened descriptor, so the file cannot be swapped between check and use.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
    }
    return InputFile(file);
}

std::uint64_t sizeOf(std::FILE* file) {
    struct stat info {};
    if (file == nullptr || ::fstat(::fileno(file), &info) != 0 || info.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::string resolveLinks(const std::string& path) {
    std::string current = path;
    // As many hops as the system itself follows before it gives up on a loop.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            return current;
        }
        target.resize(static_cast<std::size_t>(n));
        if (target.front() != '/') {
            // A relative link is relative to the folder the link sits in.
            const std::size_t slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = target;
    }
    return current;
}

namespace {

// Retries a call cut short by a signal (the game's own end-request handlers).
template <typename Call> auto retried(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

bool writeAll(int fd, const std::vector<unsigned char>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            retried([&] { return ::write(fd, bytes.data() + written, bytes.size() - written); });
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

struct FileSave::State {
    int folder = -1;
    int lockFile = -1;
    // The target's own name inside folder, and its whole path for messages.
    std::string name;
    std::string path;
    // errno of the last step that failed (opening the folder included); 0 when none did.
    int error = 0;
    // The folder or the name was refused as too long.
    bool tooLong = false;
    // The target's modification time as the last read found it (nanoseconds since 1970).
    std::int64_t writtenAt = 0;
};

FileSave::FileSave(const std::string& path) : state(std::make_unique<State>()) {
    const std::string target = resolveLinks(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    state->name = slash == std::string::npos ? target : target.substr(slash + 1);
    state->path = target;
    state->folder = retried([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (state->folder < 0) {
        state->error = errno;
        state->tooLong = errno == ENAMETOOLONG;
    }
}

FileSave::~FileSave() {
    // Closing the lock file's descriptor releases the lock.
    if (state->lockFile >= 0) {
        ::close(state->lockFile);
    }
    if (state->folder >= 0) {
        ::close(state->folder);
    }
}

FileSave::Lock FileSave::lock(const char* lockName) {
    if (state->folder < 0) {
        return Lock::Unavailable;
    }
    if (state->lockFile < 0) {
        state->lockFile = retried([&] {
            return ::openat(state->folder, lockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                            0600);
        });
        if (state->lockFile < 0) {
            state->error = errno;
            return Lock::Unavailable;
        }
    }
    if (retried([&] { return ::flock(state->lockFile, LOCK_EX | LOCK_NB); }) == 0) {
        return Lock::Held;
    }
    if (errno != EWOULDBLOCK) {
        state->error = errno;
        return Lock::Unavailable;
    }
    return Lock::Taken;
}

ReadResult FileSave::read(std::size_t maxBytes, std::vector<unsigned char>& bytes) const {
    bytes.clear();
    state->writtenAt = 0;
    if (state->folder < 0) {
        return state->error == ENOENT || state->error == ENOTDIR || state->tooLong ? ReadResult::Missing
                                                                                   : ReadResult::Unreadable;
    }
    // Non-blocking, so that opening a pipe without a writer returns at once.
    const int fd = retried([&] {
        return ::openat(state->folder, state->name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return ReadResult::Missing;
        }
        state->error = errno;
        if (errno == ENAMETOOLONG) {
            state->tooLong = true;
            return ReadResult::Missing;
        }
        return ReadResult::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        state->error = errno;
        ::close(fd);
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::Missing;
    }
    state->writtenAt = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    bytes.resize(size < maxBytes ? size : maxBytes);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = retried([&] { return ::read(fd, bytes.data() + got, bytes.size() - got); });
        if (n < 0) {
            state->error = errno;
            ::close(fd);
            bytes.clear();
            return ReadResult::Unreadable;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    ::close(fd);
    return ReadResult::Read;
}

std::int64_t FileSave::writtenAt() const {
    return state->writtenAt;
}

FileSave::Replace FileSave::replace(const std::vector<unsigned char>& bytes, BeforeRename* before) {
    if (state->folder < 0) {
        return Replace::Failed;
    }
    // A name of our own beside the target: the process id and a counter, created only if no
    // file of that name exists.
    static unsigned counter = 0;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(state->name, static_cast<unsigned long>(::getpid()), ++counter);
        fd = retried([&] {
            return ::openat(state->folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        });
        if (fd < 0 && errno != EEXIST) {
            state->error = errno;
            return Replace::Failed;
        }
    }
    if (fd < 0) {
        state->error = EEXIST;
        return Replace::Failed;
    }
    // Each step keeps the first failure's reason.
    const auto step = [&](bool ok) {
        if (!ok && state->error == 0) {
            state->error = errno != 0 ? errno : EIO;
        }
        return ok;
    };
    state->error = 0;
    errno = 0;
    bool ok = step(writeAll(fd, bytes));
    // Created 0600; data.bin is an ordinary user file.
    ok = ok && step(::fchmod(fd, 0644) == 0);
    ok = ok && step(::fsync(fd) == 0);
    ok = step(::close(fd) == 0) && ok;
    if (ok && before != nullptr && !before->proceed()) {
        ::unlinkat(state->folder, temporary.c_str(), 0);
        return Replace::Withdrawn;
    }
    if (ok) {
        ok = step(::renameat(state->folder, temporary.c_str(), state->folder, state->name.c_str()) == 0);
        if (before != nullptr) {
            before->renamed(ok);
        }
    }
    if (!ok) {
        ::unlinkat(state->folder, temporary.c_str(), 0);
        return Replace::Failed;
    }
    return Replace::Done;
}

void FileSave::retryUntil(std::chrono::steady_clock::time_point) {
    // Nothing here holds a file against a read or a rename: neither is ever retried.
}

namespace {

// File systems whose files other machines write too: a process id found there may be
// another machine's, so nothing in them is judged a leftover.
bool isShared(int folder) {
    struct statfs info {};
    if (::fstatfs(folder, &info) != 0) {
        return true;
    }
    const unsigned long type = static_cast<unsigned long>(info.f_type);
    for (const unsigned long shared :
         {0x6969UL /* NFS */, 0x517BUL /* SMB */, 0xFF534D42UL /* CIFS */, 0xFE534D42UL /* SMB2 */,
          0x65735546UL /* FUSE */, 0x01021997UL /* 9P */, 0x00C36400UL /* Ceph */, 0x5346414FUL /* AFS */,
          0x73757245UL /* Coda */, 0x564CUL /* NCP */, 0x01161970UL /* GFS2 */, 0x7461636FUL /* OCFS2 */}) {
        if (type == shared) {
            return true;
        }
    }
    return false;
}

} // namespace

void removeOwnTemporaryFiles(const std::string& path) {
    const std::string target = resolveLinks(path);
    const std::size_t slash = target.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const int folderFd =
        retried([&] { return ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (folderFd < 0) {
        return;
    }
    DIR* folder = ::fdopendir(folderFd);
    if (folder == nullptr) {
        ::close(folderFd);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string file = entry->d_name;
        if (temporaryOwner(file, name) == static_cast<unsigned long>(::getpid())) {
            ::unlinkat(::dirfd(folder), file.c_str(), 0);
        }
    }
    ::closedir(folder);
}

void FileSave::removeLeftovers(double olderThanSeconds) {
    if (state->folder < 0 || isShared(state->folder)) {
        return;
    }
    const int listing = ::dup(state->folder);
    if (listing < 0) {
        return;
    }
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return;
    }
    ::rewinddir(folder);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string file = entry->d_name;
        const auto owner = static_cast<pid_t>(temporaryOwner(file, state->name));
        struct stat info {};
        if (owner <= 0 || owner == ::getpid() ||
            ::fstatat(state->folder, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || static_cast<double>(now - info.st_mtime) < olderThanSeconds) {
            continue;
        }
        // Only a process that is certainly gone: one that answers EPERM is alive, and another
        // user's.
        if (::kill(owner, 0) != 0 && errno == ESRCH) {
            ::unlinkat(state->folder, file.c_str(), 0);
        }
    }
    ::closedir(folder);
}

bool FileSave::pathTooLong() const {
    return state->tooLong;
}

std::string FileSave::target() const {
    return state->path;
}

std::string FileSave::failure() const {
    return state->error != 0 ? std::strerror(state->error) : std::string();
}

} // namespace Files
