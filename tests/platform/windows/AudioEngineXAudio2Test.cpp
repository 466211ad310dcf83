/*
 * Plays real clips through an AudioEngine and judges the outcome by playingVoices() alone. The
 * fixture loads one clip and starts the engine before each test, skipping when init() fails, so
 * its tests can count on a device. The last test builds its own engine and runs either way. A
 * count taken straight after play() relies on the clip still sounding at that moment.
 */
#include "platform/AudioEngine.h"
#include "resources/AudioClip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The Windows audio engine, watched through its voices: XAudio2 has no file output to read
// back, so the test checks what the engine's voices are doing.

namespace {

const std::string resources = QUORVEL_RESOURCES_DIR;

class XAudio2Engine : public testing::Test {
protected:
    void SetUp() override {
        // The clip is loaded before the engine starts, so an unreadable file fails the test even
        // where no device exists.
        ASSERT_TRUE(clip.load(resources + "victory.ogg"));
        if (!engine.init()) {
            GTEST_SKIP()
                << "no audio output device: the engine stays silent (checked by SilentWithoutADevice)";
        }
    }

    AudioEngine engine;
    AudioClip clip;
};

TEST_F(XAudio2Engine, AClipPlaysOnOneVoiceAndTheVoiceFreesWhenItEnds) {
    EXPECT_EQ(engine.playingVoices(), 0);
    engine.play(clip, 1.0f);
    EXPECT_EQ(engine.playingVoices(), 1);
    // Samples of all channels count in pcm(), hence the division by channels times rate: 88200
    // mono samples at 44100 Hz give 2000 ms. The five seconds added below only bound the wait if a
    // voice is not freed.
    const auto length = std::chrono::milliseconds(1000LL * static_cast<long long>(clip.pcm().size()) /
                                                  (clip.channels() * clip.sampleRate()));
    const auto deadline = std::chrono::steady_clock::now() + length + std::chrono::seconds(5);
    while (engine.playingVoices() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(engine.playingVoices(), 0);
}

TEST_F(XAudio2Engine, OverlappingSoundsShareSixteenVoicesReusingTheOldest) {
    // Four plays more than there are voices, alternating between -1 and 1 in the last argument.
    // The extra four must take over voices, so the count stays at voiceCount.
    for (int i = 0; i < AudioEngine::voiceCount + 4; ++i) {
        engine.play(clip, 0.5f, i % 2 == 0 ? -1.0f : 1.0f);
    }
    EXPECT_EQ(engine.playingVoices(), AudioEngine::voiceCount);
}

TEST_F(XAudio2Engine, NoGainOrAnEmptyClipStartsNothing) {
    AudioClip empty;
    engine.play(empty, 1.0f);
    engine.play(clip, 0.0f);
    engine.play(clip, -0.5f);
    EXPECT_EQ(engine.playingVoices(), 0);
}

TEST_F(XAudio2Engine, TwoClipsAndAClipLoadedAgainStillPlay) {
    AudioClip other;
    ASSERT_TRUE(other.load(resources + "defeat.ogg"));
    engine.play(clip, 1.0f);
    engine.play(other, 1.0f);
    // The engine plays its own copy: loading the clip again while it sounds is safe.
    ASSERT_TRUE(clip.load(resources + "victory.ogg"));
    engine.play(clip, 1.0f);
    // The voice started before the reload still counts, beside the other clip and the new play.
    EXPECT_EQ(engine.playingVoices(), 3);
}

TEST_F(XAudio2Engine, StopsEverythingAtDeinitAndStartsAgain) {
    engine.play(clip, 1.0f);
    engine.deinit();
    EXPECT_EQ(engine.playingVoices(), 0);
    engine.play(clip, 1.0f); // silent, no crash
    EXPECT_EQ(engine.playingVoices(), 0);
    ASSERT_TRUE(engine.init());
    engine.play(clip, 1.0f);
    EXPECT_EQ(engine.playingVoices(), 1);
}

TEST(XAudio2EngineSilent, EveryCallIsSafeWithOrWithoutADevice) {
    AudioClip clip;
    ASSERT_TRUE(clip.load(resources + "victory.ogg"));
    AudioEngine engine;
    engine.play(clip, 1.0f); // before init: silent
    EXPECT_EQ(engine.playingVoices(), 0);
    const bool started = engine.init();
    engine.play(clip, 1.0f);
    EXPECT_EQ(engine.playingVoices(), started ? 1 : 0);
    engine.deinit();
    // The second call finds the engine already stopped and must do nothing harmful.
    engine.deinit();
}

} // namespace
