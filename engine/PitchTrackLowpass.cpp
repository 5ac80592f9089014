/*
 * Runs a short-time Fourier low-pass whose cutoff follows a tracked pitch. process copies each
 * block into per-channel input rings and walks it in steps up to the next hop boundary; at each
 * boundary the last N input samples become a frame, processFrame estimates the pitch (from L + R
 * when stereo), builds the mask, windows, transforms, masks and inverts each channel, and process
 * windows the result again and overlap-adds it into the output rings. Output is read N samples
 * behind, and counter carries partial hops across blocks.
 */
#include "engine/PitchTrackLowpass.h"

#include <algorithm>
#include <cmath>

PitchTrackLowpass::PitchTrackLowpass()
{
    estimator.setWindowSize (1024);
}

int PitchTrackLowpass::frameLengthFor (double rate) noexcept
{
    int length = 2048;
    // 44.1 kHz gives 2048; 96 kHz gives 4096 (50000 < 96000, 100000 is not); 192 kHz gives 8192.
    for (double limit = 50000.0; limit < rate; limit *= 2.0)
        length *= 2;
    return length;
}

void PitchTrackLowpass::setTracking (float octavesAbovePitch, float minimumConfidence) noexcept
{
    if (octavesAbovePitch != octaveOffset)
    {
        octaveOffset = octavesAbovePitch;
        // The default offset of 0.25 octave gives 2^0.25 ≈ 1.189.
        cutoffFactor = std::exp2 (octavesAbovePitch);
    }
    confidenceThreshold = minimumConfidence;
}

void PitchTrackLowpass::prepare (float newSampleRate, int newBlockSize, int numChannels)
{
    // Clamped because only two input and two output rings exist.
    numChannels = std::clamp (numChannels, 1, 2);

    if (newSampleRate != sampleRate || newBlockSize != blockSize)
    {
        sampleRate = newSampleRate;
        blockSize = newBlockSize;
        frameLength = frameLengthFor (double (sampleRate));
        estimator.setWindowSize (frameLength);
        fft = std::make_unique<RealFFT> (frameLength);
        spectrum.setSize (fft->numBins);
        lowpassMask.setSize (fft->numBins);
        trackedPitch = 0.0f;
        trackedPitchHz.store (0.0f, std::memory_order_relaxed);
    }

    if (numChannels > 1)
        monoMix.setSize (frameLength);

    setupStft (numChannels, blockSize);
}

void PitchTrackLowpass::setupStft (int numChannels, int block)
{
    stft.frameLength = frameLength;
    stft.numChannels = numChannels;
    stft.overlap = 4;
    stft.hop = frameLength / 4;
    for (int c = 0; c < numChannels; ++c)
    {
        // Room for a block plus two frames: frames read N back, and output is read N plus a block
        // back.
        stft.inputRings[c].grow (block + 2 * frameLength);
        stft.outputRings[c].grow (block + 2 * frameLength);
    }
    stft.frames.setSize (frameLength, numChannels);
    stft.window.setSize (frameLength);
    for (int i = 0; i < frameLength; ++i)
        stft.window[i] = float (0.5 - 0.5 * std::cos (2.0 * M_PI * double (i) / double (frameLength)));
    stft.counter = 0;
}

void PitchTrackLowpass::process (const ChannelBlockView& in, const ChannelBlockView& out) noexcept
{
    const int n = in.numSamples;
    const int N = stft.frameLength;
    const int H = stft.hop;
    const int channels = std::min ({ stft.numChannels, in.numChannels, out.numChannels });
    if (n <= 0 || channels <= 0 || stft.inputRings[0].capacity == 0)
        return;

    for (int c = 0; c < channels; ++c)
        stft.inputRings[c].copyIn (stft.inputRings[c].writeIndex, in.channels[c], n);

    // Hann applied twice sums to 1.5 at four-fold overlap, so 2.6666667 / 4 ≈ 0.667 = 1 / 1.5
    // restores unity gain.
    const float gain = 2.6666667f / float (stft.overlap);
    int remaining = n;
    while (remaining > 0)
    {
        // Example: hop 512, counter 300, n 256: 212 samples reach a frame boundary, then 44 start
        // the next hop.
        const int step = std::min (H - stft.counter, remaining);
        for (int c = 0; c < stft.numChannels; ++c)
        {
            auto& ir = stft.inputRings[c];
            auto& orr = stft.outputRings[c];
            ir.writeIndex = (ir.writeIndex + step) & ir.mask;
            orr.writeIndex = (orr.writeIndex + step) & orr.mask;
        }
        stft.counter += step;

        if (stft.counter >= H)
        {
            stft.counter = 0;
            for (int c = 0; c < stft.numChannels; ++c)
                stft.inputRings[c].readLast (stft.frames.getChannel (c), N);

            processFrame();

            ChannelBlockView frames (stft.frames);
            frames.multiply (stft.window.span());

            for (int c = 0; c < stft.numChannels; ++c)
            {
                auto& ring = stft.outputRings[c];
                const float* f = stft.frames.getChannel (c);
                const int w = ring.writeIndex;
                // The first N - H positions hold earlier frames' tails and are added to; the last
                // H positions are new and are overwritten, clearing what the ring held on its
                // previous pass.
                for (int i = 0; i < N - H; ++i)
                    ring.data[(w - N + i) & ring.mask] += gain * f[i];
                for (int i = N - H; i < N; ++i)
                    ring.data[(w - N + i) & ring.mask] = gain * f[i];
            }
        }
        remaining -= step;
    }

    for (int c = 0; c < channels; ++c)
    {
        const auto& ring = stft.outputRings[c];
        // The read starts N before this block's first input, which gives a latency of exactly N
        // samples.
        ring.copyOut (ring.writeIndex - n - N, out.channels[c], n);
    }
}

void PitchTrackLowpass::processFrame() noexcept
{
    const int N = stft.frameLength;
    const float* pitchInput = stft.frames.getChannel (0);
    if (stft.numChannels > 1)
    {
        const float* l = stft.frames.getChannel (0);
        const float* r = stft.frames.getChannel (1);
        for (int i = 0; i < N; ++i)
            monoMix[i] = l[i] + r[i];
        pitchInput = monoMix.data;
    }

    float estimate[2] = { 0.0f, 0.0f };
    estimator.estimate (estimate, pitchInput);
    // Only confident estimates up to a quarter of the sample rate replace the pitch; otherwise the
    // last one holds.
    if (estimate[1] > confidenceThreshold && estimate[0] <= 0.25f)
        trackedPitch = estimate[0];
    // Floor at 50 Hz, which also covers the start before any confident estimate.
    trackedPitch = std::max (trackedPitch, 50.0f / sampleRate);
    trackedPitchHz.store (trackedPitch * sampleRate, std::memory_order_relaxed);

    const int bins = N / 2 + 1;
    // Example at 48 kHz, N 2048, pitch 220 Hz and factor 1.189: 0.004583 * 1.189 * 2048 ≈ 11.2
    // bins.
    const float cutoffBin = std::min (trackedPitch * cutoffFactor * float (N), float (bins - 1));
    const float invCutoff = 1.0f / cutoffBin;
    const float scale = 1.0f / float (N);
    for (int k = 0; k < bins; ++k)
    {
        const float x = float (k) * invCutoff;
        // Butterworth magnitude 1 / sqrt(1 + x^16), -3 dB at the cutoff bin; past 24 times the
        // cutoff the gain is below 24^-8 and is set to 0. scale folds 1/N into every bin.
        if (x < 24.0f)
        {
            const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
            lowpassMask[k] = scale / std::sqrt (x8 * x8 + 1.0f);
        }
        else
        {
            lowpassMask[k] = 0.0f;
        }
    }

    ChannelBlockView frames (stft.frames);
    frames.multiply (stft.window.span());

    const SplitComplexSpan bins_ = spectrum.span();
    for (int c = 0; c < stft.numChannels; ++c)
    {
        FloatSpan frame = stft.frames.channelSpan (c);
        // The mask is real, so each bin keeps its phase.
        fft->forward (frame, bins_);
        for (int k = 0; k < bins; ++k)
        {
            bins_.re[k] *= lowpassMask[k];
            bins_.im[k] *= lowpassMask[k];
        }
        fft->inverse (bins_, frame);
    }
}
