#include "platform/Files.h"
#include "platform/TextWindows.h"

#include <windows.h>

namespace {

// data.bin may be a symbolic link to a file kept elsewhere: the save replaces the file the
// link points to and keeps the link.
std::wstring saveTarget(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
    return target;
}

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

bool writeAtomically(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::wstring wide = TextWindows::wide(path);
    if (wide.empty()) {
        return false;
    }
    const std::wstring target = saveTarget(wide);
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
