#include "dsp/HilbertTransformer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
typedef double Double2 __attribute__ ((vector_size (16)));

constexpr double pi = 3.141592653589793238462643383279502884;

// q^n by repeated squaring over the bits of n.
double integerPower (double q, int n) noexcept
{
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

template <int N>
void clearStates (HilbertVariant<N>& v) noexcept
{
    for (auto& s : v.realChain)
        s.state = 0.0;
    for (auto& s : v.pairedChain)
        s.stateRe = s.stateIm = 0.0;
    v.lastIm.state = 0.0;
}

template <int N>
void runAnalytic (HilbertVariant<N>& v, const float* in, int n, float* magnitude, float* re, float* im) noexcept
{
    Double2 c[N], s[N];
    for (int k = 0; k < N; ++k)
    {
        c[k] = Double2 { v.pairedChain[k].coefficientRe, v.pairedChain[k].coefficientIm };
        s[k] = Double2 { v.pairedChain[k].stateRe, v.pairedChain[k].stateIm };
    }
    const double cLast = v.lastIm.coefficient;
    double sLast = v.lastIm.state;

    for (int i = 0; i < n; ++i)
    {
        const double xin = in[i];
        Double2 x = { xin, xin };
        for (int k = 0; k < N; ++k)
        {
            const Double2 y = c[k] * x + s[k];
            s[k] = x - c[k] * y;
            x = y;
        }
        const double yRe = x[0];
        const double yIm = cLast * x[1] + sLast;
        sLast = x[1] - cLast * yIm;

        re[i] = (float) yRe;
        im[i] = (float) yIm;
        magnitude[i] = (float) std::sqrt (yRe * yRe + yIm * yIm);
    }

    for (int k = 0; k < N; ++k)
    {
        v.pairedChain[k].stateRe = s[k][0];
        v.pairedChain[k].stateIm = s[k][1];
    }
    v.lastIm.state = sLast;
}

template <int N>
void runReal (HilbertVariant<N>& v, const float* in, int n, float* out) noexcept
{
    double c[N], s[N];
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
    const double ma = std::abs (a), mb = std::abs (b);
    if (ma != mb)
        return ma > mb;
    return a < b;
}
} // namespace

double halfbandAllpassCoefficient (int index, double k, double q, int order)
{
    const int c = index + 1;
    const double piOverOrder = pi * (1.0 / (double) order);
    constexpr int maxTerms = 1000; // the series converge within a handful of terms

    double numSum = 0.0;
    for (int i = 0; i < maxTerms; ++i)
    {
        const double sign = (i & 1) ? -1.0 : 1.0;
        const double term = sign * integerPower (q, i * (i + 1)) * std::sin ((2 * i + 1) * c * piOverOrder);
        numSum += term;
        if (std::abs (term) <= 1e-100)
            break;
    }
    const double num = std::pow (q, 0.25) * numSum;

    double denSum = 0.0;
    for (int i = 1; i < maxTerms; ++i)
    {
        const double sign = (i & 1) ? -1.0 : 1.0;
        const double term = sign * integerPower (q, i * i) * std::cos (2 * i * c * piOverOrder);
        denSum += term;
        if (std::abs (term) <= 1e-100)
            break;
    }
    const double den = 0.5 + denSum;

    const double w = (num / den) * (num / den);
    const double x = std::sqrt ((1.0 - w / k) * (1.0 - w * k)) / (1.0 + w);
    return (1.0 - x) / (1.0 + x);
}

void designHalfbandAllpass (double* coefs, int count, double transition)
{
    const double t = std::tan (pi / 4.0 - transition * pi / 2.0);
    const double k = t * t;
    const double r = std::pow (1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - r) / (1.0 + r);
    const double e4 = e * e * e * e;
    const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
    const int order = 2 * count + 1;
    for (int i = 0; i < count; ++i)
        coefs[i] = halfbandAllpassCoefficient (i, k, q, order);
}

template <int N>
void HilbertTransformer::designVariant (HilbertVariant<N>& variant, double centre, double transition)
{
    if (centre == variant.centre && transition == variant.transition)
        return;
    variant.centre = centre;
    variant.transition = transition;

    double c[N];
    designHalfbandAllpass (c, N, std::min (2.0 * transition, 0.4999));

    // Each z^-2 section splits into two first-order sections at +-sqrt(c): the
    // half-band shifted by a quarter of the rate. The im branch carries the extra delay.
    double re[N], im[N + 1];
    int nRe = 0, nIm = 0;
    for (int i = 0; i < N; ++i)
    {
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
    im[nIm++] = 0.0;

    // All-pass frequency transformation: the quadrature band's centre moves from a
    // quarter of the rate to the frequency f with tan(pi f) = centre.
    const double m = (centre - 1.0) / (centre + 1.0);
    for (auto& p : re)
        p = (p + m) / (p * m + 1.0);
    for (auto& p : im)
        p = (p + m) / (p * m + 1.0);

    std::sort (re, re + N, comesFirst);
    std::sort (im, im + N + 1, comesFirst);

    for (int i = 0; i < N; ++i)
    {
        variant.realChain[i].coefficient = re[i];
        variant.pairedChain[i].coefficientRe = re[i];
        variant.pairedChain[i].coefficientIm = im[i];
    }
    variant.lastIm.coefficient = im[N];
}

template void HilbertTransformer::designVariant<12> (HilbertVariant<12>&, double, double);
template void HilbertTransformer::designVariant<14> (HilbertVariant<14>&, double, double);
template void HilbertTransformer::designVariant<16> (HilbertVariant<16>&, double, double);

HilbertTransformer* HilbertTransformer::create()
{
    void* block = alignedMalloc (sizeof (HilbertTransformer), 64);
    if (block == nullptr)
        return nullptr;
    auto* h = new (block) HilbertTransformer();
    designVariant (h->variant12, 1.0, 0.1);
    designVariant (h->variant14, 1.0, 0.1);
    designVariant (h->variant16, 1.0, 0.1);
    return h;
}

void HilbertTransformer::setBand (float newLo, float newHi)
{
    if (newLo == lo && newHi == hi)
        return;
    lo = newLo;
    hi = newHi;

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
    const double centre = std::sqrt (tl * th);

    switch (activeVariant)
    {
        case 0:  designVariant (variant12, centre, transition); break;
        case 1:  designVariant (variant14, centre, transition); break;
        default: designVariant (variant16, centre, transition); break;
    }
}

void HilbertTransformer::processAnalytic (FloatSpan in, float* magnitude, SplitComplexSpan out) noexcept
{
    if (in.size <= 0)
        return;
    switch (activeVariant)
    {
        case 0:  runAnalytic (variant12, in.data, in.size, magnitude, out.re, out.im); break;
        case 1:  runAnalytic (variant14, in.data, in.size, magnitude, out.re, out.im); break;
        default: runAnalytic (variant16, in.data, in.size, magnitude, out.re, out.im); break;
    }
}

void HilbertTransformer::processRealBranch (FloatSpan in, float* out) noexcept
{
    if (in.size <= 0)
        return;
    switch (activeVariant)
    {
        case 0:  runReal (variant12, in.data, in.size, out); break;
        case 1:  runReal (variant14, in.data, in.size, out); break;
        default: runReal (variant16, in.data, in.size, out); break;
    }
}

void HilbertTransformer::reset() noexcept
{
    switch (activeVariant)
    {
        case 0:  clearStates (variant12); break;
        case 1:  clearStates (variant14); break;
        default: clearStates (variant16); break;
    }
}
