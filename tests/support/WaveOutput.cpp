/*
 * Reads a wave file into interleaved float samples for loudness checks, and writes the OpenAL Soft
 * configuration that makes such a file. useWaveOutput applies the settings to this process, while
 * waveEnvironment returns them as a map in which an empty optional means unset. Sample positions
 * and frame positions differ by the factor channels, which the frame-based searches convert
 * between.
 */
#include "support/WaveOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

float WaveOutput::peak() const {
    float highest = 0.0f;
    for (float sample : samples) {
        highest = std::max(highest, std::abs(sample));
    }
    return highest;
}

float WaveOutput::peak(int channel) const {
    float highest = 0.0f;
    // Samples are interleaved, so stepping by channels stays on one channel: with 2 channels,
    // channel 1 reads indices 1, 3, 5.
    for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size(); i += channels) {
        highest = std::max(highest, std::abs(samples[i]));
    }
    return highest;
}

long WaveOutput::firstFrameAbove(float level) const {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > level) {
            // With 2 channels, sample 5 belongs to frame 5 / 2 = 2.
            return static_cast<long>(i / channels);
        }
    }
    return -1;
}

float WaveOutput::peakBetween(long firstFrame, long endFrame) const {
    float highest = 0.0f;
    // The end frame is exclusive and is cut to the recorded length.
    const long end = std::min<long>(endFrame, static_cast<long>(samples.size() / channels));
    for (long i = std::max(firstFrame, 0L) * channels; i < end * channels; ++i) {
        highest = std::max(highest, std::abs(samples[static_cast<std::size_t>(i)]));
    }
    return highest;
}

WaveOutput readWaveOutput(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    WaveOutput wave;
    // Chunks begin after the 12-byte RIFF/WAVE header.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at) + 4);
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        at += 8;
        if (id == "fmt " && at + 4 <= bytes.size()) {
            wave.channels = bytes[at + 2] | (bytes[at + 3] << 8);
        } else if (id == "data") {
            wave.hasData = true;
            // Counts whole 4-byte samples only: 10 remaining bytes give 2 samples.
            wave.samples.resize((bytes.size() - at) / 4);
            std::memcpy(wave.samples.data(), &bytes[at], wave.samples.size() * 4);
            break;
        }
        // Chunks are padded to an even length, so a size of 5 advances 6 bytes.
        at += size + (size & 1);
    }
    return wave;
}

std::string writeWaveConfig(const TempFolder& folder, const std::string& wavePath) {
    const std::string config = folder.withSlash() + "alsoft.conf";
    std::ofstream(config) << "[general]\ndrivers=wave\n[wave]\nfile=" << wavePath << "\n";
    return config;
}

std::map<std::string, std::optional<std::string>> waveEnvironment(const std::string& configPath) {
    return {{"ALSOFT_CONF", configPath}, {"ALSOFT_DRIVERS", std::nullopt}};
}

std::string useWaveOutput(const TempFolder& folder) {
    const std::string wave = folder.withSlash() + "out.wav";
    for (const auto& [name, value] : waveEnvironment(writeWaveConfig(folder, wave))) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    return wave;
}
