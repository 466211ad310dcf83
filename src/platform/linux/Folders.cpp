#include "platform/Folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// Only absolute folders count: the XDG convention ignores relative paths here, and an empty
// or relative HOME would put the player's data in whatever folder the game was started from.
std::string dataBaseFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(xdg)) {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (isAbsolute(home)) {
        return std::string(home) + "/.local/share";
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && isAbsolute(entry->pw_dir)) {
        return std::string(entry->pw_dir) + "/.local/share";
    }
    return {};
}

} // namespace

namespace Folders {

std::string userDataFolder() {
    std::string base = dataBaseFolder();
    if (base.empty()) {
        return {};
    }
    if (base.back() != '/') {
        base += '/';
    }
    const std::string folder = base + "Ostrebind/Quorvel/";
    makeFolderChain(folder);
    return folder;
}

std::string manualLocation() {
    return "the manual page (man 6 quorvel)";
}

std::string dataFileLocation() {
    return "$XDG_DATA_HOME/Ostrebind/Quorvel/data.bin, by default ~/.local/share/Ostrebind/Quorvel/data.bin";
}

std::string resourcesFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) {
        return "Resources/";
    }
    path.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? path : path.substr(0, slash + 1);
    return folder + "Resources/";
}

} // namespace Folders
