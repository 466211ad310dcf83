#include "app/Settings.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

// A data folder whose path the system refuses as too long (ENAMETOOLONG), as an
// XDG_DATA_HOME of thousands of characters makes it: there is no file, and there never can
// be one, so the start says so at once, plays with the defaults and saves nothing, with no
// wait for a file that some other program might let go of.

namespace {

struct TooLongCase {
    const char* name;
    // The data folder below a temporary folder, as the game makes it: "<base>/Ostrebind/Quorvel/".
    std::string base;
};

// Folders of 200 characters each until the whole path is over 4,300 (PATH_MAX is 4,096).
std::string deepFolders() {
    std::string base = std::string(200, 'd');
    while (base.size() < 4300) {
        base += "/" + std::string(200, 'd');
    }
    return base;
}

void PrintTo(const TooLongCase& tooLong, std::ostream* out) {
    *out << tooLong.name;
}

class PathTooLongOnTime : public testing::TestWithParam<TooLongCase> {};

TEST_P(PathTooLongOnTime, IsSaidAtOnceAndNothingIsSaved) {
    TempFolder temp;
    Settings settings;
    settings.dataFolder = temp.withSlash() + GetParam().base + "/Ostrebind/Quorvel/";
    ASSERT_GT(settings.dataFolder.size(), 300u);

    testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    settings.loadSettings();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(said.rfind("quorvel: the path of data.bin is too long for the system: ", 0), 0u) << said;
    EXPECT_NE(said.find("; playing with the default options, nothing is saved\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot read"), std::string::npos) << said;
    EXPECT_EQ(said.find("the file is kept"), std::string::npos) << said;
    // A held file is waited for two seconds; a path too long not at all.
    EXPECT_LT(seconds, 1.0);

    // Played with the defaults, without a data file: a save writes nothing and says nothing.
    EXPECT_EQ(settings.soundVolume, 100);
    EXPECT_TRUE(settings.dataFolder.empty());
    testing::internal::CaptureStderr();
    settings.soundVolume = 40;
    EXPECT_FALSE(settings.saveSettings());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

INSTANTIATE_TEST_SUITE_P(DataFile, PathTooLongOnTime,
                         testing::Values(TooLongCase{"NameOver255", std::string(300, 'n')},
                                         TooLongCase{"PathOver4096", deepFolders()}),
                         [](const testing::TestParamInfo<TooLongCase>& info) { return info.param.name; });

} // namespace
