#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/RealFFT.h"
#include "dsp/Spans.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qrel
{

// Input side of the convolver: partition geometry, the FFT of 2P points, the
// partition being filled and the ring of spectra of the latest partitions.
struct FrequencyDelayLine
{
    std::unique_ptr<RealFFT> fft;
    int32_t impulseLength = 0;
    int32_t partitionSize = 0;  // P
    int32_t fftSize = 0;        // 2P
    int32_t numPartitions = 0;  // 0 while not prepared
    int32_t numBins = 0;        // P + 1
    AlignedBuffer<float> input; // the current partition's samples, then P zeros
    std::vector<SplitComplexBuffer> ring;
    int32_t ringIndex = 0;      // slot of the current partition; (ringIndex + k) mod M is k partitions older
    int32_t fillPosition = 0;

    // Geometry for blocks of up to blockSize samples. False for blockSize 0.
    bool prepare (unsigned blockSize, int impulseLength);
};

// One impulse response cut into partitions, each kept as the spectrum of a
// 2P-point FFT of its P samples padded with P zeros.
struct ConvolutionKernel
{
    FrequencyDelayLine* input = nullptr;
    bool preAccumulate = true;
    bool silent = true;
    bool settled = true;
    std::vector<SplitComplexBuffer> partitions;
    SplitComplexBuffer accumulator; // tail sum of partitions 1 .. M - 1
    // The next partition's tail without its newest term (partitions 2 ..
    // M - 1 against the older input), summed a share per piece while the
    // current partition fills, so that its boundary is left one product.
    SplitComplexBuffer nextTail;
    int32_t nextTailTerms = 0;      // of the M - 2 products, how many are in
    SplitComplexBuffer work;
    AlignedBuffer<float> time;      // unscaled inverse FFT of work (2P)
    AlignedBuffer<float> overlap;   // second half of time at the last partition boundary (P)

    void init (FrequencyDelayLine& inputSide, bool preAccumulate);
    void setImpulse (FloatSpan impulse) noexcept;
    void loadImpulse (FloatSpan impulse) noexcept;
    void accumulateTail() noexcept;
    // Sums the next tail's products up to 'terms' of its M - 2.
    void prepareNextTail (int terms) noexcept;
    // At a partition boundary, before the ring moves on: the tail for the
    // partition that follows.
    void finishNextTail() noexcept;
    void computeBlock() noexcept;
    void blendTowards (const ConvolutionKernel& other, float x) noexcept;
    void copyFrom (const ConvolutionKernel& other) noexcept;
    void clearSignal() noexcept;
    bool sameGeometryAs (const ConvolutionKernel& other) const noexcept;
};

// Zero-latency, uniformly partitioned overlap-add convolution in the
// frequency domain, with a linear cross-fade when the impulse is replaced.
// The partly filled current partition is transformed again for every piece
// of input, against a tail of older partitions summed once per partition
// boundary, so output samples leave as soon as their input arrives.
class FastConvFade
{
public:
    FastConvFade();
    virtual ~FastConvFade();

    // Prepare path: geometry for blocks of up to blockSize samples and an
    // impulse of impulse.size samples; loads it and resets. False for blockSize 0.
    bool prepare (int blockSize, FloatSpan impulse);

    // Clears the signal history, sets the fade length for the rate, and ends a
    // running fade on the incoming impulse. The impulse stays.
    void reset (double sampleRate);

    // Cross-fade time in ms (20 by default).
    void setFadeTime (float ms);

    // Audio thread: cross-fades to a new impulse of the prepared length.
    void setImpulseResponse (FloatSpan impulse) noexcept;

    // Audio thread: follows source's impulse history (same geometry) without
    // transforming the impulse again. A source of another geometry is ignored.
    void copyImpulseFrom (const FastConvFade& source) noexcept;

    // Audio thread: convolves in.size samples into out (may be the same memory).
    void processZeroLatency (FloatSpan in, FloatSpan out) noexcept;

    // The same with exactly P samples of latency (for zeroLatency false).
    void processWithBlockLatency (FloatSpan in, FloatSpan out) noexcept;

    int getImpulseLength() const noexcept { return inputSide.impulseLength; }
    int getNumPartitions() const noexcept { return inputSide.numPartitions; }
    int getFftSize() const noexcept { return inputSide.fftSize; }

    bool zeroLatency = true; // set before prepare
    FrequencyDelayLine inputSide;
    ConvolutionKernel active;
    ConvolutionKernel standby;
    AlignedBuffer<float> outputBuffer;
    bool fading = false;
    int32_t fadePosition = 0;
    double sampleRate = 48000.0;
    float fadeTimeMs = 20.0f;
    int32_t fadeLength = 1024;
    float fadeStep = 1.0f / 1024.0f;

private:
    void processPiece (int offset, int count, float* out) noexcept;
    void mixOutput (int offset, int count, float* out) noexcept;
    void advancePartition() noexcept;
    void swapKernels() noexcept;
};

} // namespace qrel
