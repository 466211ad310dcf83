/*
 * Decodes Ogg Vorbis sound from a file or from memory into interleaved 16-bit samples. Both load
 * functions clear the old samples, hand vorbisfile a source with its callbacks through
 * decodeStream, and pass the result to keep, which settles whether the clip holds a sound.
 * decodeAll checks format and size before it reads samples in chunks.
 */
#include "resources/AudioClip.h"

#include "platform/Files.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {
// The decoded size of the whole stream, every link counted, from the stream's own length
// (the granule position of its last page); 0 when the stream cannot tell.
std::uint64_t decodedBytes(OggVorbis_File& file) {
    std::uint64_t total = 0;
    const long links = ov_streams(&file);
    for (long link = 0; link < links; ++link) {
        const vorbis_info* info = ov_info(&file, static_cast<int>(link));
        // Negative when the stream cannot seek. Otherwise it counts frames, not samples: 441000
        // stereo frames take 441000 * 2 * 2 = 1764000 bytes.
        const ogg_int64_t frames = ov_pcm_total(&file, static_cast<int>(link));
        if (info == nullptr || frames < 0 || info->channels < 1) {
            return 0;
        }
        total +=
            static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(info->channels) * sizeof(short);
    }
    return total;
}

bool decodeAll(OggVorbis_File& file, std::vector<short>& samples, int& channels, int& rate) {
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1 ||
        info->rate > std::numeric_limits<int>::max()) {
        return false;
    }
    channels = info->channels;
    rate = static_cast<int>(info->rate);
    // Decided before a sample is decoded, so an hour of sound costs neither the memory nor
    // the time; the count is held to the cap while decoding too, in case the length lied.
    const std::uint64_t expected = decodedBytes(file);
    // The cap of 67108864 bytes is 33554432 samples, about 380 seconds of stereo at 44100 Hz.
    if (expected == 0 || expected > AudioClip::maxDecodedBytes) {
        return false;
    }
    constexpr std::size_t maxSamples = AudioClip::maxDecodedBytes / sizeof(short);
    samples.reserve(static_cast<std::size_t>(expected / sizeof(short)));
    const int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
    std::array<char, 16384> chunk{};
    int link = 0;
    for (;;) {
        // Asks for signed 2-byte samples in the host's own byte order, because the chunk is read
        // as shorts below. The result is a byte count, often less than a full chunk, and link
        // receives the section it came from.
        const long got = ov_read(&file, chunk.data(), static_cast<int>(chunk.size()), bigEndian, 2, 1, &link);
        if (got == 0) {
            return true;
        }
        // A gap in the data is also reported as negative, so a damaged stream is refused whole
        // rather than played with a hole.
        if (got < 0) {
            return false;
        }
        // A chained file may change format between links, but a clip has one channel count and one
        // rate.
        const vorbis_info* linkInfo = ov_info(&file, link);
        if (linkInfo == nullptr || linkInfo->channels != channels || linkInfo->rate != rate) {
            return false;
        }
        const auto count = static_cast<std::size_t>(got) / sizeof(short);
        // samples.size() never exceeds maxSamples, so this subtraction cannot wrap.
        if (count > maxSamples - samples.size()) {
            return false;
        }
        // Reached only when the stream yields more than it announced. Doubling stops at the cap: a
        // capacity of 20000000 grows to 33554432, not 40000000.
        if (samples.size() + count > samples.capacity()) {
            samples.reserve(std::min(maxSamples, std::max(samples.capacity() * 2, samples.size() + count)));
        }
        const auto* pcm = reinterpret_cast<const short*>(chunk.data());
        samples.insert(samples.end(), pcm, pcm + count);
    }
}

// ov_clear is due only after a successful open. On false, samples may hold part of the sound and
// channels and rate may be set; keep discards them.
bool decodeStream(void* source, ov_callbacks callbacks, std::vector<short>& samples, int& channels,
                  int& rate) {
    OggVorbis_File file;
    if (ov_open_callbacks(source, &file, nullptr, 0, callbacks) != 0) {
        return false;
    }
    const bool decoded = decodeAll(file, samples, channels, rate);
    ov_clear(&file);
    return decoded;
}

// An Ogg file held in memory, read through vorbisfile's callbacks.
struct MemoryStream {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t at = 0;

    // Follows fread: counts whole items and returns 0 at the end. With 10 bytes left, size 4 and
    // count 5, it copies 2 items and advances 8 bytes.
    static std::size_t read(void* out, std::size_t size, std::size_t count, void* source) {
        auto& stream = *static_cast<MemoryStream*>(source);
        if (size == 0) {
            return 0;
        }
        const std::size_t items = std::min(count, (stream.size - stream.at) / size);
        if (items > 0) {
            std::memcpy(out, stream.bytes + stream.at, items * size);
        }
        stream.at += items * size;
        return items;
    }
    static int seek(void* source, ogg_int64_t offset, int whence) {
        auto& stream = *static_cast<MemoryStream*>(source);
        const ogg_int64_t base = whence == SEEK_SET   ? 0
                                 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(stream.at)
                                                      : static_cast<ogg_int64_t>(stream.size);
        // Checked before at moves, so at stays within 0 to size. With size 100 and at 40, SEEK_CUR
        // by 60 lands on the end; by 61 it fails and at is unchanged.
        if ((offset < 0 && -offset > base) ||
            (offset > 0 && offset > static_cast<ogg_int64_t>(stream.size) - base)) {
            return -1;
        }
        stream.at = static_cast<std::size_t>(base + offset);
        return 0;
    }
    static long tell(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->at); }
};

} // namespace

bool AudioClip::load(const std::string& path) {
    samples.clear();
    Files::InputFile file = Files::openRegularFile(path);
    if (!file) {
        return keep(false);
    }
    // NOCLOSE: the file stays ours and closes with its handle.
    return keep(decodeStream(file.get(), OV_CALLBACKS_NOCLOSE, samples, channelCount, rate));
}

bool AudioClip::loadFromMemory(const unsigned char* bytes, std::size_t size) {
    samples.clear();
    MemoryStream stream{bytes, size};
    // The null entry is the close callback: the bytes remain the caller's and need to last only
    // for this call.
    const ov_callbacks callbacks{MemoryStream::read, MemoryStream::seek, nullptr, MemoryStream::tell};
    return keep(decodeStream(&stream, callbacks, samples, channelCount, rate));
}

// A clip that failed to decode, or decoded to nothing, is empty and plays nothing.
bool AudioClip::keep(bool decoded) {
    if (!decoded || samples.empty()) {
        // Swapping with an empty vector releases the memory of a partial decode, which clear()
        // would keep.
        std::vector<short>().swap(samples);
        channelCount = 0;
        rate = 0;
        return false;
    }
    return true;
}
