// Two copies of the game saving at the same moment, as two real processes.
#include "app/Settings.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Each copy saves its own difficulty's record in a tight loop, its saves slowed between the
// read and the rename; with one save at a time across copies, no round ever finds its last
// record gone, and the file ends with both.
TEST(SettingsLock, TwoCopiesSavingInATightLoopKeepEveryRecord) {
    TempFolder folder;
    const int rounds = 150;
    Process simple({QUORVEL_SAVE_RACE, folder.withSlash(), "0", std::to_string(rounds)});
    Process medium({QUORVEL_SAVE_RACE, folder.withSlash(), "1", std::to_string(rounds)});
    const std::optional<int> first = simple.wait(std::chrono::seconds(120));
    const std::optional<int> second = medium.wait(std::chrono::seconds(120));
    EXPECT_EQ(first, 0) << simple.output();
    EXPECT_EQ(second, 0) << medium.output();
    Settings after;
    after.dataFolder = folder.withSlash();
    after.loadSettings();
    EXPECT_EQ(after.bestTimes[0], 1000.0 - (rounds - 1));
    EXPECT_EQ(after.bestTimes[1], 1000.0 - (rounds - 1));
}

} // namespace
