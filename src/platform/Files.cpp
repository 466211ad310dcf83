#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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
    // The target's own name inside folder; folderError when the folder could not be opened.
    std::string name;
    int folderError = 0;
};

FileSave::FileSave(const std::string& path) : state(std::make_unique<State>()) {
    const std::string target = resolveLinks(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    state->name = slash == std::string::npos ? target : target.substr(slash + 1);
    state->folder = retried([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (state->folder < 0) {
        state->folderError = errno;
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

FileSave::Lock FileSave::lock(const char* lockName, double seconds) {
    if (state->folder < 0) {
        return Lock::Unavailable;
    }
    state->lockFile = retried([&] {
        return ::openat(state->folder, lockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    });
    if (state->lockFile < 0) {
        return Lock::Unavailable;
    }
    // Polled rather than blocking, so that the wait has a bound.
    const int pauseMicroseconds = 5000;
    const int attempts = static_cast<int>(seconds * 1e6 / pauseMicroseconds) + 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (::flock(state->lockFile, LOCK_EX | LOCK_NB) == 0) {
            return Lock::Held;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return Lock::Unavailable;
        }
        ::usleep(pauseMicroseconds);
    }
    return Lock::TimedOut;
}

ReadResult FileSave::read(std::size_t maxBytes, std::vector<unsigned char>& bytes) const {
    bytes.clear();
    if (state->folder < 0) {
        return state->folderError == ENOENT || state->folderError == ENOTDIR ? ReadResult::Missing
                                                                             : ReadResult::Unreadable;
    }
    // Non-blocking, so that opening a pipe without a writer returns at once.
    const int fd = retried([&] {
        return ::openat(state->folder, state->name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::Missing;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    bytes.resize(size < maxBytes ? size : maxBytes);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = retried([&] { return ::read(fd, bytes.data() + got, bytes.size() - got); });
        if (n < 0) {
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

FileSave::Replace FileSave::replace(const std::vector<unsigned char>& bytes) {
    if (state->folder < 0) {
        return Replace::Failed;
    }
    // A name of our own beside the target: the process id and a counter, created only if no
    // file of that name exists.
    static unsigned counter = 0;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = state->name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
        fd = retried([&] {
            return ::openat(state->folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        });
        if (fd < 0 && errno != EEXIST) {
            return Replace::Failed;
        }
    }
    if (fd < 0) {
        return Replace::Failed;
    }
    bool ok = writeAll(fd, bytes);
    // Created 0600; data.bin is an ordinary user file.
    ok = ok && ::fchmod(fd, 0644) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::renameat(state->folder, temporary.c_str(), state->folder, state->name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(state->folder, temporary.c_str(), 0);
        return Replace::Failed;
    }
    return Replace::Done;
}

bool writeAtomically(const std::string& path, const std::vector<unsigned char>& bytes) {
    FileSave save(path);
    return save.replace(bytes) == FileSave::Replace::Done;
}

} // namespace Files
