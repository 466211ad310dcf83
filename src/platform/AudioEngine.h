#pragma once

#include <cstddef>
#include <memory>

class AudioClip;

// Plays clips fire-and-forget on the audio device; the device mixes on its own thread.
// Without a device every call is silent.
class AudioEngine {
public:
    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Opens the default device. Returns false when there is none; the engine then stays silent.
    bool init();
    // Starts the clip at the given gain (linear; above 1 plays at 1, since anything louder
    // than the clip's own level would clip) and pan (-1 left .. 1 right). Overlapping
    // sounds share a pool of voices; a finished voice is reused first.
    void play(AudioClip& clip, float volume, float pan = 0.0f);
    // Stops every voice, deletes the clips' copies and closes the device. Safe to call more
    // than once.
    void deinit();

    // For the tests alone, which cannot see the device's state otherwise: how many voices
    // are sounding right now (the XAudio2 engine's tests), and how many copies of clips the
    // engine holds for playing (the soak's leak guard); 0 without a device.
    int playingVoices() const;
    std::size_t bufferCount() const;

    static constexpr int voiceCount = 16;

private:
    struct State;
    std::unique_ptr<State> state;

    unsigned bufferFor(AudioClip& clip);
};
