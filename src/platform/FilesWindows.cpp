#include "platform/Files.h"
#include "platform/TextWindows.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace {

// A new file beside target that no other save uses: the process id and a counter in its name,
// created only if no file of that name exists.
HANDLE createTemporary(const std::wstring& target, std::wstring& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++counter) +
               L".tmp";
        const HANDLE file =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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

// How long a replace is tried again while another program holds the target, and the wait
// between tries.
constexpr DWORD replaceRetryMilliseconds = 2000;
constexpr DWORD retryPauseMilliseconds = 50;

bool isSharingProblem(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

} // namespace

struct FileSave::State {
    std::wstring target;
    std::wstring folder;
    HANDLE lockFile = INVALID_HANDLE_VALUE;
    bool locked = false;
};

FileSave::FileSave(const std::string& path) : state(std::make_unique<State>()) {
    state->target = TextWindows::wide(resolveLinks(path));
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

FileSave::Lock FileSave::lock(const char* lockName, double seconds) {
    if (state->target.empty()) {
        return Lock::Unavailable;
    }
    const std::wstring path = state->folder + TextWindows::wide(lockName);
    // Every sharing mode: the lock is the byte-range lock below, never the open itself.
    state->lockFile = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (state->lockFile == INVALID_HANDLE_VALUE) {
        return Lock::Unavailable;
    }
    const DWORD pause = 5;
    const DWORD attempts = static_cast<DWORD>(seconds * 1000.0 / pause) + 1;
    for (DWORD attempt = 0; attempt < attempts; ++attempt) {
        OVERLAPPED whole{};
        if (LockFileEx(state->lockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole) != 0) {
            state->locked = true;
            return Lock::Held;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
            return Lock::Unavailable;
        }
        Sleep(pause);
    }
    return Lock::TimedOut;
}

ReadResult FileSave::read(std::size_t maxBytes, std::vector<unsigned char>& bytes) const {
    bytes.clear();
    if (state->target.empty()) {
        return ReadResult::Missing;
    }
    // Delete sharing too, so that another copy's replace is not refused while this one reads.
    const HANDLE handle = CreateFileW(state->target.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return ReadResult::Missing;
        }
        // A folder where the file should be is refused as access denied: nothing to keep.
        const DWORD attributes = GetFileAttributesW(state->target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return ReadResult::Missing;
        }
        return ReadResult::Unreadable;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        return ReadResult::Missing;
    }
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    bytes.resize(static_cast<std::size_t>(size < maxBytes ? size : maxBytes));
    std::size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        if (ReadFile(handle, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, nullptr) == 0) {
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

FileSave::Replace FileSave::replace(const std::vector<unsigned char>& bytes) {
    if (state->target.empty()) {
        return Replace::Failed;
    }
    std::wstring temporary;
    const HANDLE file = createTemporary(state->target, temporary);
    if (file == INVALID_HANDLE_VALUE) {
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
    ok = (CloseHandle(file) != 0) && ok;
    if (!ok) {
        DeleteFileW(temporary.c_str());
        return Replace::Failed;
    }
    // Replacing data.bin is one rename on the same volume; write-through returns only once the
    // rename is on disk. A program that holds data.bin open without delete sharing (a virus
    // scanner, a backup) refuses it for a moment: tried again for a bounded time.
    const ULONGLONG giveUp = GetTickCount64() + replaceRetryMilliseconds;
    for (;;) {
        if (MoveFileExW(temporary.c_str(), state->target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
            return Replace::Done;
        }
        const DWORD error = GetLastError();
        if (!isSharingProblem(error) || GetTickCount64() >= giveUp) {
            DeleteFileW(temporary.c_str());
            return isSharingProblem(error) ? Replace::Busy : Replace::Failed;
        }
        Sleep(retryPauseMilliseconds);
    }
}

bool writeAtomically(const std::string& path, const std::vector<unsigned char>& bytes) {
    FileSave save(path);
    return save.replace(bytes) == FileSave::Replace::Done;
}

} // namespace Files
