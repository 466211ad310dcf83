// The click and hover sounds as really played: a copy of this test program mixes through
// OpenAL Soft's wave backend into a file, reads the bursts back and hands their peaks over.
#include "support/GameHarness.h"
#include "support/WaveOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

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

// The peaks a copy of this program heard, read back from the last "peaks:" line of its
// standard error. The match never fails: the tests judge the peaks themselves.
class PeaksReader : public ::testing::MatcherInterface<const std::string&> {
public:
    explicit PeaksReader(std::vector<float>& peaks) : peaks(peaks) {}
    bool MatchAndExplain(const std::string& output, ::testing::MatchResultListener*) const override {
        peaks.clear();
        const std::size_t line = output.rfind(peaksLine);
        if (line != std::string::npos) {
            std::istringstream numbers(output.substr(
                line + std::strlen(peaksLine), output.find('\n', line) - line - std::strlen(peaksLine)));
            for (float peak; numbers >> peak;) {
                peaks.push_back(peak);
            }
        }
        return true;
    }
    void DescribeTo(std::ostream* out) const override { *out << "has the peaks heard"; }
    static constexpr const char* peaksLine = "peaks:";

private:
    std::vector<float>& peaks;
};

using Scenario = void (*)(GameHarness&);

// Plays a scenario in a whole game whose sound goes into a wave file, and writes the peaks of
// what it played to standard error. Returns the exit code: 0, or 2 when the game did not start.
int listen(Scenario scenario) {
    TempFolder folder;
    const std::string wave = useWaveOutput(folder);
    {
        GameHarness game;
        if (!game.started) {
            return 2;
        }
        waitForTheMixer(); // let the device start before the first sound
        scenario(game);
        waitForTheMixer();
    }
    std::fprintf(stderr, "\n%s", PeaksReader::peaksLine);
    for (const float peak : burstPeaks(wave)) {
        std::fprintf(stderr, " %.9g", static_cast<double>(peak));
    }
    std::fprintf(stderr, "\n");
    return 0;
}

// Runs one scenario below in a fresh copy of this program (OpenAL Soft reads its
// configuration once per process; gtest's "threadsafe" death-test style re-executes the
// program for the statement) and returns the peaks of what it played.
std::vector<float> playScenario(Scenario scenario) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<float> peaks;
    EXPECT_EXIT(std::exit(listen(scenario)), ::testing::ExitedWithCode(0),
                ::testing::Matcher<const std::string&>(new PeaksReader(peaks)));
    return peaks;
}

// Click at 100, at 50, at 0 (silent), then a right click with no secondary action at 100.
void clickVolumes(GameHarness& game) {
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

// Volume stepped 100 -> 0 (no click), then 0 -> 5 (a click at 5 %), then a click at 100.
void volumeStepClicks(GameHarness& game) {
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

// Onto a button (hover), within it (nothing), off all buttons (hover), at volume 0 onto a
// button (nothing).
void hoverSounds(GameHarness& game) {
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

} // namespace

TEST(ViewSoundTest, ClickFollowsTheVolumeRuleAndPlaysEvenWhenNothingRuns) {
    const std::vector<float> peaks = playScenario(clickVolumes);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_GT(peaks[0], 0.01f);
    EXPECT_NEAR(peaks[1] / peaks[0], 0.5f, 0.02f);
    EXPECT_NEAR(peaks[2] / peaks[0], 1.0f, 0.02f);
}

TEST(ViewSoundTest, StepClicksAtTheNewVolume) {
    const std::vector<float> peaks = playScenario(volumeStepClicks);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[0] / peaks[1], 0.05f, 0.005f);
}

TEST(ViewSoundTest, HoverPlaysOnEverySelectionChangeOnly) {
    const std::vector<float> peaks = playScenario(hoverSounds);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[1] / peaks[0], 1.0f, 0.02f);
}
