/*
 * Generates four harmonics per block from an analytic signal. takeInput scales the input by the
 * input-gain ramp, the Hilbert transformer writes the analytic pair and its magnitude, and
 * synthesise copies every ramp into a Synthesis value, picks an envelope mode, runs the sample
 * loop and only then advances the ramps. The loop normalises each sample to a unit phasor, builds
 * each harmonic as a Chebyshev polynomial of a rotated cosine, and adds it, scaled by a clamped
 * amplitude, into the outputs. The envelope and ramping flags are chosen once per block, and the
 * loop runs eight samples at a time with a scalar tail.
 */
#include "engine/HarmonicGenerator.h"

#include "dsp/VectorClones.h"
#include "engine/FastMath.h"

#include <algorithm>
#include <cstring>

using namespace brivane::fastmath;

// Eight-float vectors pass only through the inline functions below, so GCC's note on
// passing AVX vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// The synthesis runs on eight samples at a time (Float8) and on single samples (float)
// for the rest of a block, with the same arithmetic.
using lanes::load;
using lanes::splat;
using lanes::store;

// float (k), float (k + 1), ...
template <typename T>
[[gnu::always_inline]] inline T positions (int k) noexcept
{
    // For Float8 the lanes hold k .. k + 7, the sample each lane computes, so ramp values line up
    // with GainRamp::valueAt.
    if constexpr (sizeof (T) == sizeof (float))
        return float (k);
    else
        return float (k) + T { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f };
}

// std::max and std::min by value (NaN handling included), which vectorise.
template <typename T>
[[gnu::always_inline]] inline T maxOf (T a, T b) noexcept { return a < b ? b : a; }
template <typename T>
[[gnu::always_inline]] inline T minOf (T a, T b) noexcept { return b < a ? b : a; }

// GainRamp::valueAt from copies of the fields; a steady ramp gives its current value.
struct RampValues
{
    float target, remaining, step;

    // For a steady ramp remaining and step are 0, so at() returns current for every position.
    explicit RampValues (const GainRamp& r) noexcept
        : target (r.isRunning() ? r.target : r.current),
          remaining (r.isRunning() ? r.remaining : 0.0f),
          step (r.isRunning() ? r.step : 0.0f)
    {
    }

    template <typename T>
    [[gnu::always_inline]] T at (T position) const noexcept
    {
        // Same formula as GainRamp::valueAt, with position counted from the block start.
        const T left = remaining - position;
        const T zero = splat<T> (0.0f);
        return target - (left > zero ? left : zero) * step;
    }
};

// Harmonic n is cos(n theta + (n - 1) pi / 2) for re = cos theta, im = sin theta:
// H2 and H4 take a cosine rotated by pi/4 and pi/8, H3 and H5 take re itself.
template <int H, typename T>
[[gnu::always_inline]] inline T voiceInput (T re, T im) noexcept
{
    // (cos - sin) / sqrt 2 is cos(theta + pi/4), and the H4 line is cos(theta + pi/8); times n
    // these give offsets of pi/2 for both H2 and H4.
    if constexpr (H == 2)
        return (re - im) * 0.70710677f;
    else if constexpr (H == 4)
        return re * 0.9238795f - im * 0.38268343f;
    else
        return re;
}

template <int H, typename T>
[[gnu::always_inline]] inline T voicePolynomial (T x) noexcept
{
    const T x2 = x * x;
    // T2 and T5 as they are; H3 and H4 use -T3 and -T4, which add the pi each needs. Example: re =
    // 1, im = 0 gives H2 input 0.7071 and 2 * 0.5 - 1 = 0 = cos(pi/2).
    if constexpr (H == 2)
        return 2.0f * x2 - 1.0f;
    else if constexpr (H == 3)
        return (3.0f - 4.0f * x2) * x;
    else if constexpr (H == 4)
        return (-8.0f * x2 + 8.0f) * x2 - 1.0f;
    else
        return ((16.0f * x2 - 20.0f) * x2 + 5.0f) * x;
}

// The envelope raised to H - 1: |z|^(a (H - 1)).
template <int H, typename T>
[[gnu::always_inline]] inline T envelopePower (T e) noexcept
{
    if constexpr (H == 2)
        return e;
    else if constexpr (H == 3)
        return e * e;
    else if constexpr (H == 4)
        return e * e * e;
    else
        return (e * e) * (e * e);
}

// off: exponent 0, envelope factor 1; magnitude: steady exponent of 1 or more, used as 1; power:
// any other steady exponent; rampedPower: exponent read per sample.
enum class Envelope { off, magnitude, power, rampedPower };

// What a block's synthesis reads, fixed before any ramp moves.
struct Synthesis
{
    const float* re;
    const float* im;
    const float* magnitude;
    float* out[4];
    bool sounding[4];
    RampValues gain[4], level[4];
    RampValues exponent;
    Envelope envelope;
};

template <int H, bool envelopeOn, bool ramping, typename T>
[[gnu::always_inline]] inline void addVoice (const Synthesis& s, T re, T im, T mag, T env, T position, int k) noexcept
{
    constexpr int j = H - 2;
    const T p = voicePolynomial<H> (voiceInput<H> (re, im));
    const T g = ramping ? s.gain[j].at (position) : splat<T> (s.gain[j].target);
    const T l = ramping ? s.level[j].at (position) : splat<T> (s.level[j].target);
    const T e = envelopeOn ? envelopePower<H> (env) : splat<T> (1.0f);
    // The result is added to what the output already holds. Example: G = 2, |z| = 0.8, envelope
    // factor 1 gives min(1.6, 1) = 1 before the level.
    store (s.out[j] + k, load<T> (s.out[j] + k) + p * minOf (g * e * mag, splat<T> (1.0f)) * l);
}

// Samples k .. k + lanes - 1: the unit phasor, the envelope and every sounding voice.
template <bool envelopeOn, bool ramping, typename T>
[[gnu::always_inline]] inline void synthesiseAt (const Synthesis& s, int k) noexcept
{
    const T mag = load<T> (s.magnitude + k);
    // The 0.001 floor keeps the division finite on silence; below it the phasor is shorter than 1,
    // e.g. a magnitude of 0.0005 gives length 0.5, so harmonics fade with the input.
    const T f = 1.0f / maxOf (mag, splat<T> (0.001f));
    const T re = load<T> (s.re + k) * f;
    const T im = load<T> (s.im + k) * f;
    const T position = positions<T> (k);

    T env = mag;
    if constexpr (envelopeOn)
    {
        if (s.envelope == Envelope::power)
            env = powApprox (mag, splat<T> (s.exponent.target));
        else if (s.envelope == Envelope::rampedPower)
            env = powApprox (mag, s.exponent.at (position));
    }

    // Voices that are not sounding are skipped and add nothing.
    if (s.sounding[0])
        addVoice<2, envelopeOn, ramping> (s, re, im, mag, env, position, k);
    if (s.sounding[1])
        addVoice<3, envelopeOn, ramping> (s, re, im, mag, env, position, k);
    if (s.sounding[2])
        addVoice<4, envelopeOn, ramping> (s, re, im, mag, env, position, k);
    if (s.sounding[3])
        addVoice<5, envelopeOn, ramping> (s, re, im, mag, env, position, k);
}

template <bool envelopeOn, bool ramping>
[[gnu::always_inline]] inline void synthesiseBlock (const Synthesis& s, int n) noexcept
{
    int k = 0;
    // With n = 20: eight-lane steps at k = 0 and 8, then 16 .. 19 one at a time.
    for (; k + 8 <= n; k += 8)
        synthesiseAt<envelopeOn, ramping, Float8> (s, k);
    for (; k < n; ++k)
        synthesiseAt<envelopeOn, ramping, float> (s, k);
}

QREL_VECTOR_CLONES
void synthesiseVoices (const Synthesis& s, int n, bool ramping) noexcept
{
    // Four instantiations, so neither flag is tested inside the sample loop.
    if (s.envelope == Envelope::off)
    {
        if (ramping)
            synthesiseBlock<false, true> (s, n);
        else
            synthesiseBlock<false, false> (s, n);
    }
    else
    {
        if (ramping)
            synthesiseBlock<true, true> (s, n);
        else
            synthesiseBlock<true, false> (s, n);
    }
}
} // namespace

HarmonicGenerator::HarmonicGenerator()
    : hilbert (HilbertTransformer::create())
{
    // Band used until prepare sets one from the rate.
    hilbert->setBand (0.1f, 0.4f);
}

void HarmonicGenerator::prepare (double sampleRate4x, int blockSize4x)
{
    // The two differ only when the fraction is a half or more: rate 44110 gives 2205.5, rounded
    // 2206, truncated 2205.
    const float rounded = float (std::max (1, int (sampleRate4x * 0.05 + 0.5)));
    const float truncated = float (std::max (1, int (sampleRate4x * 0.05)));

    // Ramps end on their targets before the lengths change, since a running step was computed from
    // the old length.
    for (GainRamp* r : { &exponentRamp, &inputGain })
    {
        r->remaining = 0.0f;
        r->current = r->target;
    }
    exponentRamp.length = truncated;
    inputGain.length = rounded;
    for (auto& v : voices)
    {
        for (GainRamp* r : { &v.voiceGain, &v.level })
        {
            r->remaining = 0.0f;
            r->current = r->target;
            r->length = rounded;
        }
    }

    analytic.re.reserve (blockSize4x);
    analytic.im.reserve (blockSize4x);
    magnitude.reserve (blockSize4x);
    work.reserve (blockSize4x);

    // 20 Hz up; at rates below 40 Hz that edge would pass the upper one (and
    // Nyquist), where the design has no solution: an octave below it instead.
    hilbert->setBand (std::min (20.0f / float (sampleRate4x), 0.0625f), 0.125f);
    reset();
}

void HarmonicGenerator::setActive (bool on) noexcept
{
    if (on == active)
        return;
    // Reset runs before active is set, while the targets still hold the zeros set during
    // inactivity, so input and levels start at 0 and ramp up once setDrive and setVoiceLevel send
    // nonzero targets.
    if (on)
        reset();
    active = on;
}

void HarmonicGenerator::setDrive (float exponent, float gain, float voiceGainValue) noexcept
{
    exponentRamp.setTarget (exponent);
    // Only the input gain is forced to 0 while inactive; exponent and voice gains take their
    // values regardless.
    inputGain.setTarget (active ? gain : 0.0f);
    for (auto& voice : voices)
        voice.voiceGain.setTarget (voiceGainValue);
}

void HarmonicGenerator::setVoiceLevel (int voice, float level) noexcept
{
    // voice must be 0..3; it indexes voices directly.
    voices[voice].level.setTarget (active ? level : 0.0f);
}

void HarmonicGenerator::reset() noexcept
{
    hilbert->reset();
    // The exponent ramp is left running; only prepare ends it.
    auto settle = [] (GainRamp& r) { r.current = r.target; r.remaining = 0.0f; };
    settle (inputGain);
    for (auto& v : voices)
    {
        settle (v.voiceGain);
        settle (v.level);
    }
}

void HarmonicGenerator::process (FloatSpan in, FloatSpan outH2, FloatSpan outH3, FloatSpan outH4,
                                 FloatSpan outH5) noexcept
{
    // An empty block leaves the outputs and every ramp untouched.
    if (in.size <= 0)
        return;

    const FloatSpan x = takeInput (in);
    hilbert->processAnalytic (x, magnitude.data, analytic.span());
    synthesise (in.size, outH2, outH3, outH4, outH5);
}

void HarmonicGenerator::processPair (HarmonicGenerator& a, HarmonicGenerator& b, FloatSpan inA, FloatSpan inB,
                                     const FloatSpan (&outA)[4], const FloatSpan (&outB)[4]) noexcept
{
    const int n = inA.size;
    // Empty or unequal sizes fall back to two separate process calls.
    if (n <= 0 || inB.size != n)
    {
        a.process (inA, outA[0], outA[1], outA[2], outA[3]);
        b.process (inB, outB[0], outB[1], outB[2], outB[3]);
        return;
    }

    const FloatSpan xa = a.takeInput (inA);
    const FloatSpan xb = b.takeInput (inB);
    HilbertTransformer::processAnalyticPair (*a.hilbert, *b.hilbert, xa, a.magnitude.data, a.analytic.span(), xb,
                                             b.magnitude.data, b.analytic.span());
    a.synthesise (n, outA[0], outA[1], outA[2], outA[3]);
    b.synthesise (n, outB[0], outB[1], outB[2], outB[3]);
}

FloatSpan HarmonicGenerator::takeInput (FloatSpan in) noexcept
{
    const int n = in.size;
    analytic.setSize (n);
    magnitude.setSize (n);
    // Steady unity gain: the caller's input is used in place, with no copy.
    if (! inputGain.isRunning() && inputGain.current == 1.0f)
        return in;

    work.setSize (n);
    float* w = work.data;
    if (inputGain.isRunning())
    {
        // The ramp is applied to a copy, so the caller's input keeps its values, and then advanced
        // by the block.
        std::memcpy (w, in.data, sizeof (float) * size_t (n));
        inputGain.applyRamp (work.span());
        inputGain.advance (n);
    }
    else
    {
        const float g = inputGain.current;
        for (int k = 0; k < n; ++k)
            w[k] = in.data[k] * g;
    }
    return work.span();
}

void HarmonicGenerator::synthesise (int n, FloatSpan outH2, FloatSpan outH3, FloatSpan outH4, FloatSpan outH5) noexcept
{
    // Built before any ramp advances, so the whole block reads the ramps as they stood at its
    // start.
    Synthesis s { analytic.re.data, analytic.im.data, magnitude.data, { outH2.data, outH3.data, outH4.data, outH5.data },
                  {},
                  { RampValues (voices[0].voiceGain), RampValues (voices[1].voiceGain), RampValues (voices[2].voiceGain),
                    RampValues (voices[3].voiceGain) },
                  { RampValues (voices[0].level), RampValues (voices[1].level), RampValues (voices[2].level),
                    RampValues (voices[3].level) },
                  RampValues (exponentRamp), Envelope::off };

    bool ramping = false;
    for (int j = 0; j < 4; ++j)
    {
        auto& v = voices[j];
        s.sounding[j] = v.sounding();
        // Set only when a sounding voice has a running gain or level; ramps of silent voices are
        // ignored.
        ramping = ramping || (s.sounding[j] && (v.level.isRunning() || v.voiceGain.isRunning()));
    }

    // Example: a steady exponent of 0.5 gives power, 1.2 gives magnitude, 0 leaves off.
    if (exponentRamp.isRunning())
        s.envelope = Envelope::rampedPower;
    else if (exponentRamp.current >= 1.0f)
        s.envelope = Envelope::magnitude;
    else if (exponentRamp.current != 0.0f)
        s.envelope = Envelope::power;

    synthesiseVoices (s, n, ramping);

    // Gain and level of voices that were not sounding are not advanced and stay where they are.
    exponentRamp.advance (n);
    for (int j = 0; j < 4; ++j)
        if (s.sounding[j])
        {
            voices[j].voiceGain.advance (n);
            voices[j].level.advance (n);
        }
}
