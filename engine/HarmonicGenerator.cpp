#include "engine/HarmonicGenerator.h"

#include "engine/FastMath.h"

#include <algorithm>
#include <cstring>

using namespace brivane::fastmath;

namespace
{
// Harmonic n is cos(n theta + (n - 1) pi / 2) for re = cos theta, im = sin theta:
// H2 and H4 take a cosine rotated by pi/4 and pi/8, H3 and H5 take re itself.
template <int H>
inline float voiceInput (float re, float im) noexcept
{
    if constexpr (H == 2)
        return (re - im) * 0.70710677f;
    else if constexpr (H == 4)
        return re * 0.9238795f - im * 0.38268343f;
    else
        return re;
}

template <int H>
inline float voicePolynomial (float x) noexcept
{
    const float x2 = x * x;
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
template <int H>
inline float envelopePower (float e) noexcept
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

template <int H, bool envelopeOn, bool ramping>
void runVoice (HarmonicVoice& voice, const float* re, const float* im, const float* mag,
               const float* env, float* out, int n) noexcept
{
    const float gSteady = voice.voiceGain.current;
    const float lSteady = voice.level.current;
    for (int k = 0; k < n; ++k)
    {
        const float p = voicePolynomial<H> (voiceInput<H> (re[k], im[k]));
        const float g = ramping ? voice.voiceGain.valueAt (k) : gSteady;
        const float l = ramping ? voice.level.valueAt (k) : lSteady;
        const float e = envelopeOn ? envelopePower<H> (env[k]) : 1.0f;
        out[k] += p * std::min (g * e * mag[k], 1.0f) * l;
    }
}

template <int H>
void processVoice (HarmonicVoice& voice, bool envelopeOn, const float* re, const float* im,
                   const float* mag, const float* env, FloatSpan out, int n) noexcept
{
    if (! voice.sounding())
        return;

    const bool ramping = voice.level.isRunning() || voice.voiceGain.isRunning();
    if (envelopeOn)
    {
        if (ramping)
            runVoice<H, true, true> (voice, re, im, mag, env, out.data, n);
        else
            runVoice<H, true, false> (voice, re, im, mag, env, out.data, n);
    }
    else
    {
        if (ramping)
            runVoice<H, false, true> (voice, re, im, mag, env, out.data, n);
        else
            runVoice<H, false, false> (voice, re, im, mag, env, out.data, n);
    }

    if (ramping)
    {
        voice.voiceGain.advance (n);
        voice.level.advance (n);
    }
}
} // namespace

HarmonicGenerator::HarmonicGenerator()
    : hilbert (HilbertTransformer::create())
{
    hilbert->setBand (0.1f, 0.4f);
}

void HarmonicGenerator::prepare (double sampleRate4x, int blockSize4x)
{
    const float rounded = float (std::max (1, int (sampleRate4x * 0.05 + 0.5)));
    const float truncated = float (std::max (1, int (sampleRate4x * 0.05)));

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
    envelope.reserve (blockSize4x);
    work.reserve (blockSize4x);

    hilbert->setBand (20.0f / float (sampleRate4x), 0.125f);
    reset();
}

void HarmonicGenerator::reset() noexcept
{
    hilbert->reset();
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
    envelope.setSize (n);
    work.setSize (n);

    float* w = work.data;
    std::memcpy (w, in.data, sizeof (float) * size_t (n));

    if (inputGain.isRunning())
    {
        inputGain.applyRamp (work.span());
        inputGain.advance (n);
    }
    else if (inputGain.current != 1.0f)
    {
        const float g = inputGain.current;
        for (int k = 0; k < n; ++k)
            w[k] *= g;
    }
    return work.span();
}

void HarmonicGenerator::synthesise (int n, FloatSpan outH2, FloatSpan outH3, FloatSpan outH4, FloatSpan outH5) noexcept
{
    float* re = analytic.re.data;
    float* im = analytic.im.data;
    float* mag = magnitude.data;

    for (int k = 0; k < n; ++k)
    {
        const float f = 1.0f / std::max (mag[k], 0.001f);
        re[k] *= f;
        im[k] *= f;
    }

    float* env = envelope.data;
    bool envelopeOn = true;
    if (exponentRamp.isRunning())
    {
        for (int k = 0; k < n; ++k)
            env[k] = powApprox (mag[k], exponentRamp.valueAt (k));
        exponentRamp.advance (n);
    }
    else
    {
        const float a = exponentRamp.current;
        if (a == 0.0f)
            envelopeOn = false;
        else if (a >= 1.0f)
            std::memcpy (env, mag, sizeof (float) * size_t (n));
        else
            for (int k = 0; k < n; ++k)
                env[k] = powApprox (mag[k], a);
    }

    processVoice<2> (voices[0], envelopeOn, re, im, mag, env, outH2, n);
    processVoice<3> (voices[1], envelopeOn, re, im, mag, env, outH3, n);
    processVoice<4> (voices[2], envelopeOn, re, im, mag, env, outH4, n);
    processVoice<5> (voices[3], envelopeOn, re, im, mag, env, outH5, n);
}
