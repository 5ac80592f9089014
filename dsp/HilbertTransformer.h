#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/Spans.h"

#include <cstddef>

// Coefficients, in increasing order, of a polyphase half-band IIR filter whose two
// branches are cascades of first-order all-pass sections in z^-2 (even-indexed
// coefficients in one branch, odd-indexed in the other). transition is the width of
// the transition band as a fraction of the sample rate, centred on a quarter of it.
// Elliptic design after Valenzuela and Constantinides (1983).
void designHalfbandAllpass (double* coefs, int count, double transition);

// One coefficient of that design, from the modulus k and nome q of the elliptic filter.
double halfbandAllpassCoefficient (int index, double k, double q, int order);

// One first-order all-pass stage (a + z^-1) / (1 + a z^-1): y = a*x + s, s = x - a*y.
struct AllpassStage
{
    double coefficient = 0.0;
    double state = 0.0;
};

// Stage i of the re chain beside stage i of the im chain, run as one pair of doubles.
struct AllpassStagePair
{
    double coefficientRe = 0.0, coefficientIm = 0.0;
    double stateRe = 0.0, stateIm = 0.0;
};

// N is an int for the loops over the stages; array bounds take it as a size.
template <int N>
struct HilbertVariant
{
    static constexpr int numCoefficients = N;

    double centre = 0.0;     // arguments of the last design
    double transition = 0.0;
    AllpassStage realChain[size_t (N)];       // re chain alone, own states
    AllpassStagePair pairedChain[size_t (N)]; // re and im chains side by side
    AllpassStage lastIm;                      // the im chain's extra stage
};

// Analytic-signal filter: two chains of first-order all-pass sections whose outputs are
// 90 degrees apart over a chosen band, im lagging re. It is the half-band design shifted
// to a quarter of the sample rate, then moved onto the band by an all-pass frequency
// transformation. Three precomputed variants (12, 14, 16 coefficients) cover bands up
// to 11, 12 and more octaves; switching between them allocates nothing.
class alignas (64) HilbertTransformer
{
public:
    // Allocates the aligned object and designs every variant with centre 1, transition 0.1.
    static HilbertTransformer* create();

    // Selects and designs the variant for [lo, hi] (fractions of the sample rate,
    // 0 < lo < hi < 0.5). States are left alone: reset afterwards for a clean start.
    void setBand (float lo, float hi);

    // Writes re, im (im lags re by 90 degrees) and the envelope sqrt(re^2 + im^2) for
    // every input sample. Outputs hold in.size floats and do not overlap the input.
    void processAnalytic (FloatSpan in, float* magnitude, SplitComplexSpan out) noexcept;

    // processAnalytic on two transformers at once (the channels of a stereo band),
    // both chains side by side in one pass; each keeps its own states.
    static void processAnalyticPair (HilbertTransformer& a, HilbertTransformer& b, FloatSpan inA, float* magnitudeA,
                                     SplitComplexSpan outA, FloatSpan inB, float* magnitudeB,
                                     SplitComplexSpan outB) noexcept;

    // Writes the re output alone, on states of its own.
    void processRealBranch (FloatSpan in, float* out) noexcept;

    // Zeroes every state of the active variant.
    void reset() noexcept;

    // Designs one variant; unchanged arguments leave it as it is.
    template <int N>
    static void designVariant (HilbertVariant<N>& variant, double centre, double transition);

    HilbertVariant<12> variant12;
    HilbertVariant<14> variant14;
    HilbertVariant<16> variant16;
    float lo = 0.0f, hi = 0.0f;
    int activeVariant = 0;

private:
    HilbertTransformer() = default;
};

using HilbertTransformerPtr = AlignedObjectPtr<HilbertTransformer>;
