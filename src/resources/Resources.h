#pragma once

#include "platform/AudioEngine.h"
#include "resources/AudioClip.h"
#include "resources/Texture.h"

#include <memory>
#include <string>
#include <vector>

class MediaPreload;
struct Settings;

// The game's media looked up by name: sound clips and textures. Owns the audio engine.
class Resources {
public:
    // With a preload, sounds requested before uploadPendingTextures take the worker's clips
    // there (until then their clips are empty), and textures uploaded there take its images.
    explicit Resources(Settings* settings, MediaPreload* preload = nullptr);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Index of the named sound, loading resourcesFolder + name + ".ogg" on the first request.
    int getSound(const std::string& name);
    // Plays a sound at soundVolume / 100; nothing at 0 or below.
    void playSound(int index);
    // The texture resourcesFolder + name, created on the first request; never null.
    Texture* getTexture(const std::string& name);
    // Called once when the GL context exists: uploads every texture requested so far, and
    // takes over what the preload decoded. Afterwards everything loads on request.
    void uploadPendingTextures();
    // Reads the TGA file at texture->path and creates its GL texture; one that has a GL name
    // already gets its pixels again under that name. True when the image was uploaded.
    bool uploadTexture(Texture* texture);
    // For a GL context that replaces a lost one: every texture uploaded before is read again
    // from its file and uploaded under the name its record holds, so every holder of a
    // Texture record draws with it as before. True when each of them came back.
    bool uploadTexturesAgain();

    Settings* settings;
    bool glReady = false;
    AudioEngine engine;
    std::vector<std::string> soundNames;
    std::vector<std::unique_ptr<AudioClip>> sounds;
    std::vector<std::unique_ptr<Texture>> textures;
    // Decodes the known media on a worker thread until uploadPendingTextures; null afterwards.
    MediaPreload* preload;
    // Indices of sounds whose clips come from the preload.
    std::vector<std::size_t> preloadedSounds;

private:
    void takePreloadedSounds();
};
