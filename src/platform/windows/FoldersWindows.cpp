#include "platform/Folders.h"
#include "platform/windows/TextWindows.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

std::wstring roamingAppData() {
    PWSTR path = nullptr;
    std::wstring folder;
    // KF_FLAG_CREATE: a roaming folder that does not exist yet (a new or redirected profile)
    // is made rather than refused.
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path) == S_OK &&
        path != nullptr) {
        folder = path;
    }
    CoTaskMemFree(path);
    return folder;
}

// Where the folders that may be created start: after the drive ("C:\") or after the server
// and share of a network path ("\\server\share\").
std::size_t firstCreatable(const std::wstring& path) {
    if (path.rfind(L"\\\\", 0) == 0) {
        const std::size_t server = path.find(L'\\', 2);
        const std::size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        return share == std::wstring::npos ? path.size() : share;
    }
    const std::size_t drive = path.find(L'\\');
    return drive == std::wstring::npos ? path.size() : drive;
}

// Creates every folder along path (which ends in a backslash), one level at a time;
// existing ones simply fail and are left alone.
void createFolderChain(const std::wstring& path) {
    for (std::size_t slash = path.find(L'\\', firstCreatable(path) + 1); slash != std::wstring::npos;
         slash = path.find(L'\\', slash + 1)) {
        CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    }
}

} // namespace

namespace Folders {

std::string userDataFolder() {
    std::wstring base = roamingAppData();
    if (base.empty()) {
        return {};
    }
    if (base.back() != L'\\') {
        base += L'\\';
    }
    const std::wstring folder = base + L"Ostrebind\\Quorvel\\";
    createFolderChain(folder);
    return TextWindows::utf8(folder);
}

void makeFolderChain(const std::string& folder) {
    const std::wstring wide = TextWindows::wide(folder);
    if (!wide.empty()) {
        createFolderChain(wide);
    }
}

std::string dataFileLocation() {
    return "%APPDATA%\\Ostrebind\\Quorvel\\data.bin";
}

std::string manualLocation() {
    return "README.txt beside quorvel.exe";
}

std::string resourcesFolder() {
    // Paths may be longer than MAX_PATH; the buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return "Resources\\";
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) {
            return "Resources\\";
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? path : path.substr(0, slash + 1);
    return TextWindows::utf8(folder + L"Resources\\");
}

} // namespace Folders
