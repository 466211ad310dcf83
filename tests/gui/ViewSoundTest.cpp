// The click and hover sounds as really played: a child run of this test program mixes
// through OpenAL Soft's wave backend into a file, and the parent reads the bursts back.
#include "support/GameHarness.h"
#include "support/Process.h"
#include "support/WaveOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

constexpr const char* scenarioVariable = "QUORVEL_SOUND_SCENARIO";

void waitForTheMixer() {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

// Peak amplitude of each stretch of sound in a 32-bit float stereo WAVE file; stretches
// are apart when more than 0.1 s of silence lies between them.
std::vector<float> burstPeaks(const std::filesystem::path& path) {
    const WaveOutput wave = readWaveOutput(path.string());
    std::vector<float> peaks;
    if (!wave.hasData) {
        return peaks;
    }
    const std::size_t frames = wave.samples.size() / 2;
    std::size_t lastLoud = 0;
    bool inBurst = false;
    for (std::size_t i = 0; i < frames; ++i) {
        const float level = std::max(std::fabs(wave.samples[2 * i]), std::fabs(wave.samples[2 * i + 1]));
        if (level < 1e-4f) {
            if (inBurst && i - lastLoud > 4410) {
                inBurst = false;
            }
            continue;
        }
        if (!inBurst) {
            peaks.push_back(0.0f);
            inBurst = true;
        }
        peaks.back() = std::max(peaks.back(), level);
        lastLoud = i;
    }
    return peaks;
}

// Runs one scenario below in a child process and returns the peaks of what it played.
std::vector<float> playScenario(const std::string& name) {
    TempFolder folder;
    const std::filesystem::path wave = folder.path() / "out.wav";
    auto environment = waveEnvironment(writeWaveConfig(folder, wave.string()));
    environment[scenarioVariable] = "1";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string log;
    EXPECT_EQ(Process::run({self, "--gtest_filter=ViewSoundScenario." + name}, &log, environment), 0) << log;
    return burstPeaks(wave);
}

class ViewSoundScenario : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv(scenarioVariable) == nullptr) {
            GTEST_SKIP() << "run by ViewSoundTest in a child process";
        }
        ASSERT_TRUE(game.started);
        waitForTheMixer(); // let the device start before the first sound
    }
    void TearDown() override { waitForTheMixer(); }
    GameHarness game;
};

} // namespace

// Click at 100, at 50, at 0 (silent), then a right click with no secondary action at 100.
TEST_F(ViewSoundScenario, ClickVolumes) {
    Gui::MainMenuView& menu = game.app->mainMenu;
    game.tap(GLFW_KEY_DOWN);
    menu.playButton.onActivate = nullptr; // stay on the menu
    menu.activateSelected(0);
    waitForTheMixer();
    game.settings.soundVolume = 50;
    menu.activateSelected(0);
    waitForTheMixer();
    game.settings.soundVolume = 0;
    menu.activateSelected(0);
    waitForTheMixer();
    game.settings.soundVolume = 100;
    menu.activateSelected(1);
}

TEST(ViewSoundTest, ClickFollowsTheVolumeRuleAndPlaysEvenWhenNothingRuns) {
    const std::vector<float> peaks = playScenario("ClickVolumes");
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_GT(peaks[0], 0.01f);
    EXPECT_NEAR(peaks[1] / peaks[0], 0.5f, 0.02f);
    EXPECT_NEAR(peaks[2] / peaks[0], 1.0f, 0.02f);
}

// Volume stepped 100 -> 0 (no click), then 0 -> 5 (a click at 5 %), then a click at 100.
TEST_F(ViewSoundScenario, VolumeStepClicks) {
    Application& app = *game.app;
    app.showView(app.optionsMenu);
    game.tap(GLFW_KEY_DOWN);
    game.tap(GLFW_KEY_RIGHT);
    waitForTheMixer();
    game.tap(GLFW_KEY_RIGHT);
    waitForTheMixer();
    game.settings.soundVolume = 100;
    app.optionsMenu.activateSelected(2);
}

TEST(ViewSoundTest, StepClicksAtTheNewVolume) {
    const std::vector<float> peaks = playScenario("VolumeStepClicks");
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[0] / peaks[1], 0.05f, 0.005f);
}

// Onto a button (hover), within it (nothing), off all buttons (hover), at volume 0 onto a
// button (nothing).
TEST_F(ViewSoundScenario, HoverSounds) {
    const Gui::Rect r = game.app->mainMenu.playButton.rect;
    game.moveTo(1.0f, 1.0f);
    game.frame();
    game.moveTo(r.left + 1.0f, r.top + 1.0f);
    game.frame();
    waitForTheMixer();
    game.moveTo(r.right - 1.0f, r.bottom - 1.0f);
    game.frame();
    waitForTheMixer();
    game.moveTo(1.0f, 1.0f);
    game.frame();
    waitForTheMixer();
    game.settings.soundVolume = 0;
    game.moveTo(r.left + 1.0f, r.top + 1.0f);
    game.frame();
}

TEST(ViewSoundTest, HoverPlaysOnEverySelectionChangeOnly) {
    const std::vector<float> peaks = playScenario("HoverSounds");
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[1] / peaks[0], 1.0f, 0.02f);
}
