#include "platform/web/StorageWeb.h"
#include "platform/Storage.h"

#include <emscripten.h>

namespace Storage {

// The page's side of all three lives in page/DataStore.js (Module.storage).

void mount(const std::string& folder) {
    EM_ASM(Module.storage.mount(UTF8ToString($0)), folder.c_str());
}

bool loaded() {
    return EM_ASM_INT(return Module.storage.loaded ? 1 : 0) != 0;
}

void persist() {
    // Outside a page (the logic tests under node) nothing is mounted, and nothing is copied.
    EM_ASM(if (Module.storage) Module.storage.persist());
}

} // namespace Storage
