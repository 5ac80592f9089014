#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/ChannelBlockView.h"
#include "dsp/RealFFT.h"
#include "dsp/SampleRing.h"
#include "dsp/Spans.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

enum class WindowType : int32_t
{
    sine = 0,
    hann = 1,
    hamming = 2,
    blackman = 3,
    blackmanHarris = 4,
    blackmanNuttall = 5,
    nuttall = 6
};

// Periodic window (x = i / length), computed in double, stored as float.
void generateWindow (WindowType type, float* out, int length, float shape);

struct WindowTable
{
    AlignedBuffer<float> data;
    WindowType type = WindowType::nuttall;
    int32_t length = 0;
    float shape = 0.5f;

    // Regenerates at a new length and scales the window to a mean of 1.
    void generate (int newLength);
};

// Fractional-octave smoothing: each pass spreads every bin over about
// 0.7954 x width octaves around it and normalises. A bin's spread is a step
// function (a partial bin, whole bins, a partial bin), so each output bin is
// a running sum of the steps that start or end there; the cost per pass is
// linear in the bin count whatever the width. Four passes.
struct SpectrumSmoother
{
    int32_t numBins = 0;
    float width = 0.0f;
    float lowFactor = 1.0f;
    float highFactor = 1.0f;
    int32_t bufferBins = 0;
    AlignedBuffer<float> scratch;    // numBins: every other pass's output
    AlignedBuffer<float> normaliser; // numBins

    // Allocates only when the bin count grows beyond the buffers.
    void configure (int numBins, float width);
    void reserve (int bins);
    void apply (float* values, int numBins) noexcept;

private:
    // One pass: out[j] is the normalised sum of every bin's steps up to j.
    void spread (const float* in, float* out, const float* scale, int n) const noexcept;

    // What output bin j gathers, worked out once per geometry. Bin i's
    // spread steps up at a0 and a0 + 1 and down at a2 and a2 + 1, with a0 and
    // a2 never decreasing in i: at most two bins have their a0 at j and at
    // most one its a2 (unused slots weigh 0). The steps at j come from those
    // bins (up0, up1, down), the carried ones land on j + 1.
    struct Gather
    {
        int32_t up0, up1, down;
        float stepUp0, stepUp1, stepDown;
        float carryUp0, carryUp1, carryDown;
    };
    std::vector<Gather> gathers;
};

// Display spectrum analyser: the audio thread pushes a mono stream; every hop
// (sampleRate / frameRate samples) the newest N samples are Nuttall-windowed,
// transformed, and folded into a peak-hold magnitude spectrum that falls at
// decayDbPerSecond. Magnitudes are single-sided and linear: a sine of
// amplitude A centred on a bin reads A. The finished spectrum is handed to the
// message thread under 'lock'; the reader smooths a copy (smoothingWidth) and
// builds its curve from it, so the audio thread never waits for either.
class SpectrumAnalyzer
{
public:
    SpectrumAnalyzer();
    ~SpectrumAnalyzer();

    // Prepare path: the frame length (a power of two up to 32768). Clears.
    void setFftSize (int size);

    // Prepare path: sample rate and frames per second (hop = rate / frames). Clears.
    void setSampleRate (double sampleRate, double frameRate);

    // Prepare path: a frame is taken at the end of each hop; its transform
    // runs transformDelay samples later, reading the frame back from the
    // ring, and the finished spectrum is handed to the reader handOverDelay
    // samples after the frame was taken (both below one hop, the hand-over
    // never before the transform). Analysers fed the same stream with the
    // same hand-over delay take their frames at the same sample and hand them
    // over in the same block, while their transforms fall in different
    // blocks. Both 0 (the default): everything happens at the frame. Clears.
    void setFrameSchedule (int transformDelay, int handOverDelay);

    // Forgets the input and the spectra (which then read 1e-16).
    void clear();

    // The reader's smoothing width. The message thread reads it while
    // building a curve, and the owner's prepare may run on the audio thread,
    // so it is written only when it changes.
    void setSmoothingWidth (float width) noexcept
    {
        if (smoothingWidth != width)
            smoothingWidth = width;
    }

    // Audio thread: feeds channel 0 of the block; blockStartTime is the audio
    // time in seconds of the block's first sample. With analyse false the
    // input is still taken in (a frame right after has a full window) but no
    // frame is worked out; the first frame after such a pause starts a fresh
    // peak hold, so that nothing held from before the pause shows.
    void pushSamples (const ChannelBlockView& block, double blockStartTime, bool analyse = true) noexcept;

    // Message thread: true once per new spectrum since the last call.
    bool takeNewData() noexcept { return hasNewData.exchange (false, std::memory_order_acquire); }
    // Message thread: gives back what takeNewData took, for a reader that
    // could not use it yet.
    void keepNewData() noexcept { hasNewData.store (true, std::memory_order_release); }
    // Audio thread: the number of spectra handed over so far.
    uint32_t handOverCount() const noexcept { return framesHandedOver; }

    // Message thread: builds the display curve of the latest spectrum,
    // smoothed when smoothingWidth is above 0.01, into 'curve' (see
    // computeLogFrequencyCurve) and returns its analysis time. Only the copy
    // of the spectrum happens under the lock. 'handOver', when given,
    // receives the number of the hand-over the curve comes from.
    double readDisplayCurve (FloatSpan curve, uint32_t* handOver = nullptr);

    int32_t fftSize = 0;
    int32_t numChannels = 1;
    int32_t hop = 1;
    int32_t hopCounter = 0;
    int32_t consumed = 0;
    // Spectra handed over since construction (audio thread); the copy the
    // reader sees carries the number it was handed over as.
    uint32_t framesHandedOver = 0;
    MultiChannelBuffer frame;
    SampleRing rings[1];
    double frameRate = 0.0;
    std::atomic<bool> hasNewData { false };
    bool paused = false; // frames skipped since the last one: the hold starts afresh
    bool trackPeak = false;
    float peakFrequency = 0.0f;
    float peakLevel = -200.0f;
    double frameTime = 0.0;
    float smoothingWidth = 0.0f;
    SplitComplexBuffer spectrum;
    AlignedBuffer<float> peakHold;
    std::mutex lock;
    AlignedBuffer<float> display; // the peak hold as last handed over
    std::unique_ptr<RealFFT> fft;
    SpectrumSmoother smoother; // the reader's
    WindowTable window;
    double sampleRate = 0.0;
    float decayDbPerSecond = 20.0f;

private:
    // Folds the transformed frame into the peak hold.
    void analyseFrame() noexcept;
    void sizeInput();
    // Runs the transform and the hand-over whose time in the hop has come.
    void runDueWork() noexcept;
    void transformFrame() noexcept;
    void handOver() noexcept;

    int32_t transformDelay = 0;
    int32_t handOverDelay = 0;
    // The delays as they apply to the current hop (below it).
    int32_t transformAt = 0;
    int32_t handOverAt = 0;
    bool transformPending = false;
    bool handOverPending = false;
    bool heldAboveFloor = false; // the last transformed hold reaches 1e-8
    double takenTime = 0.0;      // audio time of the end of the pending frame
    uint32_t displayHandOver = 0; // under the lock: which hand-over display holds

    AlignedBuffer<float> readerCopy; // the message thread's copy of display
};

// Turns curve.size points of a logarithmic 15 Hz .. 22 kHz axis (spectrumAxis) into dB from
// magnitudes.size linear bins (bin spacing sampleRate / (2 x bins)). Where
// points lie closer than three bins apart a cubic B-spline through the bin
// levels is sampled; above, each point is the mean of the bins it covers.
// Levels at or below 1e-10, and frequencies beyond the last bin, read -200 dB.
void computeLogFrequencyCurve (FloatSpan magnitudes, double sampleRate, FloatSpan curve);
