/*
 * Runs uniformly partitioned FFT convolution and can crossfade from one impulse response to
 * another. FrequencyDelayLine is the input side shared by two kernels: it holds the partition
 * being filled and a ring of spectra of past partitions. Each ConvolutionKernel holds one
 * impulse's partition spectra, its own time block and its overlap. FastConvFade feeds input in
 * pieces. For each piece, processPiece transforms the filling partition, the active kernel
 * computes a block (the standby kernel too while fading), and mixOutput overlap-adds and
 * crossfades; at each partition end, advancePartition saves overlaps, finishes tails, moves the
 * ring and ends a completed fade by swapping kernels.
 */
#include "dsp/FastConvFade.h"
#include "dsp/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace qrel
{
namespace
{
// Does nothing for a null pointer or a non-positive count, so buffers that were never sized can be
// passed.
void zero (float* p, int n) noexcept
{
    if (p != nullptr && n > 0)
        std::memset (p, 0, std::size_t (n) * sizeof (float));
}

void zero (const SplitComplexBuffer& b) noexcept
{
    zero (b.re.data, b.re.size);
    zero (b.im.data, b.im.size);
}

// acc += h x, complex per bin. The four arrays never overlap; saying so lets
// the loop run eight bins per step.
QREL_VECTOR_CLONES void multiplyAccumulate (const SplitComplexBuffer& acc, const SplitComplexBuffer& h, const SplitComplexBuffer& x, int n) noexcept
{
    float* __restrict ar = acc.re.data;
    float* __restrict ai = acc.im.data;
    const float* __restrict hr = h.re.data;
    const float* __restrict hi = h.im.data;
    const float* __restrict xr = x.re.data;
    const float* __restrict xi = x.im.data;
    for (int k = 0; k < n; ++k)
    {
        ar[k] += hr[k] * xr[k] - hi[k] * xi[k];
        ai[k] += hr[k] * xi[k] + hi[k] * xr[k];
    }
}

// Copies the first n bins of both parts; n must not exceed either buffer.
void copy (const SplitComplexBuffer& dst, const SplitComplexBuffer& src, int n) noexcept
{
    std::memcpy (dst.re.data, src.re.data, std::size_t (n) * sizeof (float));
    std::memcpy (dst.im.data, src.im.data, std::size_t (n) * sizeof (float));
}

void blend (float* v, const float* other, int n, float x) noexcept
{
    // Moves v a fraction x of the way to other: x = 0 keeps v, x = 1 gives other, and v = 2, other
    // = 6, x = 0.25 gives 3.
    for (int i = 0; i < n; ++i)
        v[i] += (other[i] - v[i]) * x;
}
} // namespace

//==============================================================================
bool FrequencyDelayLine::prepare (unsigned blockSize, int length)
{
    // The ring keeps its storage: the engine may prepare again on the audio
    // thread (after a fade into bypass), where the same geometry must not allocate.
    partitionSize = fftSize = numPartitions = numBins = ringIndex = fillPosition = 0;
    impulseLength = length;

    if (blockSize == 0)
        return false;

    // The partition size is the next power of two at or above the block size, e.g. 480 gives 512.
    int p = 1;
    while (unsigned (p) < blockSize)
        p *= 2;
    partitionSize = p;

    // An empty impulse still succeeds, with zero partitions; processing then outputs silence.
    if (length <= 0)
        return true;

    // The FFT is twice the partition size, so the product of two zero-padded partitions fits
    // without wrapping; a real transform of that size has p + 1 bins.
    fftSize = 2 * p;
    // e.g. length 2000 with p = 512 gives ceil (3.906) = 4 partitions.
    numPartitions = int (std::ceil (float (length) / float (p)));
    numBins = p + 1;

    if (fft == nullptr || fft->size != fftSize)
        fft = std::make_unique<RealFFT> (fftSize);

    // One input spectrum per impulse partition, so each impulse partition can meet the input from
    // its own number of partitions back.
    ring.resize (std::size_t (numPartitions));
    for (auto& x : ring)
        x.setSize (numBins);
    input.setSize (fftSize);
    zero (input.data, input.size);
    for (auto& x : ring)
        zero (x);
    ringIndex = 0;
    fillPosition = 0;
    return true;
}

//==============================================================================
void ConvolutionKernel::init (FrequencyDelayLine& inputSide, bool accumulate)
{
    // Every buffer size here follows from the input side, so the input side must be prepared
    // before init.
    input = &inputSide;
    preAccumulate = accumulate;
    const int m = inputSide.numPartitions;
    const int bins = inputSide.numBins;
    const int p = inputSide.partitionSize;

    partitions.resize (std::size_t (m));
    for (auto& h : partitions)
        h.setSize (bins);
    // accumulator and nextTail are used only in the pre-accumulating mode, where the tail products
    // are summed ahead of time.
    if (preAccumulate)
    {
        accumulator.setSize (bins);
        nextTail.setSize (bins);
    }
    work.setSize (bins);
    // time holds a full 2p inverse transform; overlap holds the p samples of its second half,
    // which are carried into the next partition.
    time.setSize (2 * p);
    overlap.setSize (p);
    clearSignal();
    silent = true;
    settled = true;
}

void ConvolutionKernel::clearSignal() noexcept
{
    zero (accumulator);
    nextTailTerms = 0;
    zero (work);
    zero (time.data, time.size);
    zero (overlap.data, overlap.size);
}

bool ConvolutionKernel::sameGeometryAs (const ConvolutionKernel& other) const noexcept
{
    return input != nullptr && other.input != nullptr
        && partitions.size() == other.partitions.size()
        && input->numBins == other.input->numBins
        && input->partitionSize == other.input->partitionSize
        && preAccumulate == other.preAccumulate;
}

void ConvolutionKernel::setImpulse (FloatSpan impulse) noexcept
{
    const auto range = impulse.findMinAndMax();
    // If the peak magnitude is below 1e-5, the impulse counts as silence: the partitions are
    // zeroed and computeBlock outputs zeros without any products.
    if (std::max (std::abs (range.min), std::abs (range.max)) >= 1.0e-5f)
    {
        loadImpulse (impulse);
        return;
    }

    for (auto& h : partitions)
        zero (h);
    silent = true;
    if (preAccumulate)
        accumulateTail();
    // The overlap does not yet match the new impulse, so the kernel stays unsettled until a
    // partition boundary.
    settled = false;
}

void ConvolutionKernel::loadImpulse (FloatSpan impulse) noexcept
{
    const int p = input->partitionSize;
    for (std::size_t k = 0; k < partitions.size(); ++k)
    {
        // Partition k takes impulse samples [k p, k p + p) and zero-pads them to 2p, using time as
        // scratch; e.g. length 2000, p = 512, k = 3: start 1536, n = 464, then 560 zeros.
        const int start = int (k) * p;
        const int n = std::clamp (impulse.size - start, 0, p);
        if (n > 0)
            std::memcpy (time.data, impulse.data + start, std::size_t (n) * sizeof (float));
        zero (time.data + n, 2 * p - n);
        input->fft->forward (time.span(), partitions[k].span());
    }
    silent = false;
    if (preAccumulate)
        accumulateTail();
    settled = false;
}

void ConvolutionKernel::accumulateTail() noexcept
{
    // In the order the spread-out sum takes (partitions 2 .. M - 1, then 1),
    // so that a kernel copied mid-partition rounds as its source does.
    zero (accumulator);
    const int m = int (partitions.size());
    const int bins = input->numBins;
    // Partition k meets the ring slot k partitions old, for k from 1 up; computeBlock adds only
    // partition 0.
    for (int k = 2; k < m; ++k)
        multiplyAccumulate (accumulator, partitions[std::size_t (k)],
                            input->ring[std::size_t ((input->ringIndex + k) % m)], bins);
    if (m >= 2)
        multiplyAccumulate (accumulator, partitions[1], input->ring[std::size_t ((input->ringIndex + 1) % m)], bins);
    // The partitions or the input changed: the next tail starts over.
    nextTailTerms = 0;
}

void ConvolutionKernel::prepareNextTail (int terms) noexcept
{
    // Once the ring moves on, partition k meets what is now k - 1 partitions old.
    const int m = int (partitions.size());
    const int bins = input->numBins;
    // At most M - 2 terms, for partitions 2 .. M - 1. Partition 1 meets the filling partition,
    // whose spectrum is final only at its end, so finishNextTail adds it. A call whose term count
    // does not exceed nextTailTerms does nothing.
    terms = std::min (terms, m - 2);
    // The first term of a round clears the sum left from the round before.
    if (nextTailTerms == 0 && terms > 0)
        zero (nextTail);
    for (; nextTailTerms < terms; ++nextTailTerms)
    {
        const int k = nextTailTerms + 2;
        multiplyAccumulate (nextTail, partitions[std::size_t (k)],
                            input->ring[std::size_t ((input->ringIndex + k - 1) % m)], bins);
    }
}

void ConvolutionKernel::finishNextTail() noexcept
{
    const int m = int (partitions.size());
    const int bins = input->numBins;
    // Completes the terms the pieces have not reached yet. The finished sum then becomes the
    // accumulator for the next partition.
    prepareNextTail (m - 2);
    // With fewer than three partitions there are no terms from 2 on, so the accumulator starts
    // from zero.
    if (m >= 3)
        std::swap (accumulator, nextTail); // both of the bin count: no copy
    else
        zero (accumulator);
    if (m >= 2)
        multiplyAccumulate (accumulator, partitions[1], input->ring[std::size_t (input->ringIndex)], bins);
    nextTailTerms = 0;
}

void ConvolutionKernel::computeBlock() noexcept
{
    if (silent)
    {
        zero (time.data, time.size);
        return;
    }

    const int m = int (partitions.size());
    const int bins = input->numBins;
    // Pre-accumulating mode adds only partition 0, against the filling partition, to the ready
    // tail. Otherwise all M products are summed here; slot ringIndex + k is k partitions old
    // because the ring index moves backwards.
    if (preAccumulate)
    {
        copy (work, accumulator, bins);
        multiplyAccumulate (work, partitions[0], input->ring[std::size_t (input->ringIndex % m)], bins);
    }
    else
    {
        zero (work);
        for (int k = 0; k < m; ++k)
            multiplyAccumulate (work, partitions[std::size_t (k)], input->ring[std::size_t ((input->ringIndex + k) % m)], bins);
    }
    // time receives the unscaled 2p-sample result: its first p samples go out with the overlap
    // added, and its last p become the next overlap.
    input->fft->inverse (work.span(), time.span());
}

void ConvolutionKernel::blendTowards (const ConvolutionKernel& other, float x) noexcept
{
    // Every part is blended linearly, so the blended kernel outputs the same mix of the two
    // outputs. nextTail is not blended, so its partial sum is dropped.
    const int bins = input->numBins;
    for (std::size_t k = 0; k < partitions.size(); ++k)
    {
        blend (partitions[k].re.data, other.partitions[k].re.data, bins, x);
        blend (partitions[k].im.data, other.partitions[k].im.data, bins, x);
    }
    if (preAccumulate)
    {
        blend (accumulator.re.data, other.accumulator.re.data, bins, x);
        blend (accumulator.im.data, other.accumulator.im.data, bins, x);
    }
    blend (overlap.data, other.overlap.data, overlap.size, x);
    silent = silent && other.silent;
    nextTailTerms = 0;
}

void ConvolutionKernel::copyFrom (const ConvolutionKernel& other) noexcept
{
    // Only the spectra are copied. The accumulator is rebuilt against this convolver's own ring,
    // and time and overlap keep their own signal until the next boundary settles them.
    const int bins = input->numBins;
    for (std::size_t k = 0; k < partitions.size(); ++k)
        copy (partitions[k], other.partitions[k], bins);
    silent = other.silent;
    if (preAccumulate)
        accumulateTail();
    settled = false;
}

//==============================================================================
FastConvFade::FastConvFade() = default;
FastConvFade::~FastConvFade() = default;

bool FastConvFade::prepare (int blockSize, FloatSpan impulse)
{
    // Both kernels are detached first, so after a failed prepare they have no input and
    // sameGeometryAs returns false.
    for (auto* k : { &active, &standby })
    {
        k->input = nullptr;
        k->silent = true;
        k->settled = true;
    }
    fading = false;
    fadePosition = 0;

    // Unprepared after a failure: silence out, new impulses ignored.
    if (! inputSide.prepare (unsigned (std::max (blockSize, 0)), impulse.size))
        return false;

    // zeroLatency picks the mode: pre-accumulated tails with work on every piece, or all products
    // once per partition with one partition of latency through outputBuffer.
    active.init (inputSide, zeroLatency);
    standby.init (inputSide, zeroLatency);
    if (! zeroLatency)
    {
        outputBuffer.setSize (inputSide.partitionSize);
        zero (outputBuffer.data, outputBuffer.size);
    }

    if (inputSide.numPartitions > 0)
        active.setImpulse (impulse);
    // reset uses the stored sample rate to recompute the fade length, and clears all signal.
    reset (sampleRate);
    return true;
}

void FastConvFade::reset (double newSampleRate)
{
    sampleRate = newSampleRate;
    inputSide.ringIndex = 0;
    inputSide.fillPosition = 0;
    zero (inputSide.input.data, inputSide.input.size);
    for (auto& x : inputSide.ring)
        zero (x);

    for (auto* k : { &active, &standby })
    {
        k->clearSignal();
        k->settled = true;
    }
    zero (outputBuffer.data, outputBuffer.size);

    // e.g. 50 ms at 48000 Hz gives 2400 samples and a step of 1/2400; a zero length leaves the
    // step at 0.
    fadeLength = int (fadeTimeMs * 0.001f * float (sampleRate));
    fadeStep = fadeLength > 0 ? 1.0f / float (fadeLength) : 0.0f;

    // A fade in progress ends at once on the standby impulse.
    if (fading)
    {
        fading = false;
        fadePosition = 0;
        swapKernels();
    }
}

void FastConvFade::setFadeTime (float ms)
{
    if (ms == fadeTimeMs)
        return;
    // Only fadeLength and fadeStep change; a fade in progress keeps its fadePosition.
    fadeTimeMs = ms;
    fadeLength = int (float (sampleRate) * ms * 0.001f);
    fadeStep = fadeLength >= 1 ? 1.0f / float (fadeLength) : 0.0f;
}

void FastConvFade::setImpulseResponse (FloatSpan impulse) noexcept
{
    // Ignored until prepare has built partitions.
    if (inputSide.numPartitions == 0)
        return;

    if (fading && standby.settled)
    {
        // A fade is audible: what is heard now becomes the active kernel, and
        // the fade to the new impulse starts from it at once.
        const float x = fadeLength <= 0 ? 1.0f : std::clamp (float (fadePosition) * fadeStep, 0.0f, 1.0f);
        active.blendTowards (standby, x);
        standby.setImpulse (impulse);
        std::memcpy (standby.overlap.data, active.overlap.data, std::size_t (active.overlap.size) * sizeof (float));
        standby.settled = true;
    }
    else
    {
        // With no fade audible, the impulse replaces standby and the fade waits, unsettled, for
        // the next partition boundary; a second call before then just replaces standby again.
        standby.setImpulse (impulse);
    }
    fading = true;
    fadePosition = 0;
}

void FastConvFade::copyImpulseFrom (const FastConvFade& source) noexcept
{
    // Spectra of another partition size or count cannot be reused; copying
    // them would also run past this convolver's buffers.
    if (inputSide.numPartitions == 0 || ! active.sameGeometryAs (source.active)
        || ! standby.sameGeometryAs (source.standby))
        return;

    // The fade state is copied as well; standby is copied only while a fade is running.
    active.copyFrom (source.active);
    fading = source.fading;
    fadePosition = source.fadePosition;
    if (fading)
        standby.copyFrom (source.standby);
}

void FastConvFade::processZeroLatency (FloatSpan in, FloatSpan out) noexcept
{
    const int total = std::min (in.size, out.size);
    if (inputSide.numPartitions == 0)
    {
        // With no partitions, all of out is silenced.
        zero (out.data, out.size);
        return;
    }

    const int p = inputSide.partitionSize;
    int pos = 0;
    while (pos < total)
    {
        // A piece runs at most to the end of the current partition; e.g. 300 samples with p = 256
        // and fillPosition 100 split into 156, then 144.
        const int n = std::min (p - inputSide.fillPosition, total - pos);
        const int offset = inputSide.fillPosition;
        // The input piece is taken before the same places of out are written.
        std::memmove (inputSide.input.data + offset, in.data + pos, std::size_t (n) * sizeof (float));
        inputSide.fillPosition += n;
        // Each piece transforms the partly filled partition, zero beyond fillPosition, and outputs
        // samples offset .. offset + n of the result, so there is no latency.
        processPiece (offset, n, out.data + pos);
        if (inputSide.fillPosition >= p)
            advancePartition();
        pos += n;
    }
}

void FastConvFade::processWithBlockLatency (FloatSpan in, FloatSpan out) noexcept
{
    const int total = std::min (in.size, out.size);
    // Also silent when outputBuffer was not sized for this partition size, as after a zero-latency
    // prepare.
    if (inputSide.numPartitions == 0 || outputBuffer.size != inputSide.partitionSize)
    {
        zero (out.data, out.size);
        return;
    }

    const int p = inputSide.partitionSize;
    int pos = 0;
    while (pos < total)
    {
        const int n = std::min (p - inputSide.fillPosition, total - pos);
        const int offset = inputSide.fillPosition;
        std::memmove (inputSide.input.data + offset, in.data + pos, std::size_t (n) * sizeof (float));
        // Output comes from the block computed at the end of the previous partition, so it lags
        // the input by p samples; the input is taken first, so in and out may be the same memory.
        std::memcpy (out.data + pos, outputBuffer.data + offset, std::size_t (n) * sizeof (float));
        inputSide.fillPosition += n;
        if (inputSide.fillPosition >= p)
        {
            // Once the partition is full, it is convolved into outputBuffer, which supplies the
            // next p output samples.
            processPiece (0, p, outputBuffer.data);
            advancePartition();
        }
        pos += n;
    }
}

void FastConvFade::processPiece (int offset, int count, float* out) noexcept
{
    // The filling partition's spectrum is written into its ring slot; each piece overwrites it
    // until the partition is complete.
    inputSide.fft->forward (inputSide.input.span(), inputSide.ring[std::size_t (inputSide.ringIndex)].span());
    active.computeBlock();
    if (fading)
        standby.computeBlock();
    mixOutput (offset, count, out);

    // The next tail's products, in step with the filling partition.
    if (active.preAccumulate)
    {
        const int p = inputSide.partitionSize;
        // share = ceil ((M - 2) × filled / p) spreads the next-tail products across the partition;
        // e.g. M = 6, p = 512, 256 filled: (4 × 256 + 511) / 512 = 2 terms, and 4 at the end.
        const int share = int ((std::int64_t (inputSide.numPartitions - 2) * (offset + count) + p - 1) / p);
        active.prepareNextTail (share);
        if (fading)
            standby.prepareNextTail (share);
    }
}

void FastConvFade::mixOutput (int offset, int count, float* out) noexcept
{
    const float scale = inputSide.fft->reciprocal;
    const float* at = active.time.data + offset;
    const float* ao = active.overlap.data + offset;

    // Until standby is settled its overlap is not valid, so only the active kernel is heard and
    // fadePosition does not advance.
    if (! fading || ! standby.settled)
    {
        for (int i = 0; i < count; ++i)
            out[i] = (at[i] + ao[i]) * scale;
        return;
    }

    const float* st = standby.time.data + offset;
    const float* so = standby.overlap.data + offset;
    // Only the samples left in the ramp are mixed; e.g. fadeLength 2400, fadePosition 2300, count
    // 256: 100 mixed samples, then 156 of standby alone.
    const int m = std::min (count, std::max (fadeLength - fadePosition, 0));
    const float base = float (fadePosition) * fadeStep;
    for (int i = 0; i < m; ++i)
    {
        const float oldValue = at[i] + ao[i];
        const float newValue = st[i] + so[i];
        out[i] = (oldValue + (newValue - oldValue) * (base + float (i) * fadeStep)) * scale;
    }
    for (int i = m; i < count; ++i)
        out[i] = (st[i] + so[i]) * scale;
    // fadePosition may pass fadeLength; the swap waits for the partition end.
    fadePosition += count;
}

void FastConvFade::advancePartition() noexcept
{
    const int p = inputSide.partitionSize;

    // The tails are finished against the ring as it stands, then it moves on.
    const auto settle = [p] (ConvolutionKernel& k)
    {
        // The second half of the last full block becomes the overlap that is added to the next
        // partition's output.
        std::memcpy (k.overlap.data, k.time.data + p, std::size_t (p) * sizeof (float));
        if (k.preAccumulate)
            k.finishNextTail();
        k.settled = true;
    };
    settle (active);
    if (fading)
        settle (standby);

    // Clearing the first half starts the next partition from zeros; the second half stays zero as
    // padding.
    zero (inputSide.input.data, p);
    // The index moves backwards and wraps from 0 to M - 1, so the oldest slot becomes the filling
    // slot and every other spectrum becomes one partition older.
    inputSide.ringIndex = (inputSide.ringIndex <= 0 ? inputSide.numPartitions : inputSide.ringIndex) - 1;
    inputSide.fillPosition = 0;

    if (fading)
    {
        // The fade ends only at a partition boundary after the whole ramp has played; standby then
        // becomes active.
        if (fadePosition >= fadeLength)
        {
            fading = false;
            fadePosition = 0;
            swapKernels();
        }
    }
}

void FastConvFade::swapKernels() noexcept
{
    std::swap (active, standby);
}

} // namespace qrel
