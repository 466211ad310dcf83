#include "platform/Folders.h"

#include <sys/stat.h>

namespace Folders {

// One level at a time from the root; a folder that exists already makes mkdir fail, and is
// left as it is.
void makeFolderChain(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    }
}

} // namespace Folders
