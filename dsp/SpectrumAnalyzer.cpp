/*
 * Builds mean-normalised windows, fractional-octave smoothing and the analyser's audio-thread
 * pipeline, and maps bins onto the display axis. pushSamples writes each block into the ring in
 * chunks that end at the hop end and at the pending transform or hand-over sample. At each hop end
 * a frame is marked; transformFrame windows it, transforms it and folds it into peakHold, then
 * handOver copies peakHold into display under lock. readDisplayCurve copies display under the same
 * lock, smooths the copy and passes it to computeLogFrequencyCurve. The prepare-path setters
 * resize the rings and clear.
 */
#include "dsp/SpectrumAnalyzer.h"

#include "dsp/SpectrumAxis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// This is 32768 / 2 + 1, the bin count the constructor sizes every bin buffer for.
constexpr int maxPreparedBins = 16385; // a 32768-point frame
constexpr float levelFloor = 1.0000003e-10f;

float toDb (float v) noexcept { return v > levelFloor ? 20.0f * std::log10 (v) : -200.0f; }

// 10^(-dB / 20) for the per-frame fall, as a rational approximation of 2^b.
float decayFactor (int hop, float decayDbPerSecond, double sampleRate) noexcept
{
    // With hop 2205 at 44100 Hz and 20 dB/s, the fall is 1 dB per frame and b is -0.1661. d then
    // becomes -1 and f 0.834, and the result approximates 10^(-1/20), about 0.891.
    const float b = float (double (float (hop) * decayDbPerSecond) / sampleRate) * -0.1660964f;
    // int() truncates toward zero, so for a negative b one is taken off to reach the integer
    // below, which keeps f between 0 and 1.
    int d = int (b);
    if (std::signbit (b))
        d -= 1;
    const float f = b - float (d);
    const float frac = (1.0f + 0.36685514f * f + 0.047886018f * f * f) / (1.0f - 0.3262717f * f + 0.033642303f * f * f);
    return std::ldexp (1.0f, d) * frac;
}
} // namespace

void generateWindow (WindowType type, float* out, int length, float)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    for (int i = 0; i < length; ++i)
    {
        // x never reaches 1, so the table is periodic: a Hann window of length 4 gives 0, 0.5, 1,
        // 0.5.
        const double x = double (i) / double (length);
        const double c1 = std::cos (twoPi * x), c2 = std::cos (2.0 * twoPi * x), c3 = std::cos (3.0 * twoPi * x);
        double w = 1.0;
        switch (type)
        {
            case WindowType::sine:            w = std::sin (0.5 * twoPi * x); break;
            case WindowType::hann:            w = 0.5 - 0.5 * c1; break;
            case WindowType::hamming:         w = 0.53836 - 0.46164 * c1; break;
            case WindowType::blackman:        w = 0.42 - 0.5 * c1 + 0.08 * c2; break;
            case WindowType::blackmanHarris:  w = 0.35875 - 0.48829 * c1 + 0.14128 * c2 - 0.01168 * c3; break;
            case WindowType::blackmanNuttall: w = 0.3635819 - 0.4891775 * c1 + 0.1365995 * c2 - 0.0106411 * c3; break;
            case WindowType::nuttall:         w = 0.355768 - 0.487396 * c1 + 0.144232 * c2 - 0.012604 * c3; break;
        }
        out[i] = float (w);
    }
}

void WindowTable::generate (int newLength)
{
    length = newLength;
    data.setSize (newLength);
    if (data.data == nullptr || newLength <= 0)
        return;
    generateWindow (type, data.data, newLength, shape);

    // Dividing by the mean makes the table sum to newLength, so a constant input keeps its level
    // once windowed. The Hann example above, with mean 0.5, becomes 0, 1, 2, 1.
    double sum = 0.0;
    for (int i = 0; i < newLength; ++i)
        sum += double (data[i]);
    const float mean = float (sum / double (newLength));
    const float scale = 1.0f / mean;
    for (int i = 0; i < newLength; ++i)
        data[i] *= scale;
}

//==============================================================================
void SpectrumSmoother::reserve (int bins)
{
    // Only grows, so a later configure with fewer bins reuses the larger buffers.
    if (bins <= bufferBins)
        return;
    scratch.setSize (bins);
    normaliser.setSize (bins);
    gathers.resize (std::size_t (bins));
    bufferBins = bins;
}

void SpectrumSmoother::configure (int bins, float newWidth)
{
    // Repeated reads with an unchanged geometry skip the rebuild.
    if (bins == numBins && newWidth == width)
        return;

    numBins = bins;
    width = newWidth;
    reserve (bins);
    // Up to 2.5 (about two octaves): wider, lowFactor would drop below 0.5 and
    // three bins could share a step.
    const float spreadExponent = 0.27566442f * std::min (width, 2.5f);
    // Bin i spreads from i × lowFactor to i × highFactor, each plus half a bin. At width 2.5 the
    // exponent is 0.689 and lowFactor is about 0.502.
    lowFactor = std::exp (-spreadExponent);
    highFactor = std::exp (spreadExponent);

    // Bin i spreads over [lo, hi): a part of bin g - 1, bins g .. l - 1 whole
    // and a part of bin l, with weights normalised to 1; bins narrower than
    // one bin stay where they are. Steps at or beyond the last bin are dropped.
    const int n = bins;
    std::fill (gathers.begin(), gathers.begin() + n, Gather {});
    int lastUp = -1, lastDown = -1;
    for (int i = 0; i < n; ++i)
    {
        // Width 1, i = 10: lo = 8.09 and hi = 13.67, so g = 9 and l = 13. u = 1 / 5.58 = 0.179,
        // low = 0.163 and high = 0.121, with steps up at 8 and down at 13.
        const float lo = float (i) * lowFactor + 0.5f;
        const float hi = float (i) * highFactor + 0.5f;
        int a0 = i, a2 = i + 1;
        float low = 1.0f, mid = 0.0f, high = 0.0f;
        // In the narrow case a0 = i with step 1 and carry -1, so the bin adds only to itself.
        if (hi - lo > 1.0f)
        {
            const float g = std::ceil (lo);
            const float l = std::floor (hi);
            const float u = 1.0f / ((l - g) + (g - lo) + (hi - l));
            a0 = int (g) - 1;
            a2 = int (l);
            low = u * (g - lo);
            mid = u;
            high = u * (hi - l);
        }
        if (a0 + 1 >= n)
            mid = 0.0f;
        if (a0 < n)
        {
            // a0 rises by at most one per bin while lowFactor >= 0.5: no
            // more than two bins share it.
            auto& to = gathers[std::size_t (a0)];
            // A second bin sharing a0 takes the up1 slot.
            if (a0 == lastUp)
            {
                to.up1 = i;
                to.stepUp1 = low;
                to.carryUp1 = mid - low;
            }
            else
            {
                // up1 is set to i as well, so spread reads a valid index, while stepUp1 and
                // carryUp1 stay 0 from the fill.
                to.up0 = to.up1 = i;
                to.stepUp0 = low;
                to.carryUp0 = mid - low;
            }
            lastUp = a0;
        }
        if (a2 >= n)
            high = 0.0f;
        if (a2 < n && (high != 0.0f || mid != 0.0f))
        {
            // a2 rises by at least one per bin among the wide bins (the
            // narrow ones step down by nothing).
            auto& to = gathers[std::size_t (a2)];
            if (a2 != lastDown)
            {
                // At a2 the level drops from mid to high, and carryDown removes the remaining high
                // at a2 + 1.
                to.down = i;
                to.stepDown = high - mid;
                to.carryDown = -high;
            }
            lastDown = a2;
        }
    }

    // The weights each output bin receives depend only on the geometry: sum them once.
    std::fill (normaliser.data, normaliser.data + n, 1.0f);
    // Spreading all ones with a scale of 1 leaves in scratch[j] the total weight arriving at bin
    // j; its reciprocal is the normaliser. Here in and scale both point at normaliser, which
    // spread only reads.
    spread (normaliser.data, scratch.data, normaliser.data, n);
    for (int j = 0; j < n; ++j)
        normaliser[j] = 1.0f / scratch[j];
}

void SpectrumSmoother::spread (const float* in, float* out, const float* scale, int n) const noexcept
{
    const Gather* gather = gathers.data();
    // total is the running sum of every step so far. carry is the part of bin j's steps that takes
    // effect at j + 1, so a narrow bin's +1 at j is cancelled at j + 1.
    float total = 0.0f, carry = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const Gather& at = gather[j];
        // Unused slots point at a valid bin (0 or i) with weight 0, so they read without
        // contributing.
        const float x0 = in[at.up0], x1 = in[at.up1], x2 = in[at.down];
        total += carry + (x0 * at.stepUp0 + x1 * at.stepUp1 + x2 * at.stepDown);
        carry = x0 * at.carryUp0 + x1 * at.carryUp1 + x2 * at.carryDown;
        out[j] = total * scale[j];
    }
}

void SpectrumSmoother::apply (float* values, int n) noexcept
{
    // A count other than the configured one leaves values untouched.
    if (n <= 0 || n != numBins)
        return;

    // Four passes, back and forth between values and scratch.
    for (int pass = 0; pass < 4; ++pass)
    {
        // Four passes is an even number, so the last pass writes back into values.
        const float* in = pass % 2 == 0 ? values : scratch.data;
        float* out = pass % 2 == 0 ? scratch.data : values;
        spread (in, out, normaliser.data, n);
    }
}

//==============================================================================
SpectrumAnalyzer::SpectrumAnalyzer()
{
    // Room for every frame length up to 32768, so that no later size change
    // reallocates the bin buffers.
    spectrum.setSize (maxPreparedBins);
    peakHold.setSize (maxPreparedBins);
    display.setSize (maxPreparedBins);
    readerCopy.setSize (maxPreparedBins);
    smoother.reserve (maxPreparedBins);

    window.type = WindowType::nuttall;
    window.shape = 0.5f;
    // setFftSize regenerates the window at 4096 right after.
    window.generate (512);

    // setFftSize must come before setSampleRate, which dereferences fft.
    setFftSize (4096);
    setSampleRate (44100.0, 20.0);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::sizeInput()
{
    // A deferred transform reads its frame back from behind the samples that
    // arrived since it was taken.
    for (auto& ring : rings)
        ring.grow (fftSize + transformDelay);
    // The rings only grow, so each holds at least fftSize + transformDelay samples.
    frame.setSize (fftSize, numChannels);
}

void SpectrumAnalyzer::setFftSize (int size)
{
    // fft is null on the first call, so the first call always builds it.
    if (fft != nullptr && size == fft->size)
        return;

    fftSize = size;
    sizeInput();
    // fftSize is set before sizeInput, which sizes the rings and the frame from it.
    fft = std::make_unique<RealFFT> (size);
    window.generate (size);
    spectrum.setSize (fft->numBins);
    peakHold.setSize (fft->numBins);
    {
        // Resized under the lock because readDisplayCurve reads display.size under it.
        std::lock_guard<std::mutex> guard (lock);
        display.setSize (fft->numBins);
    }
    clear();
}

void SpectrumAnalyzer::setSampleRate (double newSampleRate, double newFrameRate)
{
    if (newSampleRate == sampleRate && newFrameRate == frameRate)
        return;

    {
        std::lock_guard<std::mutex> guard (lock);
        // Written under the lock because readDisplayCurve copies sampleRate there.
        sampleRate = newSampleRate;
    }
    frameRate = newFrameRate;
    numChannels = 1;
    // Requires fft to exist already, as the constructor ensures by calling setFftSize first.
    fftSize = fft->size;
    // A rate below the frame rate would give no hop at all; analyse every sample instead.
    hop = std::max (1, int (sampleRate / frameRate));
    // At 44100 Hz and 20 frames per second the hop above is 2205 samples.
    sizeInput();
    hopCounter = 0;
    clear();
}

void SpectrumAnalyzer::setFrameSchedule (int newTransformDelay, int newHandOverDelay)
{
    transformDelay = std::max (0, newTransformDelay);
    // Keeps the hand-over from coming before the transform.
    handOverDelay = std::max (transformDelay, newHandOverDelay);
    sizeInput();
    clear();
}

void SpectrumAnalyzer::clear()
{
    hopCounter = 0;
    // The delays are clamped into the hop: with hop 2205 and a transformDelay of 3000, transformAt
    // is 2204. With hop 1 both are 0.
    transformAt = std::clamp (transformDelay, 0, hop - 1);
    handOverAt = std::clamp (handOverDelay, transformAt, std::max (transformAt, hop - 1));
    transformPending = handOverPending = false;
    for (auto& ring : rings)
        ring.clear();
    // A small positive floor, not 0, both here and in display.
    peakHold.fill (1.0e-16f);
    std::lock_guard<std::mutex> guard (lock);
    display.fill (1.0e-16f);
}

void SpectrumAnalyzer::pushSamples (const ChannelBlockView& block, double blockStartTime, bool analyse) noexcept
{
    // A block with too few channels, or one that arrives before an FFT exists, is dropped whole.
    if (block.numChannels < numChannels || fft == nullptr)
        return;

    if (! analyse)
    {
        // Neither a spectrum nor a frame from before the pause is handed over after it.
        if (! paused)
            hasNewData.store (false, std::memory_order_relaxed);
        paused = true;
        transformPending = handOverPending = false;
    }

    // consumed counts how much of this block has been written; takenTime is measured from it.
    consumed = 0;
    int remaining = block.numSamples;
    while (remaining > 0)
    {
        // Runs any transform or hand-over whose sample the counter has reached.
        runDueWork();
        // Chunks end at the hop and at the pending work's sample.
        int a = std::min (remaining, std::min (hop - hopCounter, fftSize));
        // With hopCounter 0, transformAt 300 and handOverAt 400, a 512-sample block goes in as
        // chunks of 300, 100 and 112. The transform and the hand-over each run at the start of the
        // chunk after their sample.
        if (transformPending)
            a = std::min (a, transformAt - hopCounter);
        else if (handOverPending)
            a = std::min (a, handOverAt - hopCounter);
        // Keeps the loop moving if a limit came out at zero or below.
        a = std::max (a, 1);

        for (int c = 0; c < numChannels; ++c)
            rings[c].write (block.channels[c] + consumed, a);
        hopCounter += a;
        consumed += a;
        remaining -= a;

        // The frame is taken at the hop end; any work still pending from the previous hop is
        // completed before it.
        if (hopCounter >= hop)
        {
            hopCounter = 0;
            if (analyse)
            {
                // Work still pending from the last frame is finished first.
                if (transformPending)
                    transformFrame();
                if (handOverPending)
                    handOver();
                // Block at 1.0 s with 300 samples consumed at 44100 Hz: takenTime is about 1.0068
                // s.
                takenTime = blockStartTime + double (consumed) / sampleRate;
                transformPending = true;
            }
        }
    }
    // Catches work that falls due on the block's last sample.
    runDueWork();
}

void SpectrumAnalyzer::runDueWork() noexcept
{
    if (transformPending && hopCounter >= transformAt)
        transformFrame();
    if (handOverPending && hopCounter >= handOverAt)
        handOver();
}

void SpectrumAnalyzer::transformFrame() noexcept
{
    transformPending = false;
    if (paused)
    {
        peakHold.fill (1.0e-16f);
        paused = false;
    }
    // The frame ends hopCounter samples back.
    const int n = fftSize;
    // hopCounter equals transformAt (at most transformDelay) or 0 here, so the frame's n samples
    // plus hopCounter fit in the ring.
    for (int c = 0; c < numChannels; ++c)
        rings[c].copyOut (rings[c].writeIndex - hopCounter - n, frame.getChannel (c), n);
    FloatSpan frame0 = frame.channelSpan (0);
    // Only channel 0 is windowed and transformed.
    frame0.multiply (window.data.span());
    fft->forward (frame0, spectrum.span());
    analyseFrame();
    handOverPending = true;
}

void SpectrumAnalyzer::analyseFrame() noexcept
{
    const int numBins = fft->numBins;
    // Per-frame fall factor, worked out on every frame from the current hop, rate and decay.
    const float g = decayFactor (hop, decayDbPerSecond, sampleRate);
    const float s = 2.0f * fft->reciprocal;

    float* hold = peakHold.data;
    const float* re = spectrum.re.data;
    const float* im = spectrum.im.data;
    int k = 0;
    // Each bin falls by g and takes the new magnitude when that is larger. The added 1e-18 keeps
    // the hold above 0.
    for (; k + 4 <= numBins; k += 4)
        for (int j = k; j < k + 4; ++j)
            hold[j] = std::max (hold[j] * g + 1.0e-18f, std::sqrt (re[j] * re[j] + im[j] * im[j]) * s);
    for (; k < numBins; ++k)
        hold[k] = std::max (hold[k] * g + 1.0e-18f, std::sqrt (re[k] * re[k] + im[k] * im[k]) * s);

    const auto peak = FloatSpan { hold, numBins }.findMaxAndIndex();
    // Interpolation needs both neighbours, so a peak at the first or last bin leaves peakFrequency
    // and peakLevel as they were.
    if (trackPeak && peak.index > 0 && peak.index < numBins - 1)
    {
        const auto level = [] (float v) { return v > 0.0f ? 20.0f * std::log10 (v) : -1000.0f; };
        const float a = level (hold[peak.index - 1]), b = level (hold[peak.index]), c = level (hold[peak.index + 1]);
        const float q = a - 2.0f * b + c;
        // A parabola through the three dB levels: a = -3, b = 0, c = -9 gives q = -12 and offset
        // -0.25 toward the lower bin, and peakLevel becomes 0.375.
        const float offset = q != 0.0f ? 0.5f * (a - c) / q : 0.0f;
        peakFrequency = float ((double (peak.index) + double (offset)) * sampleRate / double (fftSize));
        peakLevel = b - 0.25f * (a - c) * offset;
    }
    // Gates whether handOver signals hasNewData.
    heldAboveFloor = peak.value >= 1.0e-8f;
}

void SpectrumAnalyzer::handOver() noexcept
{
    handOverPending = false;
    // Counted even when hasNewData is not set.
    ++framesHandedOver;
    {
        std::lock_guard<std::mutex> guard (lock);
        frameTime = takenTime;
        displayHandOver = framesHandedOver;
        // Only this copy and the two stores hold the lock, so the reader waits at most one copy.
        std::memcpy (display.data, peakHold.data, std::size_t (fft->numBins) * sizeof (float));
    }
    if (heldAboveFloor)
        hasNewData.store (true, std::memory_order_release);
}

double SpectrumAnalyzer::readDisplayCurve (FloatSpan curve, uint32_t* handOverNumber)
{
    int numBins = 0;
    double time = 0.0, rate = 0.0;
    {
        std::lock_guard<std::mutex> guard (lock);
        if (handOverNumber != nullptr)
            *handOverNumber = displayHandOver;
        numBins = display.size;
        readerCopy.setSize (numBins); // pre-sized for every frame length up to 32768
        if (readerCopy.size == numBins)
            std::memcpy (readerCopy.data, display.data, std::size_t (numBins) * sizeof (float));
        time = frameTime;
        rate = sampleRate;
    }
    // The smoothing runs outside the lock, on the reader's own copy.
    if (smoothingWidth > 0.01f && readerCopy.size == numBins)
    {
        // configure returns at once unless the bin count or the width has changed.
        smoother.configure (numBins, smoothingWidth);
        smoother.apply (readerCopy.data, numBins);
    }
    computeLogFrequencyCurve (readerCopy.span(), rate, curve);
    return time;
}

//==============================================================================
void computeLogFrequencyCurve (FloatSpan magnitudes, double sampleRate, FloatSpan curve)
{
    const int B = magnitudes.size;
    const int n = curve.size;
    if (n <= 0)
        return;
    if (B <= 0 || ! (sampleRate > 0.0))
    {
        std::fill (curve.begin(), curve.end(), -200.0f);
        return;
    }

    const float* mag = magnitudes.data;
    // Bin spacing is sampleRate / (2B): at B = 2049 and 44100 Hz, 1 kHz falls at bin 92.93.
    const auto binOf = [B, sampleRate] (double f) { return f * 2.0 * double (B) / sampleRate; };
    const auto clampBin = [B] (int i) { return std::clamp (i, 0, B - 1); };

    constexpr float lowest = spectrumAxis::lowestFrequency, highest = spectrumAxis::highestFrequency;
    // The constant frequency ratio between neighbouring points; point k lies at lowest × r^k.
    const double r = n > 1 ? std::pow (double (highest) / double (lowest), 1.0 / double (n - 1)) : 1.0;

    // Where neighbouring points are less than three bins apart, interpolate.
    int split = n;
    if (n > 1)
    {
        const double rs = std::pow (double (highest / lowest), 1.0 / double (n - 1));
        // Solves lowest × rs^k × (rs - 1) × 2B / sampleRate = 3 for k, with 3 / 2 / lowest written
        // as 0.1. This is the first point whose step to the next point spans three bins; the
        // result is rounded and clamped to 0 .. n.
        const double k = std::round (std::log (0.1 * sampleRate / (double (B) * (rs - 1.0))) / std::log (rs));
        split = int (std::clamp (k, 0.0, double (n)));
    }

    double f = double (lowest);
    // p0 .. p3 are the dB levels of bins o - 1 .. o + 2, clamped at both ends of the spectrum.
    int o = int (std::floor (float (binOf (double (lowest)))));
    float p0 = toDb (mag[clampBin (o - 1)]), p1 = toDb (mag[clampBin (o)]);
    float p2 = toDb (mag[clampBin (o + 1)]), p3 = toDb (mag[clampBin (o + 2)]);

    for (int k = 0; k < split; ++k, f *= r)
    {
        const float d = float (binOf (f));
        const float fl = std::floor (d);
        const float t = d - fl;
        // Shifts the four levels up one bin each time d passes a whole bin; past the last bin, p3
        // repeats bin B - 1.
        while (float (o) < fl)
        {
            p0 = p1;
            p1 = p2;
            p2 = p3;
            p3 = toDb (mag[std::min (o + 3, B - 1)]);
            ++o;
        }
        // A uniform cubic B-spline segment between p1 and p2. At t = 0 it gives (p0 + 4 p1 + p2) /
        // 6.
        curve[k] = ((p1 - p2) * 0.5f + (p3 - p0) * 0.16666667f) * t * t * t
                 + ((p2 + p0) * 0.5f - p1) * t * t
                 + (p2 - p0) * 0.5f * t
                 + (p2 + p0) * 0.16666667f + p1 * 0.6666667f;
    }

    if (split >= n)
        return;

    // Above, each point is the mean of the bins between its edges, half a
    // point below and above it.
    double edgeFrequency = f / std::sqrt (r);
    // f now holds point split's frequency, so this edge lies half a ratio step below that point.
    int lower = clampBin (int (binOf (edgeFrequency) + 0.5));
    for (int k = split; k < n; ++k)
    {
        edgeFrequency *= r;
        // Bins lower .. upper - 1 are averaged. Where upper does not exceed lower, as beyond the
        // last bin, value stays 0, which the conversion below turns into -200 dB.
        const int upper = std::min (int (binOf (edgeFrequency) + 0.5), B - 1);
        float value = 0.0f;
        if (upper > lower)
        {
            float sum = 0.0f;
            for (int i = lower; i < upper; ++i)
                sum += mag[i];
            value = sum / float (upper - lower);
        }
        curve[k] = value;
        lower = upper;
    }
    // Only the averaged part is converted; the spline part is already in dB.
    FloatSpan { curve.data + split, n - split }.toDecibels (levelFloor);
}
