#pragma once

#include "resources/AudioClip.h"
#include "resources/TgaImage.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

// The media the game asks for before its first frame (its seven sound clips and the atlas),
// read and decoded on one worker thread while the window and its GL context are being made.
// The worker touches nothing but its own results; they are handed over on the main thread,
// after the worker has been joined, to the Resources that take them in place of loading the
// same files themselves. Whatever is not here, or failed to decode here, the Resources load
// as they always do, so every result stays what loading it there would give.
class MediaPreload {
public:
    // Starts the worker on the media of resourcesFolder (a folder path ending in its
    // separator). When no thread can be started nothing is preloaded.
    explicit MediaPreload(const std::string& resourcesFolder);
    // Joins the worker, whether or not anything was taken.
    ~MediaPreload();
    MediaPreload(const MediaPreload&) = delete;
    MediaPreload& operator=(const MediaPreload&) = delete;

    // Waits until the worker is done. Safe to call more than once.
    void finish();
    // The clip decoded from the file at path (waits for the worker first), or null when that
    // file was not preloaded, did not decode, or was taken already.
    std::unique_ptr<AudioClip> takeClip(const std::string& path);
    // Moves the image decoded from the file at path into image (waits for the worker first)
    // and returns true; false, leaving image alone, when that file was not preloaded, was
    // rejected, has a side above maxSize, or was taken already.
    bool takeImage(const std::string& path, int maxSize, TgaImage& image);

private:
    struct Clip {
        std::string path;
        std::unique_ptr<AudioClip> clip; // null when the file did not decode
    };
    struct Image {
        std::string path;
        TgaImage image;
    };
    // Filled in by the worker alone; read on the main thread only after the join.
    std::vector<Clip> clips;
    std::vector<Image> images;
    std::thread worker;

    void decode();
};
