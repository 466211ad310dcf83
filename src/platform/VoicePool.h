#pragma once

#include <array>
#include <cstdint>

// Which voice of an audio engine a new sound takes: one that is not playing if there is one,
// else the one that started longest ago, so a burst of sounds cuts off the oldest first. The
// rule is the same for every engine; each one says which of its voices are sounding.
template <int Count> class VoicePool {
public:
    // playing(i) tells whether voice i is sounding now.
    template <typename Playing> int choose(const Playing& playing) const {
        int oldest = 0;
        for (int i = 0; i < Count; ++i) {
            if (!playing(i)) {
                return i;
            }
            if (startedAt[i] < startedAt[oldest]) {
                oldest = i;
            }
        }
        return oldest;
    }

    // Voice i has just started a sound.
    void started(int i) { startedAt[i] = ++playCount; }

private:
    std::array<std::uint64_t, Count> startedAt{}; // the play count when each voice last started
    std::uint64_t playCount = 0;
};
