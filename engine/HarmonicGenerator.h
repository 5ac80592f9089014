#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/HilbertTransformer.h"
#include "engine/GainRamp.h"

// One harmonic: a gain inside the amplitude clamp and the output level.
struct HarmonicVoice
{
    GainRamp voiceGain { 0.0f, 256.0f };
    GainRamp level { 1.0f, 256.0f };

    // False while the level rests at zero: the voice then adds nothing.
    bool sounding() const noexcept { return level.current != 0.0f || level.isRunning(); }
};

// Adds the 2nd to 5th harmonics of a band signal (at four times the host
// rate) without distorting it: the analytic signal z is reduced to its unit
// phasor, harmonic n is a Chebyshev polynomial of a rotated cosine of that
// phasor, sin(phi) in giving sin(n phi) out, and its amplitude is
// min(G |z|^(1 + a (n - 1)), 1) L with a the dynamics exponent.
struct HarmonicGenerator
{
    HarmonicGenerator();

    // Ramp lengths for the rate, buffers for the largest block, transformer
    // band from 20 Hz to the host's Nyquist frequency; then reset.
    void prepare (double sampleRate4x, int blockSize4x);

    // Clears the transformer and ends the gain and level ramps on their targets;
    // the dynamics exponent keeps ramping.
    void reset() noexcept;

    // Adds the four harmonics of in into the four outputs (in.size samples each).
    void process (FloatSpan in, FloatSpan outH2, FloatSpan outH3, FloatSpan outH4, FloatSpan outH5) noexcept;

    // process on both channels of a stereo band (outputs H2..H5 of each), with the
    // two analytic filters run side by side; each generator keeps its own state.
    static void processPair (HarmonicGenerator& a, HarmonicGenerator& b, FloatSpan inA, FloatSpan inB,
                             const FloatSpan (&outA)[4], const FloatSpan (&outB)[4]) noexcept;

    // Switching on resets the generator, so that it fades in from the
    // targets it held while off (input and levels 0).
    void setActive (bool on) noexcept;
    // Targets of the dynamics exponent, the input gain (0 while inactive)
    // and every voice's gain.
    void setDrive (float exponent, float gain, float voiceGainValue) noexcept;
    // Target level of voice 0..3 (H2..H5); 0 while inactive.
    void setVoiceLevel (int voice, float level) noexcept;
    // False once the input gain rests at 0: the band then costs nothing.
    bool isFed() const noexcept { return inputGain.current != 0.0f || inputGain.isRunning(); }

    bool active = false;
    SplitComplexBuffer analytic { 0 };
    AlignedBuffer<float> magnitude;
    AlignedBuffer<float> work;
    AlignedObjectPtr<HilbertTransformer> hilbert;
    GainRamp exponentRamp { 0.0f, 256.0f };
    GainRamp inputGain { 1.0f, 256.0f };
    HarmonicVoice voices[4];

private:
    // Sizes the buffers for in.size samples and returns in times the input gain.
    FloatSpan takeInput (FloatSpan in) noexcept;
    // From the analytic signal and magnitude on to the four outputs.
    void synthesise (int n, FloatSpan outH2, FloatSpan outH3, FloatSpan outH4, FloatSpan outH5) noexcept;
};
