#include "resources/Resources.h"

Resources::Resources(Settings* settings) : settings(settings) {}
Resources::~Resources() { engine.deinit(); }
int Resources::getSound(const std::string&) { return 0; }
void Resources::playSound(int) {}
Texture* Resources::getTexture(const std::string& name) {
    textures.push_back(std::make_unique<Texture>());
    textures.back()->path = name;
    return textures.back().get();
}
void Resources::uploadPendingTextures() { glReady = true; }
void Resources::uploadTexture(Texture*) {}
