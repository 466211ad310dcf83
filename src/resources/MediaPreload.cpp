#include "resources/MediaPreload.h"

#include "platform/Files.h"
#include "resources/MediaNames.h"

#include <limits>
#include <system_error>

namespace {
// The largest side a TGA header can give; the real limit, the GL context's largest texture,
// is applied when the image is taken.
constexpr int largestTgaSide = std::numeric_limits<unsigned short>::max();
} // namespace

MediaPreload::MediaPreload(const std::string& resourcesFolder) {
    // Every path is fixed before the worker starts; the worker fills in the rest.
    for (const char* name : Media::soundNames) {
        clips.push_back({resourcesFolder + name + Media::soundExtension, nullptr});
    }
    images.push_back({resourcesFolder + Media::atlasFile, {}});
    try {
        worker = std::thread([this] { decode(); });
    } catch (const std::system_error&) {
        // No thread: the Resources load everything themselves.
    }
}

MediaPreload::~MediaPreload() {
    finish();
}

void MediaPreload::finish() {
    if (worker.joinable()) {
        worker.join();
    }
}

void MediaPreload::decode() {
    for (Image& entry : images) {
        if (const Files::InputFile file = Files::openRegularFile(entry.path)) {
            entry.image = decodeTga(file.get(), Files::sizeOf(file.get()), largestTgaSide);
        }
    }
    for (Clip& entry : clips) {
        auto clip = std::make_unique<AudioClip>();
        if (clip->load(entry.path)) {
            entry.clip = std::move(clip);
        }
    }
}

std::unique_ptr<AudioClip> MediaPreload::takeClip(const std::string& path) {
    finish();
    for (Clip& entry : clips) {
        if (entry.path == path && entry.clip) {
            return std::move(entry.clip);
        }
    }
    return nullptr;
}

bool MediaPreload::takeImage(const std::string& path, int maxSize, TgaImage& image) {
    finish();
    for (Image& entry : images) {
        if (entry.path == path && entry.image.ok() && entry.image.width <= maxSize &&
            entry.image.height <= maxSize) {
            image = std::move(entry.image);
            entry.image = TgaImage{};
            return true;
        }
    }
    return false;
}
