// The game exactly as the player gets it, except that every bomb placement uses the seed
// named by QUORVEL_TEST_SEED, so that a test knows the layout. When QUORVEL_TEST_FRAMES
// names a file, the number of frames finished so far is written into it after each frame,
// so that a test can wait for the game to have seen its input. Built for the tests only;
// the shipped game reads neither variable.
#include "app/Application.h"
#include "app/GameMain.h"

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
    }
    ~FrameCounter() {
        if (file != nullptr) {
            std::fclose(file);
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
    }

private:
    std::FILE* file = nullptr;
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
