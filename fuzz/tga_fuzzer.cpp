// The TGA reader on any bytes, read as the game reads a file (the bytes are the file, opened
// in memory and unbuffered): no crash, and while it decodes, neither its largest allocation
// nor its peak of live bytes exceeds 4/3 of the input's size plus 64 KiB. A valid image costs
// its own RGBA size once (4/3 of its 24-bit pixels); a damaged header costs nothing. Measured
// with the sanitizer's allocation hooks.
#include "resources/TgaImage.h"

#include <sanitizer/allocator_interface.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool measuring = false;
std::size_t live = 0;
std::size_t peak = 0;
std::size_t largest = 0;

void onAllocate(const volatile void*, std::size_t size) {
    if (!measuring) {
        return;
    }
    live += size;
    peak = live > peak ? live : peak;
    largest = size > largest ? size : largest;
}

void onFree(const volatile void* pointer) {
    if (!measuring || pointer == nullptr) {
        return;
    }
    const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(pointer));
    live = size < live ? live - size : 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    // Up to a few MB of input; the largest size GL typically accepts.
    if (size > (std::size_t{4} << 20)) {
        return -1;
    }
    // An empty input is an empty file (fmemopen refuses a buffer of no bytes).
    static const unsigned char nothing = 0;
    std::FILE* file =
        fmemopen(const_cast<unsigned char*>(size > 0 ? data : &nothing), size > 0 ? size : 1, "rb");
    if (file == nullptr) {
        std::abort();
    }
    // Without a buffer the stream allocates nothing while the image is read.
    std::setvbuf(file, nullptr, _IONBF, 0);
    live = 0;
    peak = 0;
    largest = 0;
    measuring = true;
    TgaImage image = decodeTga(file, size, 16384);
    measuring = false;
    std::fclose(file);
    const std::size_t budget = size * 4 / 3 + 64 * 1024;
    if (peak > budget || largest > budget) {
        std::fprintf(stderr, "input of %zu bytes: peak %zu, largest %zu, budget %zu\n", size, peak, largest,
                     budget);
        std::abort();
    }
    if (image.ok() && image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        std::abort();
    }
    return 0;
}
