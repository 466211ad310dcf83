/*
 * Silent audio backend: loading a clip and opening a device both report failure, and playing does
 * nothing.
 */
#include "platform/AudioEngine.h"

struct AudioEngine::State {};
bool AudioClip::load(const std::string&) { return false; }
AudioEngine::AudioEngine() = default;
AudioEngine::~AudioEngine() = default;
bool AudioEngine::init() { return false; }
void AudioEngine::play(AudioClip&, float, float) {}
void AudioEngine::deinit() {}
bool AudioEngine::hasDevice() const { return false; }
