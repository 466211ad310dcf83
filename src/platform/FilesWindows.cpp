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

bool writeAtomically(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::wstring target = TextWindows::wide(resolveLinks(path));
    if (target.empty()) {
        return false;
    }
    std::wstring temporary;
    const HANDLE file = createTemporary(target, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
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
    // Replacing data.bin is one rename on the same volume; write-through returns only once the
    // rename is on disk.
    ok = ok && MoveFileExW(temporary.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
        DeleteFileW(temporary.c_str());
    }
    return ok;
}

} // namespace Files
