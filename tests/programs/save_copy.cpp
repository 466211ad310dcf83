// One copy of the game saving as the game does (the save writer, the close with its one
// deadline), driven by the steps on its command line, so that a test can interleave two copies
// exactly. Its flushes to disk can be held: while a hold is set, each fsync marks
// <control>/<name>.held and waits until <control>/<name>.go exists (the pause lives in this
// test program alone, which replaces fsync for the whole process, never in the game).
// Usage: save_copy <data folder> <control folder> <step>...
//   volume=<v> threshold=<v>  the option set as the options screen does, and saved
//   record=<difficulty>:<time> a won game's new best time, saved
//   landed                     waits for the saves handed over, takes those that landed
//   close                      the game's close: "closed in <ms> ms" on standard output
//   await=<name> mark=<name>   waits for, or makes, <control>/<name>
//   hold=<name> hold=          holds the following flushes at <name>, or no longer
#include "app/SaveWriter.h"
#include "app/Settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::string control;
std::mutex holdMutex;
std::string holdName;

bool exists(const std::string& name) {
    return std::filesystem::exists(control + "/" + name);
}

void make(const std::string& name) {
    std::ofstream(control + "/" + name) << "";
}

void await(const std::string& name) {
    while (!exists(name)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync realFsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    std::string name;
    {
        const std::lock_guard<std::mutex> hold(holdMutex);
        name = holdName;
    }
    if (!name.empty()) {
        make(name + ".held");
        await(name + ".go");
    }
    return realFsync(fd);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: save_copy <data folder> <control folder> <step>...\n");
        return 2;
    }
    control = argv[2];
    Settings settings;
    settings.dataFolder = argv[1];
    settings.loadSettings();
    SaveWriter writer;
    const auto collect = [&] {
        if (const std::optional<DataFile::Snapshot> landed = writer.takeLanded()) {
            settings.saveLanded(*landed);
        }
    };
    const auto save = [&] {
        collect();
        writer.handOver(settings.snapshot());
    };
    for (int i = 3; i < argc; ++i) {
        const std::string step = argv[i];
        const std::size_t equals = step.find('=');
        const std::string verb = step.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : step.substr(equals + 1);
        if (verb == "volume") {
            settings.soundVolume = static_cast<std::int16_t>(std::stoi(value));
            settings.noteChange(DataFile::VolumeField);
            save();
        } else if (verb == "threshold") {
            settings.dragThreshold = std::stoi(value);
            settings.noteChange(DataFile::ThresholdField);
            save();
        } else if (verb == "record") {
            const std::size_t colon = value.find(':');
            settings.bestTimes[std::stoul(value.substr(0, colon))] = std::stod(value.substr(colon + 1));
            save();
        } else if (verb == "landed") {
            writer.waitForSaves(std::chrono::steady_clock::now() + std::chrono::seconds(60));
            collect();
        } else if (verb == "close") {
            // As the game's close (Application::finishSaving), for a copy whose data.bin was
            // there at its start.
            const auto from = std::chrono::steady_clock::now();
            collect();
            const DataFile::Snapshot last = settings.snapshot();
            if (last.changed != 0) {
                writer.handOver(last);
            }
            writer.finish(from + SaveWriter::closeTime);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - from);
            std::printf("closed in %lld ms\n", static_cast<long long>(took.count()));
            std::fflush(stdout);
        } else if (verb == "await") {
            await(value);
        } else if (verb == "mark") {
            make(value);
        } else if (verb == "hold") {
            const std::lock_guard<std::mutex> hold(holdMutex);
            holdName = value;
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 2;
        }
    }
    return 0;
}
