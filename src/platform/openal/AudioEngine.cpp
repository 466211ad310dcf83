/*
 * Plays clips through OpenAL on a fixed set of voices. init opens the device and builds the state,
 * which exists only while the engine is on; without it play does nothing and the counts are zero.
 * play uploads a clip on its first use in a session, takes a voice from the pool and starts it.
 * deinit releases everything, and a later init gets a new session number, so clips are uploaded
 * afresh.
 */
#include "platform/AudioEngine.h"
#include "platform/VoicePool.h"
#include "resources/AudioClip.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Each open device gets a new number, so a clip can tell whether its buffer belongs to the
// engine session that plays it.
unsigned nextSession = 1;

bool isPlaying(ALuint voice) {
    ALint voiceState = AL_STOPPED;
    alGetSourcei(voice, AL_SOURCE_STATE, &voiceState);
    return voiceState == AL_PLAYING;
}

} // namespace

struct AudioEngine::State {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    unsigned session = 0;
    std::array<ALuint, voiceCount> voices{};
    VoicePool<voiceCount> pool;
    std::vector<ALuint> buffers; // every clip copy made in this session

    // OpenAL calls act on the current context, so play, deinit and playingVoices call this before
    // touching voices or buffers.
    void makeCurrent() const {
        if (alcGetCurrentContext() != context) {
            alcMakeContextCurrent(context);
        }
    }
};

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() {
    deinit();
}

bool AudioEngine::init() {
    if (state) {
        return true;
    }
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        return false;
    }
    auto created = std::make_unique<State>();
    created->device = device;
    created->context = context;
    created->session = nextSession++;
    // Clears any earlier error, so the check below reports only on alGenSources.
    alGetError();
    alGenSources(voiceCount, created->voices.data());
    if (alGetError() != AL_NO_ERROR) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    for (const ALuint voice : created->voices) {
        // Pan places the voice on a unit circle around the listener, so distance never
        // changes its loudness.
        alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    // Set only once everything has succeeded, so a failed init leaves the engine off and can be
    // tried again.
    state = std::move(created);
    return true;
}

// Needs a live state with its context current, which play ensures. Returns 0 on failure and leaves
// the clip unmarked, so its next play tries the upload again.
unsigned AudioEngine::bufferFor(AudioClip& clip) {
    if (clip.session == state->session) {
        return clip.buffer;
    }
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        return 0;
    }
    const ALenum format = clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip.samples.data(),
                 static_cast<ALsizei>(clip.samples.size() * sizeof(short)), clip.rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    state->buffers.push_back(buffer);
    clip.buffer = buffer;
    clip.session = state->session;
    return buffer;
}

void AudioEngine::play(AudioClip& clip, float volume, float pan) {
    // The volume test is a negation so that NaN is rejected too.
    if (!state || clip.empty() || !(volume > 0.0f)) {
        return;
    }
    state->makeCurrent();
    const ALuint buffer = bufferFor(clip);
    if (buffer == 0) {
        return;
    }
    const int index = state->pool.choose([this](int i) { return isPlaying(state->voices[i]); });
    const ALuint voice = state->voices[index];
    const float x = std::clamp(pan, -1.0f, 1.0f);
    // A playing source refuses a new buffer, so the voice is stopped first.
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(voice, AL_GAIN, std::min(volume, 1.0f));
    // Pan 0.6 gives (0.6, 0, -0.8), of length 1; the clamp keeps the root's argument from going
    // negative.
    alSource3f(voice, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
    alSourcePlay(voice);
    state->pool.started(index);
}

void AudioEngine::deinit() {
    if (!state) {
        return;
    }
    state->makeCurrent();
    // OpenAL will not delete a buffer still attached to a source, so the voices let go of theirs
    // first.
    for (const ALuint voice : state->voices) {
        alSourceStop(voice);
        alSourcei(voice, AL_BUFFER, 0);
    }
    alDeleteSources(voiceCount, state->voices.data());
    if (!state->buffers.empty()) {
        alDeleteBuffers(static_cast<ALsizei>(state->buffers.size()), state->buffers.data());
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(state->context);
    alcCloseDevice(state->device);
    state.reset();
}

int AudioEngine::playingVoices() const {
    if (!state) {
        return 0;
    }
    state->makeCurrent();
    int playing = 0;
    for (const ALuint voice : state->voices) {
        playing += isPlaying(voice) ? 1 : 0;
    }
    return playing;
}

std::size_t AudioEngine::bufferCount() const {
    return state ? state->buffers.size() : 0;
}
