// Holds a file for a number of seconds, as another program may: by default open with no
// sharing at all, as a virus scanner or a backup tool does (nobody else can open, replace or
// delete it meanwhile); with "lock", open with every sharing mode and locked whole, as another
// copy of the game holds data.bin.lock. Prints "held" once it holds the file.
// Usage: hold_file <path> <seconds> [lock]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: hold_file <path> <seconds> [lock]\n");
        return 2;
    }
    const bool lock = argc == 4 && std::wstring(argv[3]) == L"lock";
    const HANDLE file =
        lock ? CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr)
             : CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    OVERLAPPED whole{};
    if (lock && LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
        std::fprintf(stderr, "cannot lock the file (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstod(argv[2], nullptr) * 1000.0));
    CloseHandle(file);
    return 0;
}
