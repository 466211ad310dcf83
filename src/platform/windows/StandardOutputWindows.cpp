#include "platform/StandardOutput.h"
#include "platform/windows/TextWindows.h"

#include <windows.h>

namespace {

// Windows text files and consoles end their lines with CR LF.
std::string withWindowsLineEnds(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

} // namespace

namespace StandardOutput {

// Nothing to do on Windows: a write to a pipe whose reader has gone fails (the C runtime's
// with EINVAL, WriteFile with an error) and raises no signal.
void ignoreBrokenPipes() {}

// Nothing to do on Windows either: a GUI program started without a console gets no standard
// handles (GetStdHandle gives null), and the C runtime marks a standard stream without a
// handle at start as having none, so a line to it is dropped; write below checks the handle
// each time before it writes. No file the game opens becomes a standard handle.
void openClosedStreams() {}

// The game is a GUI program: it has a standard output only when its starter redirected it
// (a file or a pipe). Otherwise it writes to the console of the program that started it,
// if that has one, and else nowhere.
bool write(const std::string& text) {
    const std::string lines = withWindowsLineEnds(text);
    const HANDLE inherited = GetStdHandle(STD_OUTPUT_HANDLE);
    if (inherited != nullptr && inherited != INVALID_HANDLE_VALUE &&
        GetFileType(inherited) != FILE_TYPE_UNKNOWN) {
        DWORD written = 0;
        return WriteFile(inherited, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) != 0 &&
               written == lines.size();
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return false;
    }
    bool done = false;
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        const std::wstring wide = TextWindows::wide(lines);
        DWORD written = 0;
        done = WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0 &&
               written == wide.size();
        CloseHandle(console);
    }
    FreeConsole();
    return done;
}

} // namespace StandardOutput
