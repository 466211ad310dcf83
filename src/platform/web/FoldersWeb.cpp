#include "platform/Folders.h"

// In a web page the game's files live in the page's own file system: the media where the
// page's data package puts them, data.bin in the folder the XDG convention gives the page's
// home folder, which the page keeps in the browser's IndexedDB.

namespace Folders {

std::string userDataFolder() {
    const std::string folder = "/home/web_user/.local/share/Ostrebind/Quorvel/";
    makeFolderChain(folder);
    return folder;
}

std::string dataFileLocation() {
    return "the browser's storage for this site (IndexedDB)";
}

std::string manualLocation() {
    return "the README";
}

std::string resourcesFolder() {
    return "/Resources/";
}

} // namespace Folders
