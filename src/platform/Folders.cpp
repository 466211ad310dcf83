/*
 * Finds the game's data and resources folders on Linux. The data folder's base comes from the
 * environment, then from the user database; its folders are created on each request, and an empty
 * result means no base was found. The resources folder is derived from the running executable's
 * path, without checking that it exists.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string dataBaseFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG convention ignores relative paths here.
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.local/share";
    }
    if (const passwd* entry = getpwuid(getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0') {
        return std::string(entry->pw_dir) + "/.local/share";
    }
    return {};
}

// Creates every folder along path (which ends in '/'); existing ones are left alone.
void createFolderChain(const std::string& path) {
    // Starting at 1 skips the root slash: "/home/a/" makes "/home", then "/home/a". A failed
    // mkdir, as for an existing folder, is ignored.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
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
    createFolderChain(folder);
    return folder;
}

std::string resourcesFolder() {
    std::string path(4096, '\0');
    // readlink adds no terminator, so its returned length trims the buffer below.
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
