/*
 * Words the lines about saves of data.bin and prints them, with a mask of kinds already said to
 * keep a repeating failure quiet until a save lands.
 */
#include "app/SaveMessages.h"

#include "app/DataFileFormat.h"
#include "platform/Files.h"

#include <cstdio>

namespace DataFile {

void Messages::say(Kind kind, const std::string& line) {
    {
        // Test and set share one hold, so two threads with the same kind print one line; printing
        // waits until the mutex is free.
        const std::lock_guard<std::mutex> hold(mutex);
        if ((said & kind) != 0) {
            return;
        }
        said |= kind;
    }
    std::fprintf(stderr, "quorvel: %s\n", line.c_str());
}

void Messages::landed() {
    const std::lock_guard<std::mutex> hold(mutex);
    // Saving without the lock is said once a run; every failure again after a save landed.
    said &= Unlocked;
}

// A KeptUnreadable line already ends in "; it is kept as it is", so a comma carries on that
// clause.
std::string nextTimeSaid(const Failure& failure) {
    return failure.line + (failure.kind == Messages::KeptUnreadable ? ", and tried again at the next save"
                                                                    : "; tried again at the next save");
}

// One time bit, such as 512 for SimpleTimeField, names the options too, even if none changed.
std::string whatIsLost(unsigned changed) {
    return (changed & timeFields) != 0 ? "the new best time and the options" : "the options";
}

std::string withReason(const std::string& what, const Files::FileSave& file) {
    const std::string reason = file.failure();
    return reason.empty() ? what : what + " (" + reason + ")";
}

} // namespace DataFile
