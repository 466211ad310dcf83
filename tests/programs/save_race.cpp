// One of two copies of the game saving their own best time over and over into one data folder,
// each save a fresh Settings as a game closing would have it. Every round it first checks
// that the time it saved last round is still in the file (another copy's save must not take
// it away), then saves a better one. Between the save's read of data.bin and its rename, the
// file's flush to disk is slowed by a random pause, so that the two copies' saves overlap in
// every way they can: the pause lives in this test program alone (it replaces fsync for the
// whole process), never in the game.
// Usage: save_race <data folder> <difficulty 0-2> <rounds>. Exit code 0 when no record was lost.
#include "app/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <random>
#include <string>
#include <thread>

namespace {

std::minstd_rand pauses(std::random_device{}());

} // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync realFsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    std::this_thread::sleep_for(std::chrono::microseconds(pauses() % 3000));
    return realFsync(fd);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_race <data folder> <difficulty> <rounds>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int difficulty = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    double lastSaved = -1.0;
    for (int round = 0; round < rounds; ++round) {
        Settings settings;
        settings.dataFolder = folder;
        settings.loadSettings();
        const double found = settings.bestTimes[static_cast<std::size_t>(difficulty)];
        if (lastSaved >= 0.0 && (found < 0.0 || found > lastSaved)) {
            std::printf("round %d: the record %.1f saved last round is gone (file has %.1f)\n", round,
                        lastSaved, found);
            return 1;
        }
        lastSaved = 1000.0 - round;
        settings.bestTimes[static_cast<std::size_t>(difficulty)] = lastSaved;
        settings.soundVolume = static_cast<std::int16_t>(difficulty * 10 + 5);
        if (!settings.saveSettings()) {
            std::printf("round %d: the save failed\n", round);
            return 1;
        }
    }
    return 0;
}
