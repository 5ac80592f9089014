#include "dsp/PitchEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

PitchEstimator::PitchEstimator() = default;
PitchEstimator::~PitchEstimator() = default;

void PitchEstimator::setWindowSize (int n)
{
    if (n == windowSize || n < 0)
        return;
    windowSize = n;
    acf.setSize (2 * n);
    headEnergy.setSize (n / 2);
    tailEnergy.setSize (n / 2);
    fft = n > 0 ? std::make_unique<RealFFT> (2 * n) : nullptr;
    spectrum.setSize (fft != nullptr ? 2 * fft->numBins : 0);
}

void PitchEstimator::autocorrelate (RealFFT& transform, FloatSpan in, float* bins, FloatSpan out) noexcept
{
    const int n = in.size;
    std::memcpy (out.data, in.data, std::size_t (n) * sizeof (float));
    std::memset (out.data + n, 0, std::size_t (n) * sizeof (float));

    transform.forwardInterleaved (out.data, bins);
    // The power spectrum is the transform of the autocorrelation.
    for (int k = 0; k < transform.numBins; ++k)
    {
        const float re = bins[2 * k], im = bins[2 * k + 1];
        bins[2 * k] = re * re + im * im;
        bins[2 * k + 1] = 0.0f;
    }
    transform.inverseInterleaved (bins, out.data);

    const float scale = transform.reciprocal;
    for (int i = 0; i < 2 * n; ++i)
        out.data[i] *= scale;
}

void PitchEstimator::estimate (float out[2], const float* x) noexcept
{
    const int n = windowSize;
    out[0] = 0.0f;
    out[1] = 0.0f;
    if (n <= 0 || fft == nullptr)
        return;
    const int h = n / 2;

    autocorrelate (*fft, { const_cast<float*> (x), n }, spectrum.data, acf.span());
    float* r = acf.data;
    float* head = headEnergy.data;
    float* tail = tailEnergy.data;

    float energy = 0.0f;
    for (int i = 0; i < n; ++i)
        energy += x[i] * x[i];

    float headSum = energy, tailSum = energy;
    for (int k = 0; k < h; ++k)
    {
        head[k] = headSum;
        headSum -= x[n - 1 - k] * x[n - 1 - k];
        tail[k] = tailSum;
        tailSum -= x[k] * x[k];
    }

    if (n > 3)
    {
        // d(tau) = energy of both overlapping parts - 2 r(tau), weighted by about
        // 1 / (1 - t/2) for the share of the frame that still overlaps; then
        // normalised by its cumulative mean into d'(tau), kept in head.
        float runningSum = 0.0f;
        float t = 0.0f;
        const float step = 1.0f / float (h);
        for (int tau = 1; tau < h; ++tau)
        {
            t += step;
            const float d = (head[tau] + tail[tau] - 2.0f * r[tau]) * (1.0f + t * (0.5528f + t * (-0.0152f + t * 0.4624f)));
            r[tau] = d;
            runningSum += d;
            head[tau] = d * float (tau) / runningSum;
        }
    }
    if (h > 0)
        head[0] = 1.0f;

    // First clear minimum: once one lies below 0.1, look only 20 % further so
    // that the octave below is not taken. Written so that NaN (a silent frame)
    // never counts as a minimum.
    float best = 1.0f;
    int bestLag = 1;
    int limit = h - 1;
    for (int tau = 1; tau < limit;)
    {
        const float w = head[tau - 1], v = head[tau], u = head[tau + 1];
        if (v >= w || v > u)
        {
            ++tau;
            continue;
        }
        const float vertex = v - 0.0625f * (u - w) * (u - w) / ((u + w) * 0.5f - v);
        if (vertex < best)
        {
            best = vertex;
            bestLag = tau;
            if (vertex < 0.1f)
                limit = std::min (limit, tau + tau / 5 + 1);
        }
        tau += 2;
    }

    // Sub-sample offset from the weighted difference around the best lag.
    float delta = 0.0f;
    if (bestLag + 1 < 2 * n)
    {
        const float a = r[bestLag - 1], b = r[bestLag], c = r[bestLag + 1];
        const float s = (c - a) * 0.25f;
        const float q = (a + c) * 0.5f - b;
        if (std::abs (s) < std::abs (q))
            delta = -s / q;
    }

    out[0] = 1.0f / (float (bestLag) + delta);
    out[1] = std::clamp (1.0f - best, 0.0f, 1.0f);
}
