#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A sound decoded whole into memory (mono or stereo 16-bit PCM). A clip whose file is
// missing or cannot be decoded is empty and plays nothing.
class AudioClip {
public:
    // Decodes a whole Ogg Vorbis file. Returns false (leaving the clip empty) on failure, and
    // for anything but a regular file.
    bool load(const std::string& path);
    // The same from the bytes of an Ogg Vorbis file in memory.
    bool loadFromMemory(const unsigned char* bytes, std::size_t size);

    // The most a clip may take once decoded. A longer sound loads as silence, decided from the
    // stream's own length before its samples are decoded.
    static constexpr std::size_t maxDecodedBytes = std::size_t{64} << 20;

    bool empty() const { return samples.empty(); }
    int channels() const { return channelCount; }
    int sampleRate() const { return rate; }
    const std::vector<short>& pcm() const { return samples; }

private:
    friend class AudioEngine;
    std::vector<short> samples;
    int channelCount = 0;
    int rate = 0;
    bool keep(bool decoded);
    // The engine's copy of the samples, made on the first play in an engine session; the
    // engine owns and deletes it, so it is only valid while session matches the engine's.
    unsigned buffer = 0;
    unsigned session = 0;
};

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

    // How many voices are sounding right now (0 without a device).
    int playingVoices() const;
    // How many copies of clips the engine holds for playing (0 without a device).
    std::size_t bufferCount() const;

    static constexpr int voiceCount = 16;

private:
    struct State;
    std::unique_ptr<State> state;

    unsigned bufferFor(AudioClip& clip);
};
