#include "platform/AudioEngine.h"
#include "platform/VoicePool.h"
#include "resources/AudioClip.h"

#include <windows.h>

#include <mmdeviceapi.h>
#include <xaudio2.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Each started engine gets a new number, so a clip can tell whether its copy belongs to the
// engine session that plays it.
unsigned nextSession = 1;

using XAudio2CreateFunction = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

// XAudio2 comes with Windows (2.9 from Windows 10, 2.8 on Windows 8). It is looked up at run
// time, from the system folder only, so that a machine without it runs the game silently
// instead of refusing to start it.
HMODULE loadXAudio2(XAudio2CreateFunction& create) {
    for (const wchar_t* name : {L"xaudio2_9.dll", L"xaudio2_8.dll"}) {
        HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) {
            continue;
        }
        create = reinterpret_cast<XAudio2CreateFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "XAudio2Create")));
        if (create != nullptr) {
            return module;
        }
        FreeLibrary(module);
    }
    return nullptr;
}

// Whether Windows has an output device to play to. XAudio2 is asked for a mastering voice only
// when it has: Wine's XAudio2 crashes instead of failing when there is none.
bool hasOutputDevice() {
    IMMDeviceEnumerator* devices = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices)))) {
        return false;
    }
    IMMDevice* device = nullptr;
    const bool found =
        SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device)) && device != nullptr;
    if (device != nullptr) {
        device->Release();
    }
    devices->Release();
    return found;
}

} // namespace

struct AudioEngine::State {
    HMODULE module = nullptr;
    bool comStarted = false;
    IXAudio2* xaudio = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
    UINT32 outputChannels = 0;
    unsigned session = 0;
    // A source voice is made for one sample format; a voice is made again when a clip of
    // another format lands on it.
    struct Voice {
        IXAudio2SourceVoice* voice = nullptr;
        int channels = 0;
        int rate = 0;
    };
    std::array<Voice, voiceCount> voices{};
    VoicePool<voiceCount> pool;
    // The engine's copies of the clips played in this session; voices read from these, so a
    // clip may change or go away while its sound plays.
    std::vector<std::vector<short>> buffers;

    bool playing(int index) const {
        if (voices[index].voice == nullptr) {
            return false;
        }
        XAUDIO2_VOICE_STATE voiceState{};
        voices[index].voice->GetState(&voiceState, XAUDIO2_VOICE_NOSAMPLESPLAYED);
        return voiceState.BuffersQueued > 0;
    }

    void release() {
        for (Voice& voice : voices) {
            if (voice.voice != nullptr) {
                voice.voice->DestroyVoice();
                voice.voice = nullptr;
            }
        }
        if (master != nullptr) {
            master->DestroyVoice();
            master = nullptr;
        }
        if (xaudio != nullptr) {
            xaudio->StopEngine();
            xaudio->Release();
            xaudio = nullptr;
        }
        if (module != nullptr) {
            FreeLibrary(module);
            module = nullptr;
        }
        if (comStarted) {
            CoUninitialize();
            comStarted = false;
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
    auto created = std::make_unique<State>();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    created->comStarted = SUCCEEDED(com);
    if (!hasOutputDevice()) {
        created->release();
        return false;
    }
    XAudio2CreateFunction create = nullptr;
    created->module = loadXAudio2(create);
    if (created->module == nullptr || FAILED(create(&created->xaudio, 0, XAUDIO2_DEFAULT_PROCESSOR)) ||
        FAILED(created->xaudio->CreateMasteringVoice(&created->master))) {
        created->release();
        return false;
    }
    XAUDIO2_VOICE_DETAILS details{};
    created->master->GetVoiceDetails(&details);
    created->outputChannels = details.InputChannels;
    created->session = nextSession++;
    state = std::move(created);
    return true;
}

unsigned AudioEngine::bufferFor(AudioClip& clip) {
    if (clip.session == state->session) {
        return clip.buffer;
    }
    state->buffers.push_back(clip.samples);
    clip.buffer = static_cast<unsigned>(state->buffers.size());
    clip.session = state->session;
    return clip.buffer;
}

void AudioEngine::play(AudioClip& clip, float volume, float pan) {
    if (!state || clip.empty() || !(volume > 0.0f)) {
        return;
    }
    const std::vector<short>& samples = state->buffers[bufferFor(clip) - 1];
    const int index = state->pool.choose([this](int i) { return state->playing(i); });
    State::Voice& slot = state->voices[index];
    // A voice still sounding is taken over by making it anew: destroying a voice returns only
    // once the mixer has let go of it, so the new sound never starts behind the old one.
    if (slot.voice != nullptr &&
        (state->playing(index) || slot.channels != clip.channels() || slot.rate != clip.sampleRate())) {
        slot.voice->DestroyVoice();
        slot.voice = nullptr;
    }
    if (slot.voice == nullptr) {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = static_cast<WORD>(clip.channels());
        format.nSamplesPerSec = static_cast<DWORD>(clip.sampleRate());
        format.wBitsPerSample = 16;
        format.nBlockAlign = static_cast<WORD>(format.nChannels * 2);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        if (FAILED(state->xaudio->CreateSourceVoice(&slot.voice, &format))) {
            slot.voice = nullptr;
            return;
        }
        slot.channels = clip.channels();
        slot.rate = clip.sampleRate();
    }
    IXAudio2SourceVoice* voice = slot.voice;

    // Pan with constant power: both sides at 1/sqrt(2) in the middle, as a source placed on
    // the unit circle in front of the listener sounds with OpenAL on Linux.
    const float x = std::clamp(pan, -1.0f, 1.0f);
    const float angle = (x + 1.0f) * 0.25f * 3.14159265f;
    const float left = std::cos(angle);
    const float right = std::sin(angle);
    const UINT32 outputs = state->outputChannels;
    std::vector<float> matrix(static_cast<std::size_t>(clip.channels()) * outputs, 0.0f);
    for (int in = 0; in < clip.channels(); ++in) {
        if (outputs == 1) {
            matrix[in] = 1.0f / static_cast<float>(clip.channels());
            continue;
        }
        // Mono feeds both front speakers; a stereo clip keeps its sides, each scaled by the pan.
        const bool toLeft = clip.channels() == 1 || in == 0;
        const bool toRight = clip.channels() == 1 || in == 1;
        const float scale = clip.channels() == 1 ? 1.0f : std::sqrt(2.0f);
        matrix[0 * clip.channels() + in] = toLeft ? left * scale : 0.0f;
        matrix[1 * clip.channels() + in] = toRight ? right * scale : 0.0f;
    }
    voice->SetOutputMatrix(nullptr, static_cast<UINT32>(clip.channels()), outputs, matrix.data());
    // Full level at most, as on Linux (OpenAL clamps its gain at 1).
    voice->SetVolume(std::min(volume, 1.0f));

    XAUDIO2_BUFFER buffer{};
    buffer.Flags = XAUDIO2_END_OF_STREAM;
    buffer.AudioBytes = static_cast<UINT32>(samples.size() * sizeof(short));
    buffer.pAudioData = reinterpret_cast<const BYTE*>(samples.data());
    if (FAILED(voice->SubmitSourceBuffer(&buffer)) || FAILED(voice->Start(0))) {
        return;
    }
    state->pool.started(index);
}

void AudioEngine::deinit() {
    if (!state) {
        return;
    }
    state->release();
    state.reset();
}

int AudioEngine::playingVoices() const {
    if (!state) {
        return 0;
    }
    int playing = 0;
    for (int i = 0; i < voiceCount; ++i) {
        playing += state->playing(i) ? 1 : 0;
    }
    return playing;
}

std::size_t AudioEngine::bufferCount() const {
    return state ? state->buffers.size() : 0;
}
