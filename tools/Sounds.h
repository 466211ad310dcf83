#pragma once

#include <string>
#include <vector>

constexpr int soundRate = 44100;

// One synthesised mono clip, samples -1 to 1.
struct SoundClip {
    std::string name;
    std::vector<float> samples;
};

// The game's seven clips: the five short interface sounds, then defeat and victory.
std::vector<SoundClip> makeSounds();
