#include "Sounds.h"

#include "resources/MediaNames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr float pi = 3.14159265358979f;

std::size_t sampleCount(float seconds) {
    return static_cast<std::size_t>(seconds * soundRate);
}

// A small fixed-seed generator, so every build makes the same noise.
class Noise {
public:
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state = 0x2545f491u;
};

// Rises over attack seconds, then decays exponentially with time constant decay.
float envelope(float t, float attack, float decay) {
    if (t < 0.0f) {
        return 0.0f;
    }
    if (t < attack) {
        const float s = t / attack;
        return s * s * (3.0f - 2.0f * s);
    }
    return std::exp(-(t - attack) / decay);
}

// A tone whose frequency glides exponentially from f0 to f1 over glide seconds, with a few
// harmonics; the phase is integrated so the glide has no jumps.
struct Voice {
    float f0;
    float f1;
    float glide;
    std::vector<float> harmonics; // amplitude of partial 1, 2, 3, ...
    float phase = 0.0f;

    float next(float t) {
        const float k = std::min(t / glide, 1.0f);
        const float frequency = f0 * std::pow(f1 / f0, k);
        phase += 2.0f * pi * frequency / soundRate;
        float value = 0.0f;
        for (std::size_t i = 0; i < harmonics.size(); ++i) {
            value += harmonics[i] * std::sin(phase * static_cast<float>(i + 1));
        }
        return value;
    }
};

// Scales to the given peak and fades the last few milliseconds to zero, so no clip ends
// with a click.
void finish(std::vector<float>& samples, float peak) {
    float highest = 0.0f;
    for (const float s : samples) {
        highest = std::max(highest, std::abs(s));
    }
    const float scale = highest > 0.0f ? peak / highest : 0.0f;
    const std::size_t fade = std::min(samples.size(), sampleCount(0.006f));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t left = samples.size() - i;
        const float tail = left < fade ? static_cast<float>(left) / fade : 1.0f;
        samples[i] *= scale * tail;
    }
}

// A one-pole low-pass filter with a cutoff that may change every sample.
class LowPass {
public:
    float next(float input, float cutoff) {
        const float a = 1.0f - std::exp(-2.0f * pi * cutoff / soundRate);
        value += a * (input - value);
        return value;
    }

private:
    float value = 0.0f;
};

std::vector<float> render(float seconds, const std::function<float(float)>& at) {
    std::vector<float> samples(sampleCount(seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = at(static_cast<float>(i) / soundRate);
    }
    return samples;
}

// A soft wooden tick: a falling tone over a breath of filtered noise.
std::vector<float> click() {
    Voice body{1700.0f, 850.0f, 0.03f, {1.0f, 0.25f}};
    Noise noise;
    LowPass filter;
    auto samples = render(0.055f, [&](float t) {
        const float tone = body.next(t) * envelope(t, 0.0015f, 0.011f);
        const float breath = filter.next(noise.next(), 3500.0f) * envelope(t, 0.0005f, 0.003f);
        return tone + 0.6f * breath;
    });
    finish(samples, 0.4f);
    return samples;
}

// The quietest sound: a tiny high blip when the selection moves.
std::vector<float> hover() {
    Voice blip{2500.0f, 2300.0f, 0.02f, {1.0f, 0.1f}};
    auto samples = render(0.035f, [&](float t) { return blip.next(t) * envelope(t, 0.002f, 0.006f); });
    finish(samples, 0.16f);
    return samples;
}

// Falls smoothly from 1 to 0 over the given seconds, ending at end.
float fadeOut(float t, float end, float seconds) {
    const float s = std::clamp((end - t) / seconds, 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}

// Two quick notes, the second a fifth away: up for a mark, down for taking it back. The
// first note fades out while the second rises, so the change of note has no step in it
// (a cut-off note clicks).
std::vector<float> twoNotes(float first, float second, float peak) {
    Voice a{first, first, 1.0f, {1.0f, 0.0f, 0.22f, 0.0f, 0.06f}};
    Voice b{second, second, 1.0f, {1.0f, 0.0f, 0.22f, 0.0f, 0.06f}};
    constexpr float gap = 0.045f;
    constexpr float crossfade = 0.008f;
    auto samples = render(0.11f, [&](float t) {
        const float one = a.next(t) * envelope(t, 0.002f, 0.014f) * fadeOut(t, gap + crossfade, crossfade);
        return one + b.next(t) * envelope(t - gap, crossfade, 0.02f);
    });
    finish(samples, peak);
    return samples;
}

// A round pop: a tone dropping an octave with a puff of noise.
std::vector<float> reveal() {
    Voice body{620.0f, 280.0f, 0.04f, {1.0f, 0.35f, 0.1f}};
    Noise noise;
    LowPass filter;
    auto samples = render(0.085f, [&](float t) {
        const float tone = body.next(t) * envelope(t, 0.002f, 0.02f);
        const float puff = filter.next(noise.next(), 1800.0f) * envelope(t, 0.001f, 0.006f);
        return tone + 0.8f * puff;
    });
    finish(samples, 0.42f);
    return samples;
}

// An explosion (noise darkening as it fades, with a low thump), then three falling notes.
std::vector<float> defeat() {
    Noise noise;
    LowPass filter;
    LowPass smooth;
    Voice thump{90.0f, 38.0f, 0.25f, {1.0f, 0.3f}};
    const float notes[3] = {392.0f, 311.13f, 261.63f};
    const float starts[3] = {0.42f, 0.72f, 1.02f};
    std::vector<Voice> voices;
    for (const float f : notes) {
        voices.push_back(Voice{f, f * 0.985f, 0.5f, {1.0f, 0.45f, 0.2f, 0.08f}});
    }
    auto samples = render(1.75f, [&](float t) {
        const float cutoff = 200.0f + 2800.0f * std::exp(-t / 0.12f);
        const float blast =
            smooth.next(filter.next(noise.next(), cutoff), cutoff * 1.5f) * envelope(t, 0.004f, 0.22f);
        float value = 2.5f * blast + 0.8f * thump.next(t) * envelope(t, 0.004f, 0.16f);
        for (int i = 0; i < 3; ++i) {
            const float decay = i == 2 ? 0.32f : 0.16f;
            value += 0.3f * voices[i].next(t) * envelope(t - starts[i], 0.012f, decay);
        }
        return value;
    });
    finish(samples, 0.6f);
    return samples;
}

// A rising major arpeggio of bell tones ending in a ringing chord.
std::vector<float> victory() {
    const float notes[5] = {523.25f, 659.26f, 783.99f, 1046.5f, 1318.5f};
    const float starts[5] = {0.0f, 0.1f, 0.2f, 0.3f, 0.42f};
    std::vector<Voice> voices;
    for (const float f : notes) {
        voices.push_back(Voice{f, f, 1.0f, {1.0f, 0.3f, 0.12f, 0.05f}});
    }
    auto samples = render(1.6f, [&](float t) {
        float value = 0.0f;
        for (int i = 0; i < 5; ++i) {
            const float decay = i >= 3 ? 0.45f : 0.3f;
            value += voices[i].next(t) * envelope(t - starts[i], 0.004f, decay) * (i == 4 ? 0.6f : 1.0f);
        }
        return value;
    });
    finish(samples, 0.6f);
    return samples;
}

} // namespace

std::vector<SoundClip> makeSounds() {
    return {
        {Media::clickSound, click()},
        {Media::hoverSound, hover()},
        {Media::markSound, twoNotes(659.26f, 987.77f, 0.36f)},
        {Media::revealSound, reveal()},
        {Media::unmarkSound, twoNotes(880.0f, 587.33f, 0.3f)},
        {Media::defeatSound, defeat()},
        {Media::victorySound, victory()},
    };
}
