#pragma once

#include "platform/AudioEngine.h"
#include "resources/Texture.h"

#include <memory>
#include <string>
#include <vector>

struct Settings;

// The game's media looked up by name: sound clips and textures. Owns the audio engine.
class Resources {
public:
    explicit Resources(Settings* settings);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Index of the named sound, loading resourcesFolder + name + ".ogg" on the first request.
    int getSound(const std::string& name);
    // Plays a sound at soundVolume / 100; nothing at 0 or below.
    void playSound(int index);
    // The texture resourcesFolder + name, created on the first request; never null.
    Texture* getTexture(const std::string& name);
    // Called once when the GL context exists: uploads every texture requested so far.
    void uploadPendingTextures();
    // Reads the TGA file at texture->path and creates its GL texture.
    void uploadTexture(Texture* texture);

    Settings* settings;
    bool glReady = false;
    AudioEngine engine;
    std::vector<std::string> soundNames;
    std::vector<std::unique_ptr<AudioClip>> sounds;
    std::vector<std::unique_ptr<Texture>> textures;
};
