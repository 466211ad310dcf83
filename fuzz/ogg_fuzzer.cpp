// The sound clip loader on any bytes: silence or a clip, never a crash, and never more than
// the cap of decoded sound. Run with -malloc_limit_mb=128.
#include "resources/AudioClip.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    AudioClip clip;
    const bool loaded = clip.loadFromMemory(data, size);
    if (loaded != !clip.empty()) {
        std::abort();
    }
    if (loaded && ((clip.channels() != 1 && clip.channels() != 2) || clip.sampleRate() <= 0 ||
                   clip.pcm().size() * sizeof(short) > AudioClip::maxDecodedBytes)) {
        std::abort();
    }
    return 0;
}
