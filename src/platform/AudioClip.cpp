/*
 * Decodes a whole Ogg Vorbis file, mono or stereo, into interleaved 16-bit samples in memory. load
 * opens the file and decodeAll appends it chunk by chunk; a failed or empty decode resets the
 * clip, so no partial sound remains.
 */
#include "platform/AudioEngine.h"

#include <vorbis/vorbisfile.h>

#include <array>
#include <bit>

namespace {

bool decodeAll(OggVorbis_File& file, std::vector<short>& samples, int& channels, int& rate) {
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 2) {
        return false;
    }
    channels = info->channels;
    rate = static_cast<int>(info->rate);
    const int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
    std::array<char, 16384> chunk{};
    int link = 0;
    for (;;) {
        const long got = ov_read(&file, chunk.data(), static_cast<int>(chunk.size()), bigEndian, 2, 1, &link);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            return false;
        }
        const vorbis_info* linkInfo = ov_info(&file, link);
        // A chained file may change format between links, but the clip keeps one channel count and
        // rate for all its samples.
        if (linkInfo == nullptr || linkInfo->channels != channels || linkInfo->rate != rate) {
            return false;
        }
        const auto* pcm = reinterpret_cast<const short*>(chunk.data());
        // got counts bytes, two per sample: 4096 bytes append 2048 shorts, which is 1024 stereo
        // frames.
        samples.insert(samples.end(), pcm, pcm + got / 2);
    }
}

} // namespace

bool AudioClip::load(const std::string& path) {
    samples.clear();
    channelCount = 0;
    rate = 0;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) {
        return false;
    }
    const bool decoded = decodeAll(file, samples, channelCount, rate);
    ov_clear(&file);
    if (!decoded || samples.empty()) {
        samples.clear();
        channelCount = 0;
        rate = 0;
        return false;
    }
    return true;
}
