#pragma once

#include "dsp/BiquadCascade.h"
#include "dsp/Spans.h"

#include <algorithm>
#include <cstdint>

enum class BandFilterType : int32_t
{
    LowPass = 0,
    HighPass = 1,
    BandPass = 2,
    GainOnly = 3
};

// Fixed-capacity list of second-order factors in root form: an analog prototype
// (count = filter order) or a digital section list (count = number of sections).
struct PoleZeroList
{
    static constexpr int capacity = 8;
    PoleZeroPair pairs[capacity];
    int count = 0;

    // Pairs in use in the analog form: (order + 1) / 2.
    int analogPairs() const noexcept { return (count + 1) / 2; }

    // Multiplies every root of the pairs in use by factor; absent roots stay absent.
    void scale (double factor) noexcept;
    // Analog low-pass to high-pass: every root p becomes 1/p, 0 and infinity exchanged.
    void lowpassToHighpass() noexcept;
    // Analog low-pass to band-pass around centre with the given lower edge; doubles the order.
    void lowpassToBandpass (double centre, double lowerEdge) noexcept;
    // Gives every pair in use the analog magnitude magnitude^(1/pairs) at s = j*x.
    void setGainAt (double x, double magnitude) noexcept;
};

// Squared analog magnitude of a pair at s = j*x (x in cycles per sample), gain included.
double analogMagnitudeSquared (const PoleZeroPair& pair, double x) noexcept;
// Squared digital magnitude of a pair at z = exp(j*2*pi*x), gain included.
double digitalMagnitudeSquared (const PoleZeroPair& pair, double x) noexcept;

// Matched-z mapping z = exp(2*pi*s), gain matched at DC (or just above it for a zero at 0).
PoleZeroPair matchedZ (const PoleZeroPair& analog) noexcept;
// Matched-z mapping plus a correcting biquad that restores the analog magnitude towards
// half the sample rate (identity when the two already agree within 0.01 dB there).
PoleZeroPair mapWithNyquistFit (const PoleZeroPair& analog, PoleZeroPair& correction) noexcept;

struct BiquadFromMagnitude
{
    double a1, a2, b0, b1, b2;
};
// The biquad whose squared magnitude is (P0 phi0 + P1 phi1 + P2 phi2) / (phi0 + Q1 phi1 + Q2 phi2)
// with phi1 = sin^2(pi x), phi0 = 1 - phi1, phi2 = 4 phi0 phi1.
BiquadFromMagnitude biquadFromSquaredMagnitude (double P0, double P1, double P2, double Q1, double Q2) noexcept;

// Bilinear transform of each analog pair in use into digital[firstIndex + k].
void bilinearMap (PoleZeroList& digital, const PoleZeroList& analog, int firstIndex) noexcept;

// Designs a band-isolating biquad cascade from a small description: Butterworth low- and
// band-pass prototypes mapped by matched-z with a correction near Nyquist, a bilinear
// first-order high-pass, or a plain gain. In phase mode "match" it holds one copy of the
// filter and renders that copy's time-reversed impulse response, so that the owner can
// run it once backwards (by convolution) and once forwards: zero phase overall.
struct BandFilter
{
    BandFilter() noexcept = default;
    explicit BandFilter (BandFilterType initialType) noexcept : type (int32_t (initialType)) {}

    int32_t type = (int32_t) BandFilterType::BandPass;
    bool active = false; // the owner's note; not read here
    float frequency = 1000.0f; // Hz: cut-off or nominal centre
    float width = 1.0f;        // octaves, band-pass only
    float gain = 0.0f;         // dB
    float sampleRate = 48000.0f;
    float inverseSampleRate = 1.0f / 48000.0f;
    bool matchPhase = false;
    int32_t channelCount = 2;
    BiquadCascade cascade;
    bool impulseDirty = false;
    BiquadCascade renderCascade;
    int32_t renderState = 0; // 0 idle, 1 rendering, 2 complete and waiting for the owner
    int32_t renderedCount = 0;

    // Designs from the fields above and stores the result in cascade, which ramps to it.
    void design() noexcept;

    // Prepare path: channel count, the rate (re-designed when it changed),
    // 50 ms design ramps, and a cleared cascade.
    void prepare (float newSampleRate, int numChannels) noexcept;

    // A new type is designed at once and starts from a cleared cascade.
    void setType (BandFilterType newType) noexcept;
    // Re-designs when any of the three changed; the cascade ramps to it.
    void setShape (float newFrequency, float newWidth, float newGain) noexcept;
    // A filter switched on starts from a cleared cascade.
    void setActive (bool on) noexcept;
    // Re-designs when the phase mode changed.
    void setMatchPhase (bool match) noexcept;

    // Filters the block's first numChannels channels in place, at most as
    // many as were prepared.
    void process (float* const* channels, int numSamples, int numChannels) noexcept
    {
        cascade.process (channels, numSamples, std::min (channelCount, numChannels));
    }

    // The owner loaded the completed impulse: the next design change renders anew.
    void impulseTaken() noexcept { renderState = 0; }

    // Renders up to 2 * blockSize more samples of the newest design's response to
    // excitation, its tail faded, time-reversed into impulse. Returns renderState.
    int renderImpulseResponse (FloatSpan excitation, FloatSpan fade, FloatSpan scratch, FloatSpan impulse,
                               bool trackMode, bool restart, int blockSize) noexcept;
};
