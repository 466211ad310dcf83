#include "platform/AudioEngine.h"
#include "app/Settings.h"
#include "resources/AudioClip.h"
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
        // init answers true at once when the Resources have opened the device.
        hadDevice = media.engine.init();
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

// OpenAL clamps a source's gain at 1: a volume above 100 in data.bin plays at full level,
// the clip's own, never louder (louder would clip).
int volumeAboveFullLevel() {
    TempFolder folder;
    const std::string wavePath = useWaveOutput(folder);
    bool device = false;
    const float half = playThroughResources(wavePath, "click", 50, device).peak(0);
    const float full = playThroughResources(wavePath, "click", 100, device).peak(0);
    const float doubled = playThroughResources(wavePath, "click", 200, device).peak(0);
    const float most = playThroughResources(wavePath, "click", 32767, device).peak(0);
    std::fprintf(stderr, "device %d, peaks at 50: %f, 100: %f, 200: %f, 32767: %f\n", device, half, full,
                 doubled, most);
    const bool ok =
        device && full > 0.05f && std::abs(full / half - 2.0f) <= 0.1f && doubled == full && most == full;
    return ok ? 0 : 1;
}

TEST(AudioEngine, VolumesAbove100PlayAtFullLevel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(volumeAboveFullLevel()), testing::ExitedWithCode(0), "");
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
    // init answers true at once when a device is open, so false means none was and none can be.
    const bool silent = !media.engine.init();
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

// The bytes of a file.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, no reflection, starting at 0,
// over the page with its checksum field zeroed.
std::uint32_t oggChecksum(const unsigned char* page, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint32_t>(page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// The clip with its last page claiming that the stream ends after `frames` sample frames.
// The length of a stream is read from there, so the file now says it lasts that long,
// whatever its packets hold.
std::vector<unsigned char> claimingLength(std::vector<unsigned char> ogg, std::uint64_t frames) {
    std::size_t last = 0;
    for (std::size_t i = 0; i + 27 <= ogg.size(); ++i) {
        if (std::memcmp(&ogg[i], "OggS", 4) == 0) {
            last = i;
        }
    }
    unsigned char* page = &ogg[last];
    const std::size_t segments = page[26];
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) {
        size += page[27 + i];
    }
    for (int i = 0; i < 8; ++i) {
        page[6 + i] = static_cast<unsigned char>(frames >> (8 * i));
    }
    std::memset(page + 22, 0, 4);
    const std::uint32_t crc = oggChecksum(page, size);
    for (int i = 0; i < 4; ++i) {
        page[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    }
    return ogg;
}

// A sound that would take more than 64 MiB once decoded loads as silence, decided from its
// length before the samples are decoded; one frame less still loads.
TEST(AudioClip, ASoundLongerThanTheCapLoadsAsSilence) {
    const std::vector<unsigned char> original = readBytes(resources + "victory.ogg");
    AudioClip plain;
    ASSERT_TRUE(plain.loadFromMemory(original.data(), original.size()));
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(plain.channels()) * sizeof(short);
    const std::uint64_t framesAtCap = AudioClip::maxDecodedBytes / frameBytes;

    const std::vector<unsigned char> atCap = claimingLength(original, framesAtCap);
    AudioClip fits;
    EXPECT_TRUE(fits.loadFromMemory(atCap.data(), atCap.size()));
    EXPECT_FALSE(fits.empty());

    TempFolder folder;
    const std::vector<unsigned char> beyond = claimingLength(original, framesAtCap + 1);
    const std::string path = folder.withSlash() + "long.ogg";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(beyond.data()), static_cast<std::streamsize>(beyond.size()));
    AudioClip tooLong;
    EXPECT_FALSE(tooLong.loadFromMemory(beyond.data(), beyond.size()));
    EXPECT_TRUE(tooLong.empty());
    EXPECT_FALSE(tooLong.load(path));
    EXPECT_TRUE(tooLong.empty());
}

TEST(AudioClip, FromMemoryAndFromAFileAreTheSame) {
    for (const char* name : {"click.ogg", "victory.ogg"}) {
        const std::vector<unsigned char> bytes = readBytes(resources + name);
        AudioClip fromFile;
        AudioClip fromMemory;
        ASSERT_TRUE(fromFile.load(resources + name));
        ASSERT_TRUE(fromMemory.loadFromMemory(bytes.data(), bytes.size()));
        EXPECT_EQ(fromFile.pcm(), fromMemory.pcm()) << name;
        EXPECT_EQ(fromFile.channels(), fromMemory.channels()) << name;
        EXPECT_EQ(fromFile.sampleRate(), fromMemory.sampleRate()) << name;
    }
}

} // namespace
