#include "resources/Resources.h"

#include "app/Settings.h"
#include "platform/Files.h"
#include "platform/Gl.h"
#include "resources/MediaNames.h"
#include "resources/MediaPreload.h"
#include "resources/TgaImage.h"

Resources::Resources(Settings* settings, MediaPreload* preload) : settings(settings), preload(preload) {
    // Without an audio device the game simply runs silently.
    engine.init();
}

// The engine goes first: it frees its copies of the clips while its device is still open;
// the clips themselves go afterwards with the lists.
Resources::~Resources() {
    engine.deinit();
}

int Resources::getSound(const std::string& name) {
    for (std::size_t i = 0; i < soundNames.size(); ++i) {
        if (soundNames[i] == name) {
            return static_cast<int>(i);
        }
    }
    auto clip = std::make_unique<AudioClip>();
    if (preload != nullptr) {
        preloadedSounds.push_back(sounds.size());
    } else {
        clip->load(settings->resourcesFolder + name + Media::soundExtension);
    }
    soundNames.push_back(name);
    sounds.push_back(std::move(clip));
    return static_cast<int>(sounds.size()) - 1;
}

void Resources::playSound(int index) {
    if (index < 0 || index >= static_cast<int>(sounds.size())) {
        return;
    }
    takePreloadedSounds();
    const float gain = static_cast<float>(settings->soundVolume) / 100.0f;
    if (gain > 0.0f) {
        engine.play(*sounds[index], gain, 0.0f);
    }
}

Texture* Resources::getTexture(const std::string& name) {
    const std::string full = settings->resourcesFolder + name;
    for (const auto& texture : textures) {
        if (texture->path == full) {
            return texture.get();
        }
    }
    auto texture = std::make_unique<Texture>();
    texture->path = full;
    textures.push_back(std::move(texture));
    Texture* created = textures.back().get();
    if (glReady) {
        uploadTexture(created);
    }
    return created;
}

void Resources::uploadPendingTextures() {
    if (glReady) {
        return;
    }
    glReady = true;
    takePreloadedSounds();
    for (const auto& texture : textures) {
        uploadTexture(texture.get());
    }
    preload = nullptr;
}

// A clip the worker could not decode is loaded here, which gives the same empty clip for a
// file that is missing or damaged.
void Resources::takePreloadedSounds() {
    for (const std::size_t index : preloadedSounds) {
        const std::string path = settings->resourcesFolder + soundNames[index] + Media::soundExtension;
        if (auto clip = preload->takeClip(path)) {
            sounds[index] = std::move(clip);
        } else {
            sounds[index]->load(path);
        }
    }
    preloadedSounds.clear();
}

bool Resources::uploadTexturesAgain() {
    if (!glReady) {
        // Nothing was uploaded yet: uploadPendingTextures does it on the context of now.
        return true;
    }
    bool all = true;
    for (const auto& texture : textures) {
        if (texture->textureId != 0 && !uploadTexture(texture.get())) {
            all = false;
        }
    }
    return all;
}

bool Resources::uploadTexture(Texture* texture) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // An image the worker rejected is read again here, which rejects it the same way.
    TgaImage image;
    if (preload == nullptr || !preload->takeImage(texture->path, maxSize, image)) {
        const Files::InputFile file = Files::openRegularFile(texture->path);
        if (!file) {
            return false;
        }
        image = decodeTga(file.get(), Files::sizeOf(file.get()), maxSize);
    }
    if (image.sizeRead) {
        texture->width = image.width;
        texture->height = image.height;
    }
    if (!image.ok()) {
        return false;
    }
    if (texture->textureId == 0) {
        glGenTextures(1, &texture->textureId);
    }
    glBindTexture(GL_TEXTURE_2D, texture->textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    texture->opaqueTopRowTiles = opaqueTopRowTiles(image.rgba.data(), image.width, image.height);
    texture->uniformRimTopRowTiles = uniformRimTopRowTiles(image.rgba.data(), image.width, image.height);
    // The pixels live on in GL alone: the decoded image goes when this returns.
    return true;
}
