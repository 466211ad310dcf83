#pragma once

// The real binary against a reference program (start-up to the first frame, peak resident
// memory), and the game's own heap allocations per steady frame of each screen.
#include <filesystem>
#include <string>
#include <vector>

namespace Bench {

struct StartupFigures {
    double game = 0.0;      // seconds
    double reference = 0.0; // seconds
    int runs = 0;
};

// The median start-up of the game and of the reference window over runs launches of each.
StartupFigures measureStartup(const std::filesystem::path& work, int runs);

struct MemoryFigures {
    long game = -1;      // KiB
    long reference = -1; // KiB
    bool played = false; // the game reached a running Complex game
};

// The game played with real input: Play, Complex, a reveal in the middle of the block; the
// peak resident size read before the window is closed. The reference after a second of frames.
MemoryFigures measureMemory(const std::filesystem::path& work);

struct ScreenAllocations {
    std::string name;
    double perFrame;
};

// On the game of BenchGame.h, counted by the soak's global operator new.
std::vector<ScreenAllocations> measureAllocations();

} // namespace Bench
