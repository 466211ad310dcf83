#include "platform/AudioEngine.h"
#include "app/Settings.h"
#include "resources/Resources.h"
#include "support/TempFolder.h"
#include "support/WaveOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

// OpenAL Soft reads its configuration once per process, so every case that needs a particular
// output runs its body in a fresh copy of the test program: gtest's "threadsafe" death-test
// style re-executes the program for the statement. The body reports what it measured on
// standard error and exits with 0 when everything held.

namespace {

const std::string resources = QUORVEL_RESOURCES_DIR;

using Wave = WaveOutput;

Wave readWave(const std::string& path) {
    return readWaveOutput(path);
}

// Long enough for a short clip to be mixed completely.
void waitForMixing(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Plays the sound through Resources at the given volume and returns the wave output.
Wave playThroughResources(const std::string& wavePath, const std::string& name, int volume, bool& hadDevice) {
    Settings settings;
    settings.resourcesFolder = resources;
    settings.soundVolume = static_cast<std::int16_t>(volume);
    {
        Resources media(&settings);
        hadDevice = media.engine.hasDevice();
        media.playSound(media.getSound(name));
        waitForMixing(0.3);
    }
    return readWave(wavePath);
}

int volumeRule() {
    TempFolder folder;
    const std::string wavePath = useWaveOutput(folder);
    bool device = false;
    const float full = playThroughResources(wavePath, "click", 100, device).peak(0);
    const float half = playThroughResources(wavePath, "click", 50, device).peak(0);
    const Wave silent = playThroughResources(wavePath, "click", 0, device);
    const float none = std::max(silent.peak(0), silent.peak(1));
    std::fprintf(stderr, "device %d, peaks at 100: %f, at 50: %f, at 0: %f, %zu samples at 0\n", device, full,
                 half, none, silent.samples.size());
    const bool ok = device && full > 0.05f && std::abs(half / full - 0.5f) <= 0.05f && none == 0.0f &&
                    !silent.samples.empty();
    return ok ? 0 : 1;
}

TEST(AudioEngine, VolumeFiftyPlaysAtHalfAndZeroPlaysNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(volumeRule()), testing::ExitedWithCode(0), "");
}

int panning() {
    TempFolder folder;
    const std::string wavePath = useWaveOutput(folder);
    AudioClip clip;
    if (!clip.load(resources + "click.ogg")) {
        return 2;
    }
    float left[2] = {};
    float right[2] = {};
    for (int side = 0; side < 2; ++side) {
        AudioEngine engine;
        if (!engine.init()) {
            return 3;
        }
        engine.play(clip, 1.0f, side == 0 ? -1.0f : 1.0f);
        waitForMixing(0.3);
        engine.deinit();
        const Wave wave = readWave(wavePath);
        left[side] = wave.peak(0);
        right[side] = wave.peak(1);
    }
    std::fprintf(stderr, "pan left: %f / %f, pan right: %f / %f\n", left[0], right[0], left[1], right[1]);
    return left[0] > 4.0f * right[0] && right[1] > 4.0f * left[1] ? 0 : 1;
}

TEST(AudioEngine, PanMovesTheSoundBetweenTheChannels) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(panning()), testing::ExitedWithCode(0), "");
}

int overlap() {
    TempFolder folder;
    const std::string wavePath = useWaveOutput(folder);
    AudioClip longClip;
    AudioClip shortClip;
    if (!longClip.load(resources + "victory.ogg") || !shortClip.load(resources + "click.ogg")) {
        return 2;
    }
    AudioEngine engine;
    if (!engine.init()) {
        return 3;
    }
    engine.play(longClip, 1.0f);
    waitForMixing(0.2);
    engine.play(shortClip, 1.0f);
    waitForMixing(1.0);
    engine.deinit();
    const Wave wave = readWave(wavePath);
    const long start = wave.firstFrameAbove(0.001f);
    const long rate = 44100;
    // Well after the click has ended, the long clip must still be sounding.
    const float tail = wave.peakBetween(start + rate * 6 / 10, start + rate * 9 / 10);
    std::fprintf(stderr, "start frame %ld, peak 0.6 s to 0.9 s after it: %f\n", start, tail);
    return start >= 0 && tail > 0.01f ? 0 : 1;
}

TEST(AudioEngine, ASecondSoundDoesNotCutTheFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(overlap()), testing::ExitedWithCode(0), "");
}

int withoutDevice() {
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    unsetenv("ALSOFT_CONF");
    Settings settings;
    settings.resourcesFolder = resources;
    Resources media(&settings);
    const int click = media.getSound("click");
    media.playSound(click);
    media.playSound(media.getSound("victory"));
    media.engine.play(*media.sounds[click], 1.0f, 0.5f);
    const bool silent = !media.engine.hasDevice() && !media.engine.init();
    media.engine.deinit();
    media.engine.deinit();
    return silent && !media.sounds[click]->empty() ? 0 : 1;
}

TEST(AudioEngine, WithoutADeviceEverythingIsSilentAndQuiet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Nothing at all may be written: the game reports no missing sound card.
    EXPECT_EXIT(std::exit(withoutDevice()), testing::ExitedWithCode(0), "^$");
}

TEST(AudioClip, MissingOrBrokenFilesLeaveAnEmptyClip) {
    TempFolder folder;
    const std::string broken = folder.withSlash() + "broken.ogg";
    std::ofstream(broken) << "OggS but not really a stream";
    for (const std::string& path : {folder.withSlash() + "missing.ogg", broken, resources + "textures.tga"}) {
        AudioClip clip;
        EXPECT_FALSE(clip.load(path)) << path;
        EXPECT_TRUE(clip.empty());
        EXPECT_EQ(clip.channels(), 0);
    }
}

TEST(AudioClip, LoadingAgainReplacesTheSamples) {
    AudioClip clip;
    ASSERT_TRUE(clip.load(resources + "victory.ogg"));
    const std::size_t longer = clip.pcm().size();
    ASSERT_TRUE(clip.load(resources + "click.ogg"));
    EXPECT_LT(clip.pcm().size(), longer);
    EXPECT_FALSE(clip.load(resources + "missing.ogg"));
    EXPECT_TRUE(clip.empty());
}

} // namespace
