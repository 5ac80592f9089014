/*
 * Wraps FFTW's single-precision real transforms. The constructor allocates three aligned scratch
 * arrays and makes a forward and an inverse plan on them under one process-wide mutex, and the
 * destructor destroys the plans under the same lock. The interleaved calls execute those plans
 * directly on the caller's arrays when those arrays share the plans' alignment, and otherwise
 * route the data through the scratch arrays. forward and inverse convert between split re/im
 * arrays and the interleaved layout in ccs, then call the interleaved versions, so all four share
 * the same scratch.
 */
#include "dsp/RealFFT.h"

#include "dsp/AlignedBuffer.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>

namespace
{
// FFTW's planner (making and destroying plans) is not thread-safe; executing
// a plan on new arrays is.
std::mutex& plannerMutex()
{
    // A function-local static is built once, on first use, even when several threads reach it
    // together.
    static std::mutex m;
    return m;
}

bool matchesPlanAlignment (const float* p) noexcept
{
    // The plans are made on 64-byte aligned arrays; FFTW needs new arrays to
    // share their SIMD alignment.
    return fftwf_alignment_of (const_cast<float*> (p)) == 0;
}
} // namespace

struct RealFFTSetup
{
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
    AlignedBuffer<float> ccs;       // 2 x numBins: the interleaved spectrum of the split transforms
    AlignedBuffer<float> inverseIn; // 2 x numBins: the complex-to-real transform overwrites its input
    AlignedBuffer<float> time;      // N: aligned staging for callers' unaligned arrays
};

RealFFT::RealFFT (int n)
    : setup (std::make_unique<RealFFTSetup>()),
      size (n),
      reciprocal (1.0f / float (n)),
      numBins (n / 2 + 1)
{
    setup->ccs.setSize (2 * numBins);
    setup->inverseIn.setSize (2 * numBins);
    setup->time.setSize (n);
    setup->ccs.clear();
    setup->inverseIn.clear();
    setup->time.clear();

    // If any allocation failed, both plans stay null and every transform returns without writing
    // its output.
    if (setup->ccs.data == nullptr || setup->inverseIn.data == nullptr || setup->time.data == nullptr)
        return;

    // Plan creation and destruction both hold this lock, so objects built on different threads do
    // not race inside the planner.
    std::lock_guard<std::mutex> lock (plannerMutex());
    // FFTW_ESTIMATE plans without running transforms, so preparing stays quick
    // and the arrays are not touched.
    setup->forwardPlan = fftwf_plan_dft_r2c_1d (n, setup->time.data,
                                                reinterpret_cast<fftwf_complex*> (setup->ccs.data),
                                                FFTW_ESTIMATE);
    setup->inversePlan = fftwf_plan_dft_c2r_1d (n, reinterpret_cast<fftwf_complex*> (setup->inverseIn.data),
                                                setup->time.data, FFTW_ESTIMATE);
}

RealFFT::~RealFFT()
{
    if (setup == nullptr)
        return;
    std::lock_guard<std::mutex> lock (plannerMutex());
    if (setup->forwardPlan != nullptr)
        fftwf_destroy_plan (setup->forwardPlan);
    if (setup->inversePlan != nullptr)
        fftwf_destroy_plan (setup->inversePlan);
}

void RealFFT::forwardInterleaved (const float* in, float* interleavedOut) noexcept
{
    auto& s = *setup;
    if (s.forwardPlan == nullptr)
        return;

    float* src = const_cast<float*> (in); // not written: real-to-complex keeps its input
    // The plan was made out of place, so an input that is also the output is staged in time as
    // well; executing it in place would break the plan.
    if (! matchesPlanAlignment (in) || in == interleavedOut)
    {
        std::memcpy (s.time.data, in, std::size_t (size) * sizeof (float));
        src = s.time.data;
    }

    // An aligned output receives the bins directly; otherwise they land in ccs and are copied out.
    if (matchesPlanAlignment (interleavedOut))
    {
        fftwf_execute_dft_r2c (s.forwardPlan, src, reinterpret_cast<fftwf_complex*> (interleavedOut));
    }
    else
    {
        fftwf_execute_dft_r2c (s.forwardPlan, src, reinterpret_cast<fftwf_complex*> (s.ccs.data));
        std::memcpy (interleavedOut, s.ccs.data, std::size_t (2 * numBins) * sizeof (float));
    }
}

void RealFFT::inverseInterleaved (const float* interleavedIn, float* out) noexcept
{
    auto& s = *setup;
    if (s.inversePlan == nullptr)
        return;

    // The complex-to-real execute destroys its input, so the caller's spectrum is copied into
    // inverseIn first and stays intact.
    std::memcpy (s.inverseIn.data, interleavedIn, std::size_t (2 * numBins) * sizeof (float));
    auto* spectrum = reinterpret_cast<fftwf_complex*> (s.inverseIn.data);

    if (matchesPlanAlignment (out))
    {
        fftwf_execute_dft_c2r (s.inversePlan, spectrum, out);
    }
    else
    {
        fftwf_execute_dft_c2r (s.inversePlan, spectrum, s.time.data);
        std::memcpy (out, s.time.data, std::size_t (size) * sizeof (float));
    }
}

void RealFFT::forward (const FloatSpan& in, SplitComplexSpan out) noexcept
{
    auto& s = *setup;
    if (s.forwardPlan == nullptr)
        return;

    forwardInterleaved (in.data, s.ccs.data);

    const float* c = s.ccs.data;
    const int n = out.size;
    int k = 0;
    // Unrolled by four, with the tail loop taking the rest: for 9 bins, k = 0 and 4 run here and k
    // = 8 runs below.
    for (; k + 4 <= n; k += 4)
    {
        out.re[k] = c[2 * k];         out.im[k] = c[2 * k + 1];
        out.re[k + 1] = c[2 * k + 2]; out.im[k + 1] = c[2 * k + 3];
        out.re[k + 2] = c[2 * k + 4]; out.im[k + 2] = c[2 * k + 5];
        out.re[k + 3] = c[2 * k + 6]; out.im[k + 3] = c[2 * k + 7];
    }
    for (; k < n; ++k)
    {
        out.re[k] = c[2 * k];
        out.im[k] = c[2 * k + 1];
    }
}

void RealFFT::inverse (SplitComplexSpan in, FloatSpan out) noexcept
{
    auto& s = *setup;
    if (s.inversePlan == nullptr)
        return;

    // Bins beyond in.size keep what the scratch held before.
    float* c = s.ccs.data;
    // Clamped to numBins so that a longer span cannot write past the end of ccs.
    const int n = in.size < numBins ? in.size : numBins;
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        c[2 * k] = in.re[k];         c[2 * k + 1] = in.im[k];
        c[2 * k + 2] = in.re[k + 1]; c[2 * k + 3] = in.im[k + 1];
        c[2 * k + 4] = in.re[k + 2]; c[2 * k + 5] = in.im[k + 2];
        c[2 * k + 6] = in.re[k + 3]; c[2 * k + 7] = in.im[k + 3];
    }
    for (; k < n; ++k)
    {
        c[2 * k] = in.re[k];
        c[2 * k + 1] = in.im[k];
    }

    // inverseInterleaved copies ccs into inverseIn before running, so ccs itself is not
    // overwritten.
    inverseInterleaved (c, out.data);
}
