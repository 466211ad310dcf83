// The game exactly as the player gets it, except that every bomb placement uses the seed
// named by QUORVEL_TEST_SEED, so that a test knows the layout. When QUORVEL_TEST_FRAMES
// names a file, the number of frames finished so far is written into it after each frame,
// so that a test can wait for the game to have seen its input; when QUORVEL_TEST_FRAME_TIMES
// names a file, the moment each frame finished (the steady clock, in nanoseconds) is added to
// it, so that a test can tell how long the game kept a frame waiting. Built for the tests
// only; the shipped game reads none of these variables.
#include "app/Application.h"
#include "app/GameMain.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::uint32_t seedFromEnvironment() {
    const char* text = std::getenv("QUORVEL_TEST_SEED");
    return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 1u;
}

// Overwrites the file's first 8 bytes with the frame count.
class FrameCounter {
public:
    FrameCounter() {
        const char* path = std::getenv("QUORVEL_TEST_FRAMES");
        file = path != nullptr ? std::fopen(path, "wb") : nullptr;
        const char* timesPath = std::getenv("QUORVEL_TEST_FRAME_TIMES");
        times = timesPath != nullptr ? std::fopen(timesPath, "wb") : nullptr;
    }
    ~FrameCounter() {
        if (file != nullptr) {
            std::fclose(file);
        }
        if (times != nullptr) {
            std::fclose(times);
        }
    }
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    void count() {
        ++frames;
        if (file != nullptr) {
            std::rewind(file);
            std::fwrite(&frames, sizeof frames, 1, file);
            std::fflush(file);
        }
        if (times != nullptr) {
            const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count();
            std::fwrite(&now, sizeof now, 1, times);
            std::fflush(times);
        }
    }

private:
    std::FILE* file = nullptr;
    std::FILE* times = nullptr;
    std::uint64_t frames = 0;
};

} // namespace

int main() {
    const std::uint32_t seed = seedFromEnvironment();
    FrameCounter counter;
    return playGame(
        [seed](Application& application) {
            application.board.randomSource = [seed] { return RandomSource::withSeed(seed); };
        },
        [&counter] { counter.count(); });
}
