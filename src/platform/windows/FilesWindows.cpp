#include "platform/Files.h"
#include "platform/common/TemporaryName.h"
#include "platform/windows/TextWindows.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <thread>

namespace {

// A new file beside target that no other save uses (see temporaryName), created only if no
// file of that name exists.
HANDLE createTemporary(const std::wstring& target, std::wstring& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TextWindows::wide(
            Files::temporaryName(TextWindows::utf8(target), GetCurrentProcessId(), ++counter));
        // Delete sharing only: the close may remove a save it gave up while the writer still
        // has the file open.
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

namespace Files {

InputFile openRegularFile(const std::string& path) {
    const std::wstring wide = TextWindows::wide(path);
    if (wide.empty()) {
        return nullptr;
    }
    // The check is made on the opened handle: only a file on a disk counts, never a pipe, a
    // console or a device, and never a folder.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        _close(fd);
    }
    return InputFile(file);
}

std::uint64_t sizeOf(std::FILE* file) {
    if (file == nullptr) {
        return 0;
    }
    const long long size = _filelengthi64(_fileno(file));
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

// A symbolic link is followed to the file it finally names, as the system resolves it. A link
// whose target does not exist yet cannot be resolved that way; the link itself is then used.
std::string resolveLinks(const std::string& path) {
    const std::wstring wide = TextWindows::wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (wide.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    const HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return path;
    }
    std::wstring target(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), 0);
    if (n >= target.size()) {
        target.resize(n + 1);
        n = GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), 0);
    }
    CloseHandle(file);
    if (n == 0 || n >= target.size()) {
        return path;
    }
    target.resize(n);
    return TextWindows::utf8(target);
}

namespace {

// How long a read or a replace is tried again while another program holds the target, and
// the wait between tries.
constexpr auto retryTime = std::chrono::seconds(2);
constexpr auto retryPause = std::chrono::milliseconds(50);

bool isSharingProblem(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// Our own error codes (bit 29: an application's) for a folder where the file should be, and
// for a target marked read-only.
constexpr DWORD targetIsAFolder = 0x20000000 | 1;
constexpr DWORD targetIsReadOnly = 0x20000000 | 2;

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A file marked read-only: Windows refuses to replace it (as access denied, like a file
// another program holds), and it stays refused until someone clears the mark.
bool isReadOnlyFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A folder on another machine: a process id found there may be that machine's.
bool isShared(const std::wstring& folder) {
    if (folder.size() >= 2 && (folder[0] == L'\\' || folder[0] == L'/') &&
        (folder[1] == L'\\' || folder[1] == L'/')) {
        return true;
    }
    if (folder.size() < 3 || folder[1] != L':') {
        return true;
    }
    const std::wstring root = folder.substr(0, 3);
    return GetDriveTypeW(root.c_str()) != DRIVE_FIXED && GetDriveTypeW(root.c_str()) != DRIVE_REMOVABLE;
}

// A file time (100 ns since 1601) in nanoseconds since 1970.
std::int64_t sinceUnixEpoch(const FILETIME& time) {
    const unsigned long long ticks =
        (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    constexpr unsigned long long from1601To1970 = 116444736000000000ULL;
    return ticks > from1601To1970 ? static_cast<std::int64_t>(ticks - from1601To1970) * 100 : 0;
}

// Whether the process is certainly gone. One we may not ask about is alive.
bool processGone(DWORD id) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    const bool gone = GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
    CloseHandle(process);
    return gone;
}

} // namespace

struct FileSave::State {
    std::wstring target;
    std::wstring folder;
    std::string path;
    HANDLE lockFile = INVALID_HANDLE_VALUE;
    bool locked = false;
    DWORD error = 0;
    // The path was refused as too long.
    bool tooLong = false;
    // The target's last write time as the last read found it (nanoseconds since 1970).
    std::int64_t writtenAt = 0;
    // The caller's bound on retries; none when it is the epoch.
    std::chrono::steady_clock::time_point retryBound{};

    std::chrono::steady_clock::time_point giveUp() const {
        const auto own = std::chrono::steady_clock::now() + retryTime;
        return retryBound != std::chrono::steady_clock::time_point{} && retryBound < own ? retryBound : own;
    }
};

FileSave::FileSave(const std::string& path) : state(std::make_unique<State>()) {
    state->path = resolveLinks(path);
    state->target = TextWindows::wide(state->path);
    const std::size_t slash = state->target.find_last_of(L"\\/");
    state->folder = slash == std::wstring::npos ? std::wstring() : state->target.substr(0, slash + 1);
}

FileSave::~FileSave() {
    if (state->lockFile != INVALID_HANDLE_VALUE) {
        if (state->locked) {
            OVERLAPPED whole{};
            UnlockFileEx(state->lockFile, 0, MAXDWORD, MAXDWORD, &whole);
        }
        CloseHandle(state->lockFile);
    }
}

FileSave::Lock FileSave::lock(const char* lockName) {
    if (state->target.empty()) {
        return Lock::Unavailable;
    }
    if (state->lockFile == INVALID_HANDLE_VALUE) {
        const std::wstring path = state->folder + TextWindows::wide(lockName);
        // Every sharing mode: the lock is the byte-range lock below, never the open itself.
        state->lockFile = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (state->lockFile == INVALID_HANDLE_VALUE) {
            state->error = GetLastError();
            return Lock::Unavailable;
        }
    }
    OVERLAPPED whole{};
    if (LockFileEx(state->lockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &whole) != 0) {
        state->locked = true;
        return Lock::Held;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
        state->error = GetLastError();
        return Lock::Unavailable;
    }
    return Lock::Taken;
}

ReadResult FileSave::read(std::size_t maxBytes, std::vector<unsigned char>& bytes) const {
    bytes.clear();
    state->writtenAt = 0;
    if (state->target.empty()) {
        return ReadResult::Missing;
    }
    // Delete sharing too, so that another copy's replace is not refused while this one reads.
    // A program that holds the file with no sharing (a virus scanner opening a fresh file)
    // refuses the open for a moment: tried again for a bounded time.
    const auto giveUp = state->giveUp();
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (;;) {
        handle = CreateFileW(state->target.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            break;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return ReadResult::Missing;
        }
        if (error == ERROR_FILENAME_EXCED_RANGE) {
            state->error = error;
            state->tooLong = true;
            return ReadResult::Missing;
        }
        // A folder where the file should be is refused as access denied: nothing to keep.
        if (isFolder(state->target)) {
            return ReadResult::Missing;
        }
        if (!isSharingProblem(error) || std::chrono::steady_clock::now() >= giveUp) {
            state->error = error;
            return ReadResult::Unreadable;
        }
        std::this_thread::sleep_for(retryPause);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        return ReadResult::Missing;
    }
    state->writtenAt = sinceUnixEpoch(info.ftLastWriteTime);
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    bytes.resize(static_cast<std::size_t>(size < maxBytes ? size : maxBytes));
    std::size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        if (ReadFile(handle, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, nullptr) == 0) {
            state->error = GetLastError();
            CloseHandle(handle);
            bytes.clear();
            return ReadResult::Unreadable;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes.resize(got);
    CloseHandle(handle);
    return ReadResult::Read;
}

std::int64_t FileSave::writtenAt() const {
    return state->writtenAt;
}

FileSave::Replace FileSave::replace(const std::vector<unsigned char>& bytes, BeforeRename* before) {
    if (state->target.empty()) {
        return Replace::Failed;
    }
    if (isReadOnlyFile(state->target)) {
        state->error = targetIsReadOnly;
        return Replace::Failed;
    }
    std::wstring temporary;
    const HANDLE file = createTemporary(state->target, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        state->error = GetLastError();
        state->tooLong = state->error == ERROR_FILENAME_EXCED_RANGE;
        return Replace::Failed;
    }
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        DWORD n = 0;
        ok = WriteFile(file, bytes.data() + written, static_cast<DWORD>(bytes.size() - written), &n,
                       nullptr) != 0 &&
             n > 0;
        written += n;
    }
    ok = ok && FlushFileBuffers(file) != 0;
    if (!ok) {
        state->error = GetLastError();
    }
    ok = (CloseHandle(file) != 0) && ok;
    if (!ok) {
        DeleteFileW(temporary.c_str());
        return Replace::Failed;
    }
    // Replacing data.bin is one rename on the same volume; write-through returns only once the
    // rename is on disk. A program that holds data.bin open without delete sharing (a virus
    // scanner, a backup) refuses it for a moment: tried again for a bounded time. A folder
    // where the file should be, or a file marked read-only since the check above, refuses it
    // the same way, for good: that fails at once.
    const auto giveUp = state->giveUp();
    for (;;) {
        if (before != nullptr && !before->proceed()) {
            DeleteFileW(temporary.c_str());
            return Replace::Withdrawn;
        }
        const bool moved = MoveFileExW(temporary.c_str(), state->target.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (before != nullptr) {
            before->renamed(moved);
        }
        if (moved) {
            return Replace::Done;
        }
        const DWORD error = GetLastError();
        const DWORD forGood = isFolder(state->target)         ? targetIsAFolder
                              : isReadOnlyFile(state->target) ? targetIsReadOnly
                                                              : 0;
        const bool held = isSharingProblem(error) && forGood == 0;
        if (!held || std::chrono::steady_clock::now() >= giveUp) {
            DeleteFileW(temporary.c_str());
            state->error = forGood != 0 ? forGood : error;
            return held ? Replace::Busy : Replace::Failed;
        }
        std::this_thread::sleep_for(retryPause);
    }
}

void FileSave::retryUntil(std::chrono::steady_clock::time_point until) {
    state->retryBound = until;
}

void removeOwnTemporaryFiles(const std::string& path) {
    const std::wstring target = TextWindows::wide(resolveLinks(path));
    if (target.empty()) {
        return;
    }
    const std::size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
    const std::string name = TextWindows::utf8(target.substr(folder.size()));
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((target + L".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            temporaryOwner(TextWindows::utf8(found.cFileName), name) == GetCurrentProcessId()) {
            DeleteFileW((folder + found.cFileName).c_str());
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
}

void FileSave::removeLeftovers(double olderThanSeconds) {
    if (state->target.empty() || isShared(state->folder)) {
        return;
    }
    const std::string name = TextWindows::utf8(state->target.substr(state->folder.size()));
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((state->target + L".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    const unsigned long long now = ticks(nowTime);
    do {
        const std::wstring file = found.cFileName;
        const DWORD owner = static_cast<DWORD>(temporaryOwner(TextWindows::utf8(file), name));
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || owner == 0) {
            continue;
        }
        const double age = static_cast<double>(now - ticks(found.ftLastWriteTime)) / 1e7;
        if (owner != GetCurrentProcessId() && age >= olderThanSeconds && processGone(owner)) {
            DeleteFileW((state->folder + file).c_str());
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
}

bool FileSave::pathTooLong() const {
    return state->tooLong;
}

std::string FileSave::target() const {
    return state->path;
}

std::string FileSave::failure() const {
    if (state->error == 0) {
        return {};
    }
    if (state->error == targetIsAFolder) {
        return "a folder has that name";
    }
    if (state->error == targetIsReadOnly) {
        const std::size_t slash = state->path.find_last_of("\\/");
        return (slash == std::string::npos ? state->path : state->path.substr(slash + 1)) + " is read-only";
    }
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, state->error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words =
        n > 0 && text != nullptr ? std::wstring(text, n) : L"error " + std::to_wstring(state->error);
    LocalFree(text);
    while (!words.empty() &&
           (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ' || words.back() == L'.')) {
        words.pop_back();
    }
    return TextWindows::utf8(words);
}

} // namespace Files
