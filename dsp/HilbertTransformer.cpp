/*
 * Builds the analytic signal of a real input with two all-pass chains whose outputs stay close to
 * 90 degrees apart over a chosen band, writing re, im and magnitude per sample. Three variants of
 * 12, 14 and 16 sections are kept; setBand picks one from the band's width in octaves and designs
 * its coefficients from a half-band all-pass prototype, moved by an all-pass frequency
 * transformation so the band's centre can lie anywhere. The processing paths load a variant's
 * states into vector lanes (one or two channels), run the stages in double precision and store the
 * states back. processRealBranch runs only the re coefficients through separate states.
 */
#include "dsp/HilbertTransformer.h"

#include "dsp/VectorClones.h"
#include "dsp/VectorLanes.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{

constexpr double pi = 3.141592653589793238462643383279502884;

// q^n by repeated squaring over the bits of n.
double integerPower (double q, int n) noexcept
{
    // Example n = 6 (binary 110): bit 0 is clear, square becomes q^2; bit 1 sets result to q^2,
    // square to q^4; bit 2 gives result q^6.
    double result = 1.0;
    double square = q;
    while (n > 0)
    {
        if (n & 1)
            result *= square;
        square *= square;
        n >>= 1;
    }
    return result;
}

// Zeroes the states of every chain of one variant; coefficients are kept.
template <int N>
void clearStates (HilbertVariant<N>& v) noexcept
{
    for (auto& s : v.realChain)
        s.state = 0.0;
    for (auto& s : v.pairedChain)
        s.stateRe = s.stateIm = 0.0;
    v.lastIm.state = 0.0;
}

// The analytic chains of one channel, lanes { re, im }, or of two, lanes { a re, a im,
// b re, b im }. The im chain's extra stage runs on every lane: coefficient 1 with a
// zero state passes the re lanes through exactly (y = x, the state stays 0).
template <int N, typename Lanes>
struct AnalyticLanes
{
    static constexpr int numStages = N + 1;
    // Two doubles per channel: Double2 gives 1 channel, Double4 gives 2.
    static constexpr int numChannels = int (sizeof (Lanes) / (2 * sizeof (double)));
    Lanes coefficient[size_t (numStages)];
    Lanes state[size_t (numStages)];
};

template <int N, typename Lanes>
inline void loadChannel (AnalyticLanes<N, Lanes>& lanes, const HilbertVariant<N>& v, int channel) noexcept
{
    // Channel 0 uses lanes 0 and 1, channel 1 lanes 2 and 3.
    const int re = 2 * channel, im = re + 1;
    for (int k = 0; k < N; ++k)
    {
        lanes.coefficient[k][re] = v.pairedChain[k].coefficientRe;
        lanes.coefficient[k][im] = v.pairedChain[k].coefficientIm;
        lanes.state[k][re] = v.pairedChain[k].stateRe;
        lanes.state[k][im] = v.pairedChain[k].stateIm;
    }
    // Stage N only exists on the im side, so the re lane gets the pass-through coefficient 1 and
    // state 0.
    lanes.coefficient[N][re] = 1.0;
    lanes.coefficient[N][im] = v.lastIm.coefficient;
    lanes.state[N][re] = 0.0;
    lanes.state[N][im] = v.lastIm.state;
}

template <int N, typename Lanes>
inline void storeChannel (const AnalyticLanes<N, Lanes>& lanes, HilbertVariant<N>& v, int channel) noexcept
{
    // Coefficients are not written back, and the re lane of stage N is not stored since it stays
    // zero.
    const int re = 2 * channel, im = re + 1;
    for (int k = 0; k < N; ++k)
    {
        v.pairedChain[k].stateRe = lanes.state[k][re];
        v.pairedChain[k].stateIm = lanes.state[k][im];
    }
    v.lastIm.state = lanes.state[N][im];
}

// Runs n samples (channel a from inA, b from inB) through every stage into out, and
// calls alongside (i) after sample i. The states are named locals rather than an array
// so that they stay in registers.
template <int N, typename Lanes, typename Alongside>
[[gnu::always_inline]] inline void runStages (AnalyticLanes<N, Lanes>& lanes, const float* inA, const float* inB,
                                              int n, Lanes* out, Alongside&& alongside) noexcept
{
    // The stage list is unrolled by hand, so N must be one of the three designed variant sizes.
    static_assert (N == 12 || N == 14 || N == 16, "stage list below");
    const Lanes* c = lanes.coefficient;
    Lanes* state = lanes.state;
    // s13 to s16 start at zero so the shorter variants compile; their stages are never run.
    Lanes s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3], s4 = state[4], s5 = state[5], s6 = state[6],
          s7 = state[7], s8 = state[8], s9 = state[9], s10 = state[10], s11 = state[11], s12 = state[12],
          s13 {}, s14 {}, s15 {}, s16 {};
    if constexpr (N >= 14)
    {
        s13 = state[13];
        s14 = state[14];
    }
    if constexpr (N >= 16)
    {
        s15 = state[15];
        s16 = state[16];
    }

    // The same first-order all-pass as the real chain: y = c*x + s, then s = x - c*y, on all lanes
    // at once.
    auto stage = [] (const Lanes& ck, Lanes& sk, Lanes& x) {
        const Lanes y = ck * x + sk;
        sk = x - ck * y;
        x = y;
    };

    for (int i = 0; i < n; ++i)
    {
        Lanes x;
        // Each channel's sample feeds both its re and im lanes; the chains' different coefficients
        // then produce the quadrature pair.
        if constexpr (AnalyticLanes<N, Lanes>::numChannels == 2)
            x = Lanes { inA[i], inA[i], inB[i], inB[i] };
        else
            x = Lanes { inA[i], inA[i] };
        stage (c[0], s0, x);
        stage (c[1], s1, x);
        stage (c[2], s2, x);
        stage (c[3], s3, x);
        stage (c[4], s4, x);
        stage (c[5], s5, x);
        stage (c[6], s6, x);
        stage (c[7], s7, x);
        stage (c[8], s8, x);
        stage (c[9], s9, x);
        stage (c[10], s10, x);
        stage (c[11], s11, x);
        stage (c[12], s12, x);
        if constexpr (N >= 14)
        {
            stage (c[13], s13, x);
            stage (c[14], s14, x);
        }
        if constexpr (N >= 16)
        {
            stage (c[15], s15, x);
            stage (c[16], s16, x);
        }
        out[i] = x;
        // The callback writes one earlier sample per chain sample, interleaving the float
        // conversion and square roots with this arithmetic.
        alongside (i);
    }

    state[0] = s0, state[1] = s1, state[2] = s2, state[3] = s3, state[4] = s4, state[5] = s5, state[6] = s6;
    state[7] = s7, state[8] = s8, state[9] = s9, state[10] = s10, state[11] = s11, state[12] = s12;
    if constexpr (N >= 14)
        state[13] = s13, state[14] = s14;
    if constexpr (N >= 16)
        state[15] = s15, state[16] = s16;
}

inline Double2 sqrtLanes (Double2 q) noexcept
{
#if defined(__SSE2__)
    // One instruction takes both square roots when SSE2 is available; otherwise two scalar calls
    // give the same per-lane result.
    return (Double2) _mm_sqrt_pd ((__m128d) q);
#else
    return Double2 { std::sqrt (q[0]), std::sqrt (q[1]) };
#endif
}

struct AnalyticOut
{
    float* magnitude;
    float* re;
    float* im;
};

// Writes sample i of a chunk of chain outputs y that starts at block position start.
template <typename Lanes>
[[gnu::always_inline]] inline void writeSample (const Lanes* y, int start, int i, AnalyticOut a, AnalyticOut b) noexcept
{
    // j is the block position; i indexes the chunk buffer y. Magnitude is sqrt(re^2 + im^2) in
    // double before rounding to float.
    const int j = start + i;
    const Lanes x = y[i];
    const Lanes q = x * x;
    a.re[j] = (float) x[0];
    a.im[j] = (float) x[1];
    if constexpr (sizeof (Lanes) == sizeof (Double4))
    {
        // Adding { q0, q2 } and { q1, q3 } gives each channel's re^2 + im^2 in its own lane, so
        // one sqrtLanes covers both.
        const Double2 magnitudes = sqrtLanes (Double2 { q[0], q[2] } + Double2 { q[1], q[3] });
        a.magnitude[j] = (float) magnitudes[0];
        b.re[j] = (float) x[2];
        b.im[j] = (float) x[3];
        b.magnitude[j] = (float) magnitudes[1];
    }
    else
    {
        a.magnitude[j] = (float) std::sqrt (q[0] + q[1]);
    }
}

// The chains run a chunk at a time, and each chunk's float outputs and magnitudes are
// written while the chains run the next one: the square roots then overlap the chains'
// arithmetic instead of holding up each sample.
template <int N, typename Lanes>
[[gnu::always_inline]] inline void runAnalytic (AnalyticLanes<N, Lanes>& lanes, const float* inA, const float* inB,
                                                int n, AnalyticOut a, AnalyticOut b) noexcept
{
    // Example n = 150: the first pass fills y[0] with 64 samples and writes nothing; the second
    // fills y[1] while writing y[0]'s 64 samples; the third fills 22 samples into y[0] while
    // writing 22 of y[1] and then the remaining 42; the last loop writes those 22. The buffer
    // being filled is never the pending one.
    constexpr int chunk = 64;
    Lanes y[2][chunk];
    const Lanes* pending = y[1];
    int pendingStart = 0, pendingCount = 0;
    for (int start = 0, w = 0; start < n; start += chunk, w ^= 1)
    {
        const int m = std::min (chunk, n - start);
        runStages (lanes, inA + start, inB + start, m, y[w], [&] (int i) {
            if (i < pendingCount)
                writeSample (pending, pendingStart, i, a, b);
        });
        // Only the last chunk can be shorter than the one before it, leaving pending samples the
        // callback did not reach.
        for (int i = m; i < pendingCount; ++i)
            writeSample (pending, pendingStart, i, a, b);
        pending = y[w];
        pendingStart = start;
        pendingCount = m;
    }
    for (int i = 0; i < pendingCount; ++i)
        writeSample (pending, pendingStart, i, a, b);
}

template <int N>
[[gnu::always_inline]] inline void runAnalyticMono (HilbertVariant<N>& v, const float* in, int n, AnalyticOut out) noexcept
{
    // in and out are passed for both channels; with Double2 lanes only channel a's input is read
    // and only a's outputs are written.
    AnalyticLanes<N, Double2> lanes;
    loadChannel (lanes, v, 0);
    runAnalytic (lanes, in, in, n, out, out);
    storeChannel (lanes, v, 0);
}

template <int N>
[[gnu::always_inline]] inline void runAnalyticPair (HilbertVariant<N>& va, HilbertVariant<N>& vb, const float* inA,
                                                    const float* inB, int n, AnalyticOut a, AnalyticOut b) noexcept
{
    AnalyticLanes<N, Double4> lanes;
    loadChannel (lanes, va, 0);
    loadChannel (lanes, vb, 1);
    runAnalytic (lanes, inA, inB, n, a, b);
    storeChannel (lanes, va, 0);
    storeChannel (lanes, vb, 1);
}

QREL_VECTOR_CLONES
void analyticMono (HilbertTransformer& h, const float* in, int n, AnalyticOut out) noexcept
{
    // Any value other than 0 or 1 selects the 16-section variant.
    switch (h.activeVariant)
    {
        case 0:  runAnalyticMono (h.variant12, in, n, out); break;
        case 1:  runAnalyticMono (h.variant14, in, n, out); break;
        default: runAnalyticMono (h.variant16, in, n, out); break;
    }
}

QREL_VECTOR_CLONES
void analyticPair (HilbertTransformer& ha, HilbertTransformer& hb, const float* inA, const float* inB, int n,
                   AnalyticOut a, AnalyticOut b) noexcept
{
    // Only ha's variant is consulted; processAnalyticPair reaches this only when both are equal.
    switch (ha.activeVariant)
    {
        case 0:  runAnalyticPair (ha.variant12, hb.variant12, inA, inB, n, a, b); break;
        case 1:  runAnalyticPair (ha.variant14, hb.variant14, inA, inB, n, a, b); break;
        default: runAnalyticPair (ha.variant16, hb.variant16, inA, inB, n, a, b); break;
    }
}

template <int N>
void runReal (HilbertVariant<N>& v, const float* in, int n, float* out) noexcept
{
    // Uses the same re coefficients in the same order as the analytic re lanes, but realChain's
    // own states, so it leaves the analytic chains' history untouched.
    double c[size_t (N)], s[size_t (N)];
    for (int k = 0; k < N; ++k)
    {
        c[k] = v.realChain[k].coefficient;
        s[k] = v.realChain[k].state;
    }
    for (int i = 0; i < n; ++i)
    {
        double x = in[i];
        for (int k = 0; k < N; ++k)
        {
            const double y = c[k] * x + s[k];
            s[k] = x - c[k] * y;
            x = y;
        }
        out[i] = (float) x;
    }
    for (int k = 0; k < N; ++k)
        v.realChain[k].state = s[k];
}

// Descending magnitude; of two equal magnitudes the negative value first.
bool comesFirst (double a, double b) noexcept
{
    // Example: 0.7 comes before -0.3, and of -0.5 and 0.5, -0.5 comes first.
    const double ma = std::abs (a), mb = std::abs (b);
    if (ma != mb)
        return ma > mb;
    return a < b;
}
} // namespace

double halfbandAllpassCoefficient (int index, double k, double q, int order)
{
    // Section indices count from 1 in the series terms.
    const int c = index + 1;
    const double piOverOrder = pi * (1.0 / (double) order);
    constexpr int maxTerms = 1000; // the series converge within a handful of terms

    double numSum = 0.0;
    for (int i = 0; i < maxTerms; ++i)
    {
        const double sign = (i & 1) ? -1.0 : 1.0;
        // Numerator series: sum over i of (-1)^i q^(i(i+1)) sin((2i+1) c pi / order), scaled by
        // q^(1/4) below.
        const double term = sign * integerPower (q, i * (i + 1)) * std::sin ((2 * i + 1) * c * piOverOrder);
        numSum += term;
        // Terms shrink fast with q below 1, so a term at or below 1e-100 ends the sum.
        if (std::abs (term) <= 1e-100)
            break;
    }
    const double num = std::pow (q, 0.25) * numSum;

    double denSum = 0.0;
    for (int i = 1; i < maxTerms; ++i)
    {
        const double sign = (i & 1) ? -1.0 : 1.0;
        // Denominator series: 0.5 plus the sum over i from 1 of (-1)^i q^(i*i) cos(2 i c pi /
        // order).
        const double term = sign * integerPower (q, i * i) * std::cos (2 * i * c * piOverOrder);
        denSum += term;
        if (std::abs (term) <= 1e-100)
            break;
    }
    const double den = 0.5 + denSum;

    // The ratio squared is mapped through k to x, and (1 - x) / (1 + x) is the section's
    // coefficient.
    const double w = (num / den) * (num / den);
    const double x = std::sqrt ((1.0 - w / k) * (1.0 - w * k)) / (1.0 + w);
    return (1.0 - x) / (1.0 + x);
}

void designHalfbandAllpass (double* coefs, int count, double transition)
{
    // Example transition 0.2: t = tan(0.15 pi), about 0.5095, so k is about 0.2596; q is then a
    // truncated series in e.
    const double t = std::tan (pi / 4.0 - transition * pi / 2.0);
    const double k = t * t;
    const double r = std::pow (1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - r) / (1.0 + r);
    const double e4 = e * e * e * e;
    const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
    // count sections give an odd order of 2 * count + 1, e.g. 25 for 12 sections.
    const int order = 2 * count + 1;
    for (int i = 0; i < count; ++i)
        coefs[i] = halfbandAllpassCoefficient (i, k, q, order);
}

template <int N>
void HilbertTransformer::designVariant (HilbertVariant<N>& variant, double centre, double transition)
{
    // Unchanged parameters keep the current coefficients, so repeating setBand with the same band
    // does no design work.
    if (centre == variant.centre && transition == variant.transition)
        return;
    variant.centre = centre;
    variant.transition = transition;

    double c[size_t (N)];
    // The transition is doubled and capped just under 0.5 before the prototype design.
    designHalfbandAllpass (c, N, std::min (2.0 * transition, 0.4999));

    // Each z^-2 section splits into two first-order sections at +-sqrt(c): the
    // half-band shifted by a quarter of the rate. The im branch carries the extra delay.
    double re[size_t (N)], im[size_t (N + 1)];
    int nRe = 0, nIm = 0;
    for (int i = 0; i < N; ++i)
    {
        // Sections alternate between the two chains: even indices give re its pair +-sqrt(c), odd
        // indices give im its pair, so re ends with N coefficients and im with N.
        const double p = std::sqrt (c[i]);
        if (i & 1)
        {
            im[nIm++] = p;
            im[nIm++] = -p;
        }
        else
        {
            re[nRe++] = p;
            re[nRe++] = -p;
        }
    }
    // A coefficient of 0 makes y the old state and the new state x, a one-sample delay; it is the
    // im chain's N + 1th stage.
    im[nIm++] = 0.0;

    // All-pass frequency transformation: the quadrature band's centre moves from a
    // quarter of the rate to the frequency f with tan(pi f) = centre.
    const double m = (centre - 1.0) / (centre + 1.0);
    for (auto& p : re)
        p = (p + m) / (p * m + 1.0);
    for (auto& p : im)
        p = (p + m) / (p * m + 1.0);

    // Both chains run their stages in this order, largest magnitude first.
    std::sort (re, re + N, comesFirst);
    std::sort (im, im + N + 1, comesFirst);

    // realChain and the re lanes share the same coefficients; the last im coefficient goes to
    // lastIm.
    for (int i = 0; i < N; ++i)
    {
        variant.realChain[i].coefficient = re[i];
        variant.pairedChain[i].coefficientRe = re[i];
        variant.pairedChain[i].coefficientIm = im[i];
    }
    variant.lastIm.coefficient = im[N];
}

// The three sizes runStages accepts, each used through the variant fields.
template void HilbertTransformer::designVariant<12> (HilbertVariant<12>&, double, double);
template void HilbertTransformer::designVariant<14> (HilbertVariant<14>&, double, double);
template void HilbertTransformer::designVariant<16> (HilbertVariant<16>&, double, double);

HilbertTransformer* HilbertTransformer::create()
{
    void* block = alignedMalloc (sizeof (HilbertTransformer), 64);
    if (block == nullptr)
        return nullptr;
    auto* h = new (block) HilbertTransformer();
    // Every variant starts designed for centre 1 and transition 0.1, so any of them can run before
    // setBand.
    designVariant (h->variant12, 1.0, 0.1);
    designVariant (h->variant14, 1.0, 0.1);
    designVariant (h->variant16, 1.0, 0.1);
    return h;
}

void HilbertTransformer::setBand (float newLo, float newHi)
{
    // lo and hi are fractions of the sample rate, as tan(pi * lo) below uses them.
    if (newLo == lo && newHi == hi)
        return;
    lo = newLo;
    hi = newHi;

    // Example: hi / lo = 3000 gives about 11.55 octaves, selecting the 14-section variant; above
    // 12 octaves (a ratio over 4096) the 16-section one.
    const float octaves = std::log2 (hi / lo);
    activeVariant = 0;
    if (octaves > 11.0f)
        activeVariant = 1;
    if (octaves > 12.0f)
        activeVariant = 2;

    const double tl = std::tan (pi * (double) lo);
    const double th = std::tan (pi * (double) hi);
    // Lower edge of the band of equal width in tan(pi f) terms centred on a quarter
    // of the rate.
    const double transition = (pi - 2.0 * std::atan (1.0 / std::sqrt (tl / th))) / (2.0 * pi);
    // centre is the geometric mean of the two tan values. Example tl / th = 1/9: atan(3) is about
    // 1.249, so transition is about (pi - 2.498) / (2 pi), roughly 0.102; equal edges give 0.25.
    const double centre = std::sqrt (tl * th);

    // Only the chosen variant is redesigned; the others keep their coefficients and their states
    // as they were.
    switch (activeVariant)
    {
        case 0:  designVariant (variant12, centre, transition); break;
        case 1:  designVariant (variant14, centre, transition); break;
        default: designVariant (variant16, centre, transition); break;
    }
}

void HilbertTransformer::processAnalytic (FloatSpan in, float* magnitude, SplitComplexSpan out) noexcept
{
    // Empty or negative sizes write nothing.
    if (in.size <= 0)
        return;
    analyticMono (*this, in.data, in.size, { magnitude, out.re, out.im });
}

void HilbertTransformer::processAnalyticPair (HilbertTransformer& a, HilbertTransformer& b, FloatSpan inA,
                                              float* magnitudeA, SplitComplexSpan outA, FloatSpan inB,
                                              float* magnitudeB, SplitComplexSpan outB) noexcept
{
    // Different variants or lengths fall back to two single calls; they also catch sizes that do
    // not match before the size check below.
    if (a.activeVariant != b.activeVariant || inA.size != inB.size)
    {
        a.processAnalytic (inA, magnitudeA, outA);
        b.processAnalytic (inB, magnitudeB, outB);
        return;
    }
    if (inA.size <= 0)
        return;
    analyticPair (a, b, inA.data, inB.data, inA.size, { magnitudeA, outA.re, outA.im }, { magnitudeB, outB.re, outB.im });
}

void HilbertTransformer::processRealBranch (FloatSpan in, float* out) noexcept
{
    if (in.size <= 0)
        return;
    // Runs the real chain of whichever variant setBand chose.
    switch (activeVariant)
    {
        case 0:  runReal (variant12, in.data, in.size, out); break;
        case 1:  runReal (variant14, in.data, in.size, out); break;
        default: runReal (variant16, in.data, in.size, out); break;
    }
}

void HilbertTransformer::reset() noexcept
{
    // Only the active variant's states are cleared; a variant chosen later keeps whatever states
    // it last held.
    switch (activeVariant)
    {
        case 0:  clearStates (variant12); break;
        case 1:  clearStates (variant14); break;
        default: clearStates (variant16); break;
    }
}
