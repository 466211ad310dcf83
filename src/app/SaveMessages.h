#pragma once

#include <mutex>
#include <string>

namespace Files {
class FileSave;
}

// What a copy of the game says on standard error about its saves of data.bin.
namespace DataFile {

// The lines a copy says about its saves: each kind of failure once, and once more after a
// save that landed in between. Safe to use from the save writer and the main thread together.
class Messages {
public:
    enum Kind : unsigned {
        NotWritten = 1,
        TimeNotWritten = 2,
        KeptUnreadable = 4,
        Held = 8,
        Unlocked = 16,
        CutShort = 32
    };
    Messages() = default;
    // A copy starts with what the original has said (the settings it belongs to are copied).
    Messages(const Messages& other) : said(other.saidSoFar()) {}
    Messages& operator=(const Messages& other) {
        const unsigned theirs = other.saidSoFar();
        const std::lock_guard<std::mutex> hold(mutex);
        said = theirs;
        return *this;
    }
    void say(Kind kind, const std::string& line);
    // A save landed: a failure after it is said again.
    void landed();

private:
    unsigned saidSoFar() const {
        const std::lock_guard<std::mutex> hold(mutex);
        return said;
    }
    mutable std::mutex mutex;
    unsigned said = 0;
};

// What a save that did not land says: its kind, and the line without what comes next.
struct Failure {
    Messages::Kind kind = Messages::NotWritten;
    std::string line;
};

// The line a failure says while the game runs: what failed, and that the next save tries
// again.
std::string nextTimeSaid(const Failure& failure);

// What the player loses, for the lines above: "the options", "the new best time and the
// options".
std::string whatIsLost(unsigned changed);

// what, with the system's words for the file's last failure in brackets when it has any.
std::string withReason(const std::string& what, const Files::FileSave& file);

} // namespace DataFile
