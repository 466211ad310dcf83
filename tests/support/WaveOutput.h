#pragma once

#include "support/TempFolder.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// What OpenAL Soft's wave backend wrote: 32-bit float samples, interleaved by channel.
struct WaveOutput {
    bool hasData = false; // the file has a data chunk (it may still hold no samples)
    int channels = 0;
    std::vector<float> samples;

    // The highest absolute sample over every channel, 0 when silent.
    float peak() const;
    float peak(int channel) const;
    // Index of the first frame where any channel is above level, or -1.
    long firstFrameAbove(float level) const;
    float peakBetween(long firstFrame, long endFrame) const;
};

// Reads a wave file as the backend leaves it. The samples run from the data chunk to the end
// of the file: while the device is open the header does not know the final size yet.
WaveOutput readWaveOutput(const std::string& path);

// OpenAL Soft's wave backend, set up through a configuration file written into folder
// (alsoft.conf) that sends every device's output into wavePath. Returns the file's path.
std::string writeWaveConfig(const TempFolder& folder, const std::string& wavePath);
// The environment that makes a process read that configuration: the wave backend must win
// over any driver chosen for the parent (ALSOFT_DRIVERS).
std::map<std::string, std::optional<std::string>> waveEnvironment(const std::string& configPath);
// Both for this process: the next device it opens writes into folder/out.wav, whose path is
// returned. OpenAL Soft reads its configuration once per process.
std::string useWaveOutput(const TempFolder& folder);
