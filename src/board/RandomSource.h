#pragma once

#include <cstdint>

// The random numbers of one bomb placement. Every RandomSource re-seeds the one
// process-wide mt19937 from its own seed on first use, so a placement depends only on
// its seed.
struct RandomSource {
    bool pending = true;
    std::uint32_t seed = 0;

    // A source seeded from the platform's non-deterministic random device.
    static RandomSource fromDevice();
    static RandomSource withSeed(std::uint32_t seed) { return RandomSource{true, seed}; }

    // Uniform integer in [0, hi] (hi >= 0), by rejection.
    int nextInt(int hi);
};
