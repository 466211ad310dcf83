#include "platform/Storage.h"

namespace Storage {

// A file written and closed on a desktop is the file system's to keep: nothing more to do.
void persist() {}

} // namespace Storage
