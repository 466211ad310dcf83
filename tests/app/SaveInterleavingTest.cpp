// Two copies of the game on one data folder, as two real processes (tests/programs/save_copy),
// their saves interleaved around data.bin.lock exactly: copy A holds the lock through a save
// whose flush to disk is held, while copy B closes and writes around the lock at its deadline
// (or gets the lock once A lets go); record-only saves come in between. Whatever the order,
// no copy's newer change is lost, each difficulty keeps the better time, every close ends
// within its deadline without a word, and no temporary file stays.
#include "app/Settings.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// What the test itself does between the copies' steps: "await:<file>" (made by a copy),
// "go:<hold>" (lets a held flush go on), "mark:<file>", "startB", "waitB", "sleep:<ms>".
struct Interleaving {
    const char* name;
    std::vector<std::string> a;
    std::vector<std::string> b;
    std::vector<std::string> test;
    std::int16_t volume;
    std::int32_t threshold;
    std::array<double, 3> bestTimes;
    // Whether B's close found the lock held to the end and wrote around it.
    bool bWroteAround;
};

class SaveInterleaving : public ::testing::TestWithParam<Interleaving> {};

TEST_P(SaveInterleaving, KeepsEveryNewerChange) {
    const Interleaving& c = GetParam();
    TempFolder data;
    TempFolder control;
    {
        Settings first;
        first.dataFolder = data.withSlash();
        ASSERT_TRUE(first.saveSettings());
    }
    const auto copy = [&](const std::vector<std::string>& steps) {
        std::vector<std::string> argv = {QUORVEL_SAVE_COPY, data.withSlash(), control.path().string()};
        argv.insert(argv.end(), steps.begin(), steps.end());
        return std::make_unique<Process>(argv);
    };
    const auto has = [&](const std::string& name) { return std::filesystem::exists(control.path() / name); };
    std::unique_ptr<Process> a = copy(c.a);
    std::unique_ptr<Process> b;
    for (const std::string& step : c.test) {
        const std::size_t colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : step.substr(colon + 1);
        if (verb == "await") {
            ASSERT_TRUE(waitUntil([&] { return has(value); }, std::chrono::seconds(30))) << step;
        } else if (verb == "go") {
            std::ofstream(control.path() / (value + ".go")) << "";
        } else if (verb == "mark") {
            std::ofstream(control.path() / value) << "";
        } else if (verb == "startB") {
            b = copy(c.b);
        } else if (verb == "waitB") {
            ASSERT_EQ(b->wait(std::chrono::seconds(30)), 0) << b->errors();
        } else if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
        }
    }
    ASSERT_EQ(a->wait(std::chrono::seconds(30)), 0) << a->errors();
    if (b && b->running()) {
        ASSERT_EQ(b->wait(std::chrono::seconds(30)), 0) << b->errors();
    }

    Settings after;
    after.dataFolder = data.withSlash();
    after.loadSettings();
    EXPECT_EQ(after.soundVolume, c.volume);
    EXPECT_EQ(after.dragThreshold, c.threshold);
    EXPECT_EQ(after.bestTimes, c.bestTimes);
    for (Process* copyOf : {a.get(), b.get()}) {
        if (copyOf == nullptr) {
            continue;
        }
        EXPECT_EQ(copyOf->errors().find("not saved"), std::string::npos) << copyOf->errors();
        // Each close is over within its deadline, a little more on a loaded machine.
        const std::string out = copyOf->output();
        const std::size_t at = out.find("closed in ");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_LT(std::stoi(out.substr(at + 10)), 3500) << out;
    }
    if (b) {
        EXPECT_EQ(b->errors().find("without the lock") != std::string::npos, c.bWroteAround) << b->errors();
    }
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

constexpr std::array<double, 3> noRecords{-1.0, -1.0, -1.0};

INSTANTIATE_TEST_SUITE_P(
    Table, SaveInterleaving,
    ::testing::Values(
        // A's save of another option reads data.bin before B's close writes it, and renames
        // after: A reads it again before the rename.
        Interleaving{"BClosesAroundASlowSaveOfAnotherOption",
                     {"hold=a", "threshold=40", "landed", "close"},
                     {"volume=55", "close"},
                     {"await:a.held", "startB", "waitB", "go:a"},
                     55,
                     40,
                     noRecords,
                     true},
        // A changed the volume before B did: B's newer value stays, A does not write it again.
        Interleaving{"AnOlderChangeUnderTheSlowSaveLeavesTheNewerOne",
                     {"hold=a", "volume=20", "landed", "close"},
                     {"volume=55", "close"},
                     {"await:a.held", "startB", "waitB", "go:a"},
                     55,
                     25,
                     noRecords,
                     true},
        // A changes the volume again after B's close wrote: A's change is the newer.
        Interleaving{
            "AChangeAfterBsCloseWroteIsTheNewer",
            {"hold=a", "threshold=40", "await=b-done", "volume=20", "mark=a-changed", "landed", "close"},
            {"volume=55", "close"},
            {"await:a.held", "startB", "waitB", "sleep:20", "mark:b-done", "await:a-changed", "go:a"},
            20,
            40,
            noRecords,
            true},
        // A wins a record while its slow save is still in flight, after B's close wrote: the
        // record-only save keeps B's volume.
        Interleaving{"ARecordHandedOverDuringTheSlowSave",
                     {"hold=a", "volume=20", "await=b-done", "record=0:30", "mark=a-won", "landed", "close"},
                     {"volume=55", "close"},
                     {"await:a.held", "startB", "waitB", "mark:b-done", "await:a-won", "go:a"},
                     55,
                     25,
                     {30.0, -1.0, -1.0},
                     true},
        // A's record-only save after its slow save landed.
        Interleaving{"ARecordOnlySaveAfterTheSlowSave",
                     {"hold=a", "volume=20", "landed", "hold=", "record=0:30", "landed", "close"},
                     {"volume=55", "close"},
                     {"await:a.held", "startB", "waitB", "go:a"},
                     55,
                     25,
                     {30.0, -1.0, -1.0},
                     true},
        // B wins a record and closes around A's slow save: the record stays.
        Interleaving{"BsRecordAtItsCloseAroundTheSlowSave",
                     {"hold=a", "threshold=40", "landed", "close"},
                     {"record=1:40", "close"},
                     {"await:a.held", "startB", "waitB", "go:a"},
                     100,
                     40,
                     {-1.0, 40.0, -1.0},
                     true},
        // A lets go of the lock while B's close still waits for it: B writes with the lock.
        Interleaving{"ALetsGoBeforeBsCloseWritesAround",
                     {"hold=a", "threshold=40", "landed", "close"},
                     {"volume=55", "close"},
                     {"await:a.held", "startB", "sleep:700", "go:a", "waitB"},
                     55,
                     40,
                     noRecords,
                     false},
        // A's change after B closed, with no lock held by anyone: A's is the newer.
        Interleaving{"AChangeAfterBClosedWithTheLockFree",
                     {"await=b-done", "volume=20", "landed", "close"},
                     {"volume=55", "close"},
                     {"startB", "waitB", "sleep:20", "mark:b-done"},
                     20,
                     25,
                     noRecords,
                     false}),
    [](const ::testing::TestParamInfo<Interleaving>& info) { return std::string(info.param.name); });

} // namespace
