#pragma once

#include <cstddef>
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
