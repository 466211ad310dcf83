// Holds a file open with no sharing at all for a number of seconds, as a virus scanner or a
// backup tool may: nobody else can open, replace or delete it meanwhile. Prints "held" once
// the file is open. Usage: hold_file <path> <seconds>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hold_file <path> <seconds>\n");
        return 2;
    }
    const HANDLE file =
        CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstod(argv[2], nullptr) * 1000.0));
    CloseHandle(file);
    return 0;
}
