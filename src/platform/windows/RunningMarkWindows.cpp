#include "platform/RunningMark.h"
#include "platform/windows/TextWindows.h"

#include <windows.h>

#include <string>

namespace {

// The mutex is only ever looked for by name, never waited on. A name already taken (another
// copy runs) still gives a handle to the same mutex; a name the system refuses (a global
// namespace this user may not create in) gives none, and the other name still marks the run.
void* markedAs(const std::string& name) {
    return CreateMutexW(nullptr, FALSE, TextWindows::wide(name).c_str());
}

} // namespace

RunningMark::RunningMark()
    : local(markedAs(QUORVEL_RUNNING_MUTEX)),
      global(markedAs(std::string("Global\\") + QUORVEL_RUNNING_MUTEX)) {}

RunningMark::~RunningMark() {
    for (void* handle : {local, global}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}
