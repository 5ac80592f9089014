#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/ChannelBlockView.h"
#include "dsp/PitchEstimator.h"
#include "dsp/RealFFT.h"
#include "dsp/SampleRing.h"

#include <atomic>
#include <memory>

// Isolates the fundamental of a band in track mode: a short-time Fourier
// processor (N-sample frames every N/4 samples, Hann window before and after
// the mask, overlap-add, latency exactly N) whose zero-phase mask is an
// eighth-order Butterworth magnitude at half an octave above the pitch that
// the estimator reports with confidence.
struct PitchTrackLowpass
{
    struct Stft
    {
        int frameLength = 4096;
        int numChannels = 1;
        int hop = 1024;
        int overlap = 4;
        int counter = 0;
        AlignedBuffer<float> window;
        MultiChannelBuffer frames;
        SampleRing inputRings[2];
        SampleRing outputRings[2];
    };

    PitchTrackLowpass();

    // Frame length, and so latency, at a rate: 2048 up to 50 kHz, doubled per doubling.
    static int frameLengthFor (double sampleRate) noexcept;

    // Frame length for the rate (2048 up to 50 kHz, doubled per doubling);
    // transforms rebuilt only when rate or block size change; rings and
    // framing restart every time.
    void prepare (float sampleRate, int blockSize, int numChannels);

    // Where the low-pass sits, in octaves above the tracked pitch, and the
    // estimator's confidence below which the last pitch is kept.
    void setTracking (float octavesAbovePitch, float minimumConfidence) noexcept;

    // in and out may be the same view: the input is taken before anything is written.
    void process (const ChannelBlockView& in, const ChannelBlockView& out) noexcept;

    PitchEstimator estimator;
    Stft stft;
    AlignedBuffer<float> monoMix;
    std::unique_ptr<RealFFT> fft;
    SplitComplexBuffer spectrum { 0 };
    AlignedBuffer<float> lowpassMask;
    float sampleRate = 48000.0f;
    int blockSize = 0;
    int frameLength = 2048;
    float octaveOffset = 0.25f;
    float cutoffFactor = 1.1892071f;
    float confidenceThreshold = 0.85f;
    float trackedPitch = 0.0f;
    // trackedPitch in Hz as of the last frame, for readers on other threads.
    std::atomic<float> trackedPitchHz { 0.0f };

private:
    void setupStft (int numChannels, int blockSize);
    void processFrame() noexcept;
};
