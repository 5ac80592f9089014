/*
 * Designs the band filter's biquad cascade from its type, frequency, width, gain and phase mode,
 * working on roots rather than coefficients. An analog prototype in a PoleZeroList is scaled and
 * transformed in the s-plane, with frequencies in cycles per sample so that x = 0.5 is half the
 * rate. It is then mapped pair by pair to digital sections, either by matched-z with a fitted
 * correction biquad or by the bilinear transform, and gained by magnitude evaluations at chosen
 * frequencies. A root group is two real roots or one conjugate pair given as real and imaginary
 * parts, and infinity marks an absent root. design stores the sections in cascade; in phase mode
 * match it also flags the impulse, which renderImpulseResponse renders in chunks across calls
 * until the owner takes it.
 */
#include "dsp/BandFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
using Complex = std::complex<double>;

constexpr double pi = 3.141592653589793238462643383279502884;
// Infinity marks an absent root; in a complex group an infinite real part marks the whole pair
// absent.
constexpr double absent = std::numeric_limits<double>::infinity();

inline bool isAbsent (double root) noexcept { return std::isinf (root); }

// Squared magnitude of the polynomial of one root group at s = j*x.
double analogRoots (double r0, double r1, bool isComplex, double x) noexcept
{
    // A complex group is the conjugate pair r0 +- j*r1; the product of its two factors |jx - p|^2
    // equals a^2 + b^2. An absent pair contributes 1.
    if (isComplex)
    {
        if (isAbsent (r0))
            return 1.0;
        const double a = r0 * r0 - r1 * r1 + x * x, b = 2.0 * r0 * r1;
        return a * a + b * b;
    }
    // Each present real root p adds the factor |jx - p|^2 = p^2 + x^2, and absent roots add
    // nothing. Example: p = -1 at x = 1 gives 2.
    double m = 1.0;
    for (double p : { r0, r1 })
        if (! isAbsent (p))
            m *= p * p + x * x;
    return m;
}

// Squared magnitude of the polynomial of one root group at z = exp(j*2*pi*x).
double digitalRoots (double r0, double r1, bool isComplex, double x) noexcept
{
    // With c = 2cos(2*pi*x), a real root p gives |z - p|^2 = p^2 - c*p + 1, so a root at 0 gives 1
    // at every x and leaves the magnitude unchanged.
    const double c = 2.0 * std::cos (2.0 * pi * x);
    if (isComplex)
    {
        if (isAbsent (r0))
            return 1.0;
        const double a = (r0 - c) * r0 - r1 * r1 + 1.0, b = (2.0 * r0 - c) * r1;
        return a * a + b * b;
    }
    double m = 1.0;
    for (double p : { r0, r1 })
        if (! isAbsent (p))
            m *= (p - c) * p + 1.0;
    return m;
}

inline double analogPoles (const PoleZeroPair& p, double x) noexcept { return analogRoots (p.pole0, p.pole1, p.polesComplex, x); }
inline double analogZeros (const PoleZeroPair& p, double x) noexcept { return analogRoots (p.zero0, p.zero1, p.zerosComplex, x); }
inline double digitalPoles (const PoleZeroPair& p, double x) noexcept { return digitalRoots (p.pole0, p.pole1, p.polesComplex, x); }
inline double digitalZeros (const PoleZeroPair& p, double x) noexcept { return digitalRoots (p.zero0, p.zero1, p.zerosComplex, x); }

inline bool isFirstOrder (const PoleZeroPair& p) noexcept
{
    // A first-order pair has two real groups whose second roots are both absent, so only pole0 and
    // zero0 carry roots.
    return ! p.polesComplex && ! p.zerosComplex && isAbsent (p.pole1) && isAbsent (p.zero1);
}

inline bool isIdentity (const PoleZeroPair& p) noexcept
{
    // Gain 1 with all four roots at 0: in either plane the factors cancel, so the pair passes the
    // signal unchanged and mapping skips it.
    return p.gain == 1.0 && p.pole0 == 0.0 && p.pole1 == 0.0 && p.zero0 == 0.0 && p.zero1 == 0.0;
}

// Reference frequency of the DC gain match: just above DC when a real zero sits at 0.
double gainReference (const PoleZeroPair& analog) noexcept
{
    // A real zero at DC makes the DC gain zero, so the match moves to x = 1e-4, where the
    // analog-over-digital ratio is defined.
    return (! analog.zerosComplex && (analog.zero0 == 0.0 || analog.zero1 == 0.0)) ? 1e-4 : 0.0;
}

inline double invert (double p) noexcept
{
    // 0 and infinity swap, so a low-pass zero at infinity becomes a high-pass zero at DC.
    if (p == 0.0)
        return absent;
    if (isAbsent (p))
        return 0.0;
    return 1.0 / p;
}

inline double scaleRoot (double p, double factor) noexcept { return isAbsent (p) ? p : p * factor; }

// One root group of a band-pass: the low-pass roots p become p +- sqrt(p^2 - centre^2).
struct RootGroup
{
    // r0 and r1 follow the pole/zero group layout; split marks a pair produced from a complex
    // low-pass pair.
    double r0, r1;
    bool isComplex, split;
};

RootGroup bandpassRealRoot (double p, double centre) noexcept
{
    // An absent low-pass root (a zero at infinity) becomes one root at 0 and one absent, that is,
    // zeros at DC and at infinity.
    if (isAbsent (p))
        return { 0.0, absent, false, false };
    // d >= 0 gives two real roots; otherwise the result is the conjugate pair p +- j*sqrt(-d).
    // Example: p = -0.1 and centre = 0.2 give d = -0.03 and roots -0.1 +- j*0.173.
    const double d = p * p - centre * centre;
    if (d >= 0.0)
        return { p - std::sqrt (d), p + std::sqrt (d), false, false };
    return { p, std::sqrt (-d), true, false };
}

void bandpassGroup (double r0, double r1, bool isComplex, double centre, RootGroup& g0, RootGroup& g1) noexcept
{
    if (isComplex)
    {
        // Each root of the conjugate pair yields p + q and p - q, which become separate conjugate
        // pairs. Each imaginary part is kept positive because the group stands for both signs.
        const Complex q = std::sqrt (Complex (r0, r1) * Complex (r0, r1) - centre * centre);
        g0 = { r0 + q.real(), std::abs (r1 + q.imag()), true, true };
        g1 = { r0 - q.real(), std::abs (r1 - q.imag()), true, true };
        return;
    }
    g0 = bandpassRealRoot (r0, centre);
    g1 = bandpassRealRoot (r1, centre);
}

// Roots of z^2 + p z + q into one group.
void quadraticRoots (double p, double q, double& r0, double& r1, bool& isComplex) noexcept
{
    // The roots are (-p +- sqrt(d)) / 2; a negative discriminant gives real part -p/2 and
    // imaginary part sqrt(-d)/2. Example: p = -1 and q = 0.5 give d = -1 and roots 0.5 +- j*0.5.
    const double d = p * p - 4.0 * q;
    if (d >= 0.0)
    {
        r0 = (-p - std::sqrt (d)) / 2.0;
        r1 = (-p + std::sqrt (d)) / 2.0;
        isComplex = false;
    }
    else
    {
        r0 = -p / 2.0;
        r1 = std::sqrt (-d) / 2.0;
        isComplex = true;
    }
}

// One root group under z = exp(2*pi*s); complex roots above half the rate are folded onto it.
void matchedRoots (double& r0, double& r1, bool isComplex) noexcept
{
    // A pair more than half a cycle per sample off the axis would wrap around. It is moved to v =
    // 0.5, with u chosen so that u^2 + v^2 stays unchanged, which lands it near the negative real
    // axis. Example: u = -0.3, v = 0.6 becomes u = -0.447, v = 0.5.
    if (isComplex)
    {
        if (isAbsent (r0))
        {
            // An absent pair maps to a double root at 0, whose factor z^2 has magnitude 1 on the
            // unit circle.
            r0 = r1 = 0.0;
            return;
        }
        double u = r0, v = r1;
        if (std::abs (v) > 0.5)
        {
            u = -std::sqrt (u * u + v * v - 0.25);
            v = 0.5;
        }
        const Complex z = std::exp (2.0 * pi * Complex (u, v));
        r0 = z.real();
        r1 = std::abs (z.imag());
        return;
    }
    // Real roots map to exp(2*pi*p); absent roots go to 0, whose factor has magnitude 1
    // everywhere.
    r0 = isAbsent (r0) ? 0.0 : std::exp (2.0 * pi * r0);
    r1 = isAbsent (r1) ? 0.0 : std::exp (2.0 * pi * r1);
}

// Uses z = (1 + s) / (1 - s) with no 2/T factor, since the high-pass design prewarps its corner
// with tan beforehand. A root at infinity lands at z = -1, half the rate.
inline double bilinearReal (double p) noexcept { return isAbsent (p) ? -1.0 : (1.0 + p) / (1.0 - p); }

void bilinearRoots (double& r0, double& r1, bool isComplex) noexcept
{
    // Complex roots map the same way; a root with no finite image (s = 1, or an infinite part)
    // leaves NaN in both values.
    if (isComplex)
    {
        const Complex s (r0, r1);
        const Complex divisor = 1.0 - s;
        if (std::abs (divisor) == 0.0 || ! std::isfinite (std::abs (divisor)))
        {
            r0 = r1 = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        const Complex z = (1.0 + s) / divisor;
        r0 = z.real();
        r1 = std::abs (z.imag());
        return;
    }
    r0 = bilinearReal (r0);
    r1 = bilinearReal (r1);
}

// Sets the gain of a digital section so that its magnitude at x is magnitude.
void setDigitalGainAt (PoleZeroPair& d, double x, double magnitude) noexcept
{
    d.gain = 1.0;
    // Digital root factors do not depend on gain, so this quotient sets the section's magnitude at
    // x to exactly magnitude.
    d.gain = magnitude * std::sqrt (digitalPoles (d, x) / digitalZeros (d, x));
}
} // namespace

double analogMagnitudeSquared (const PoleZeroPair& p, double x) noexcept
{
    // The result is gain squared times the zero factors over the pole factors; a pole on the
    // evaluated point divides by zero.
    return p.gain * p.gain * analogZeros (p, x) / analogPoles (p, x);
}

double digitalMagnitudeSquared (const PoleZeroPair& p, double x) noexcept
{
    return p.gain * p.gain * digitalZeros (p, x) / digitalPoles (p, x);
}

void PoleZeroList::scale (double factor) noexcept
{
    // Only the pairs in use, (count + 1) / 2, are scaled; scaling a unit-corner prototype by r
    // puts its corner at r cycles per sample.
    for (int k = 0; k < analogPairs(); ++k)
    {
        PoleZeroPair& p = pairs[k];
        p.pole0 = scaleRoot (p.pole0, factor);
        p.pole1 = scaleRoot (p.pole1, factor);
        p.zero0 = scaleRoot (p.zero0, factor);
        p.zero1 = scaleRoot (p.zero1, factor);
    }
}

void PoleZeroList::lowpassToHighpass() noexcept
{
    for (int k = 0; k < analogPairs(); ++k)
    {
        PoleZeroPair& p = pairs[k];
        // A first-order pair inverts only its first roots, because the group path would turn its
        // absent second roots into roots at 0.
        if (isFirstOrder (p))
        {
            p.pole0 = invert (p.pole0);
            p.zero0 = invert (p.zero0);
            continue;
        }
        auto invertGroup = [] (double& r0, double& r1, bool isComplex)
        {
            if (isComplex)
            {
                // 1/(r0 + j*r1) = (r0 - j*r1)/m; the sign of the imaginary part does not matter,
                // since the group stands for both conjugates. Example: -0.7071 +- j*0.7071 has m =
                // 1 and stays on the unit circle.
                const double m = r0 * r0 + r1 * r1;
                r0 /= m;
                r1 /= m;
            }
            else
            {
                r0 = invert (r0);
                r1 = invert (r1);
            }
        };
        invertGroup (p.pole0, p.pole1, p.polesComplex);
        invertGroup (p.zero0, p.zero1, p.zerosComplex);
    }
}

void PoleZeroList::lowpassToBandpass (double centre, double lowerEdge) noexcept
{
    // The upper edge is centre^2 / lowerEdge, with the edges geometric about the centre, so this
    // is half the bandwidth. Scaling by it first lets each root map to p +- sqrt(p^2 - centre^2).
    // Example: centre 0.1 and lowerEdge 0.05 give an upper edge of 0.2 and halfBandwidth 0.075.
    const double halfBandwidth = (centre * centre / lowerEdge - lowerEdge) / 2.0;
    scale (halfBandwidth);

    // Results go to a separate array because each input pair yields up to two output pairs and
    // would overwrite pairs not yet read. The loop stops before the array would overflow.
    PoleZeroPair result[capacity];
    int n = 0;
    for (int k = 0; k < analogPairs() && n + 2 <= capacity; ++k)
    {
        const PoleZeroPair& p = pairs[k];
        if (isFirstOrder (p))
        {
            // An odd order's first-order factor becomes one second-order pair.
            const RootGroup poles = bandpassRealRoot (p.pole0, centre);
            const RootGroup zeros = bandpassRealRoot (p.zero0, centre);
            PoleZeroPair& q = result[n++];
            q = PoleZeroPair();
            q.pole0 = poles.r0; q.pole1 = poles.r1; q.polesComplex = poles.isComplex;
            q.zero0 = zeros.r0; q.zero1 = zeros.r1; q.zerosComplex = zeros.isComplex;
            q.gain = p.gain;
            continue;
        }
        RootGroup poles0, poles1, zeros0, zeros1;
        bandpassGroup (p.pole0, p.pole1, p.polesComplex, centre, poles0, poles1);
        bandpassGroup (p.zero0, p.zero1, p.zerosComplex, centre, zeros0, zeros1);
        const RootGroup* poleGroups[] = { &poles0, &poles1 };
        const RootGroup* zeroGroups[] = { &zeros0, &zeros1 };
        // The first of the two pairs keeps the original gain and the second gets 1, so the overall
        // gain of the product is unchanged.
        for (int j = 0; j < 2; ++j)
        {
            PoleZeroPair& q = result[n++];
            q = PoleZeroPair();
            q.pole0 = poleGroups[j]->r0; q.pole1 = poleGroups[j]->r1;
            q.polesComplex = poleGroups[j]->isComplex; q.splitPoles = poleGroups[j]->split;
            q.zero0 = zeroGroups[j]->r0; q.zero1 = zeroGroups[j]->r1;
            q.zerosComplex = zeroGroups[j]->isComplex; q.splitZeros = zeroGroups[j]->split;
            q.gain = j == 0 ? p.gain : 1.0;
        }
    }
    for (int k = 0; k < n; ++k)
        pairs[k] = result[k];
    // The order doubles, capped at the list capacity; for the second-order Butterworth, count goes
    // from 2 to 4, which is two pairs.
    count = std::min (2 * count, capacity);
}

void PoleZeroList::setGainAt (double x, double magnitude) noexcept
{
    // Each pair gets the n-th root of magnitude, and its own gain sets gain * sqrt(zeros/poles) at
    // x to that value, so the product of all pairs has magnitude magnitude there. Example: two
    // pairs and magnitude 4 give 2 each.
    const int n = analogPairs();
    if (n <= 0)
        return;
    const double each = std::pow (magnitude, 1.0 / n);
    for (int k = 0; k < n; ++k)
        pairs[k].gain = each * std::sqrt (analogPoles (pairs[k], x) / analogZeros (pairs[k], x));
}

PoleZeroPair matchedZ (const PoleZeroPair& a) noexcept
{
    // The copy keeps the group kinds and split flags; only the roots and the gain change.
    PoleZeroPair d = a;
    matchedRoots (d.pole0, d.pole1, d.polesComplex);
    matchedRoots (d.zero0, d.zero1, d.zerosComplex);
    // The gain makes the digital magnitude at the reference frequency equal the analog one.
    const double x = gainReference (a);
    d.gain = a.gain * std::sqrt (analogZeros (a, x) * digitalPoles (d, x) / (analogPoles (a, x) * digitalZeros (d, x)));
    return d;
}

BiquadFromMagnitude biquadFromSquaredMagnitude (double P0, double P1, double P2, double Q1, double Q2) noexcept
{
    // Square roots are taken in complex arithmetic so that negative inputs do not produce NaN, and
    // only real parts are returned. a1 and a2 depend only on Q1 and Q2.
    const Complex sp0 = std::sqrt (Complex (P0)), sp1 = std::sqrt (Complex (P1)), sq1 = std::sqrt (Complex (Q1));
    const Complex w = (sp0 + sp1) / 2.0;
    const Complex sn = w + std::sqrt (w * w + P2);
    const Complex v = (1.0 + sq1) / 2.0;
    const Complex sd = v + std::sqrt (v * v + Q2);
    return { ((1.0 - sq1) / sd).real(), (-Q2 / (sd * sd)).real(), (sn / sd).real(), ((sp0 - sp1) / sd).real(),
             (-P2 / (sn * sd)).real() };
}

PoleZeroPair mapWithNyquistFit (const PoleZeroPair& a, PoleZeroPair& correction) noexcept
{
    PoleZeroPair d;
    // An identity pair skips matchedZ, so d stays default-constructed.
    if (! isIdentity (a))
        d = matchedZ (a);
    // correction is reset before any early return, so every return path leaves it defined.
    correction = PoleZeroPair();

    // rho is the analog-over-digital squared magnitude at x. While the analog poles or digital
    // zeros vanish at x, the ratio would divide by zero, so x steps down by 1e-4 until they do not
    // or until x reaches 0.
    auto rho = [&] (double x)
    {
        while (x > 0.0 && analogPoles (a, x) * digitalZeros (d, x) == 0.0)
            x -= 1e-4;
        return analogMagnitudeSquared (a, x) / digitalMagnitudeSquared (d, x);
    };
    const double ra = rho (0.5);
    if (ra >= 0.9977000638225533 && ra <= 1.0023052380778996)
        return d;

    // Three more samples, at a quarter of the rate, at 0.42 and at a third of the rate, fix the
    // fit's shape between DC and half the rate.
    const double rb = rho (0.25), rc = rho (0.42), rd = rho (1.0 / 3.0);
    // A silent section (zero gain) has no shape to restore.
    if (! (std::isfinite (ra) && std::isfinite (rb) && std::isfinite (rc) && std::isfinite (rd)))
        return d;

    // These form two linear equations in D1 and D2, solved by Cramer's rule below; a zero or NaN
    // determinant leaves D1 = D2 = 0.
    const double L1 = 0.75 * (ra - rd) + 0.375 * (rb - ra);
    const double M1 = 0.75 * (rb - rd);
    const double R1 = 0.25 * (rd - 1.0) - 0.375 * (rb - 1.0);
    const double L2 = 0.9381533400219317 * (ra - rc) + 0.11604330125525095 * (rb - ra);
    const double M2 = 0.2320866025105019 * (rb - rc);
    const double R2 = 0.061846659978068264 * (rc - 1.0) - 0.11604330125525095 * (rb - 1.0);
    const double det = M1 * L2 - L1 * M2;
    double D1 = 0.0, D2 = 0.0;
    if (det != 0.0 && ! std::isnan (det))
    {
        D1 = (M1 * R2 - M2 * R1) / det;
        D2 = (L2 * R1 - L1 * R2) / det;
    }
    // At x = 0.5, phi1 = 1 and phi0 = phi2 = 0, so the fitted ratio is N1 / D1, which this N1 sets
    // to ra. With P0 = 1 over an implicit 1, the ratio at DC is 1, which leaves the matched-z DC
    // gain alone.
    const double N1 = D1 * ra;
    const double N2 = (D1 * (rb - ra) + rb - 1.0) / 2.0 + D2 * rb;

    const BiquadFromMagnitude c = biquadFromSquaredMagnitude (1.0, N1, N2, D1, D2);
    // The correction's denominator is z^2 + a1 z + a2 and its numerator is b0 (z^2 + b1/b0 z +
    // b2/b0). Its roots therefore come from two monic quadratics, and b0 becomes its gain.
    quadraticRoots (c.a1, c.a2, correction.pole0, correction.pole1, correction.polesComplex);
    quadraticRoots (c.b1 / c.b0, c.b2 / c.b0, correction.zero0, correction.zero1, correction.zerosComplex);
    correction.gain = c.b0;
    return d;
}

void bilinearMap (PoleZeroList& digital, const PoleZeroList& analog, int firstIndex) noexcept
{
    const int n = analog.analogPairs();
    // Analog pair k goes to digital[firstIndex + k], stopping at the list capacity.
    for (int k = 0; k < n && firstIndex + k < PoleZeroList::capacity; ++k)
    {
        const PoleZeroPair& a = analog.pairs[k];
        PoleZeroPair& d = digital.pairs[firstIndex + k];
        if (isIdentity (a))
        {
            d = PoleZeroPair();
            continue;
        }
        d = a;
        if (isFirstOrder (a))
        {
            // A first-order pair maps its single pole and zero. The second roots are set to 0,
            // which in the z-plane is a factor of magnitude 1.
            d.pole0 = bilinearReal (a.pole0);
            d.zero0 = bilinearReal (a.zero0);
            d.pole1 = d.zero1 = 0.0;
        }
        else
        {
            bilinearRoots (d.pole0, d.pole1, d.polesComplex);
            bilinearRoots (d.zero0, d.zero1, d.zerosComplex);
        }
        // The gain is matched to the analog magnitude at DC, or at x = 1e-4 when a zero sits at
        // DC.
        const double x = gainReference (a);
        d.gain = a.gain * std::sqrt (analogZeros (a, x) * digitalPoles (d, x) / (analogPoles (a, x) * digitalZeros (d, x)));
    }
    // count counts sections here, so a second call with firstIndex 1 appends a second copy and
    // makes count 2.
    digital.count = firstIndex + n;
}

void BandFilter::design() noexcept
{
    float g = gain;
    // In phase mode match the owner runs the filter twice, backwards and forwards, so each pass
    // carries half the gain in dB.
    if (matchPhase)
        g = g * 0.5f;
    // Converts dB to amplitude as b = 10^(g/20); at -200 dB or below the band is silent. Example:
    // 6 dB gives about 1.995, and the halved 3 dB gives about 1.413.
    const double b = g > -200.0f ? std::pow (10.0, 0.05 * (double) g) : 0.0;
    // The frequency is normalised to cycles per sample: 1000 Hz at 48000 Hz gives r = 0.0208.
    const double r = (double) (frequency / sampleRate);

    PoleZeroPair butterworth;
    // Second-order Butterworth: poles at -0.7071 +- j*0.7071 on the unit circle, with all zeros
    // absent.
    butterworth.pole0 = -0.707106781186548;
    butterworth.pole1 = 0.707106781186547;
    butterworth.polesComplex = true;
    butterworth.zero0 = butterworth.zero1 = absent;

    switch ((BandFilterType) type)
    {
        case BandFilterType::LowPass:
        {
            PoleZeroList analog;
            analog.pairs[0] = butterworth;
            // count is the filter order, 2, so one pair is in use; scaling by r puts the corner at
            // r cycles per sample.
            analog.count = 2;
            analog.scale (r);
            // Each copy of the minimal-phase pair carries half the gain in dB, so the
            // band reaches its gain in both phase modes.
            analog.setGainAt (0.0, matchPhase ? b : std::sqrt (b));
            // Section 0 is the matched-z low-pass and section 1 is its correction.
            PoleZeroPair sections[2];
            sections[0] = mapWithNyquistFit (analog.pairs[0], sections[1]);
            cascade.storeSections (sections, 2, 0);
            // Outside phase mode the same two sections are stored again from index 2, so the
            // cascade holds both copies.
            if (! matchPhase)
                cascade.storeSections (sections, 2, 2);
            break;
        }
        case BandFilterType::BandPass:
        {
            // The edges r / t and r * t lie width/2 octaves either side of r, and each is held
            // below half the rate. Example: r = 0.02 and width 1 give t = 0.7071, hi = 0.0283, lo
            // = 0.0141, centre 0.02, octaves 1 and lowerEdge 0.0141.
            const double t = std::pow (2.0, -(double) width / 2.0);
            const double hi = std::min (r / t, 0.498);
            const double lo = std::min (r * t, 0.497);
            const double centre = std::sqrt (hi * lo);
            const double octaves = std::log2 (hi / lo);
            const double lowerEdge = centre * std::pow (2.0, -octaves / 2.0);

            PoleZeroList analog;
            analog.pairs[0] = butterworth;
            analog.count = 2;
            // The transform doubles the order to 4, which is two pairs. setGainAt then gives the
            // analog response unit magnitude at the centre before mapping.
            analog.lowpassToBandpass (centre, lowerEdge);
            analog.setGainAt (centre, 1.0);

            PoleZeroList digital;
            // Each analog pair becomes a matched-z section plus its correction, filling sections 0
            // to 3.
            digital.pairs[0] = mapWithNyquistFit (analog.pairs[0], digital.pairs[1]);
            digital.pairs[2] = mapWithNyquistFit (analog.pairs[1], digital.pairs[3]);
            int n = 4;
            if (! matchPhase)
            {
                // Outside phase mode the four sections are duplicated into 4 to 7, so the
                // forward-only cascade carries the response twice, as phase mode does with its two
                // passes.
                for (int k = 0; k < 4; ++k)
                    digital.pairs[4 + k] = digital.pairs[k];
                n = 8;
            }
            // Gain is fixed at the nominal frequency, held below Nyquist: at or above half
            // the rate it would alias onto a point where the band has no level at all.
            const double at = std::min (r, 0.497);
            // Each section's gain is overwritten so that it has magnitude b^(1/n) at the nominal
            // frequency, which makes the whole cascade b there, whatever the analog gains were.
            // Example: b = 2 and n = 8 give about 1.0905 per section.
            const double each = std::pow (b, 1.0 / n);
            for (int k = 0; k < n; ++k)
                setDigitalGainAt (digital.pairs[k], at, each);
            cascade.storeSections (digital.pairs, n, 0);
            break;
        }
        case BandFilterType::HighPass:
        {
            // Held below Nyquist, where the prewarp runs through a pole of the tangent
            // (a DC blocker at a rate of a few hertz).
            const double t = std::tan (pi * std::min (r, 0.497));
            PoleZeroList analog;
            // Starts from a first-order low-pass with its pole at -1 and no zero.
            // lowpassToHighpass turns it into pole -1 with a zero at DC, and scaling by the
            // prewarped t moves the corner to r. Example: r = 0.25 gives t = 1.
            analog.pairs[0].pole0 = -1.0;
            analog.pairs[0].pole1 = absent;
            analog.pairs[0].zero0 = analog.pairs[0].zero1 = absent;
            analog.count = 1;
            analog.lowpassToHighpass();
            analog.scale (t);

            PoleZeroList digital;
            // Pair 0 becomes the bilinear image: pole (1 - t)/(1 + t) and zero at z = 1. Outside
            // phase mode, a second copy goes to index 1.
            bilinearMap (digital, analog, 0);
            if (! matchPhase)
                bilinearMap (digital, analog, 1);
            const int n = digital.count;
            // Gains are set at half the rate, each section getting b^(1/n). Example: t = 1 puts
            // the pole at 0, so the section's magnitude at z = -1 is 2 before gain, and a target
            // of 1 needs gain 0.5.
            const double each = std::pow (b, 1.0 / n);
            for (int k = 0; k < n; ++k)
                setDigitalGainAt (digital.pairs[k], 0.5, each);
            cascade.storeSections (digital.pairs, n, 0);
            break;
        }
        case BandFilterType::GainOnly:
        {
            // A single stored set whose only nonzero value is b, giving a plain gain.
            const BiquadCoefficients c { 0.0, 0.0, b, 0.0, 0.0 };
            cascade.storeCoefficients (&c, 1, 0);
            break;
        }
        default:
            // An unknown type changes nothing, not even the impulse flag.
            return;
    }

    if (matchPhase)
        impulseDirty = true;
}

int BandFilter::renderImpulseResponse (FloatSpan excitation, FloatSpan fade, FloatSpan scratch, FloatSpan impulse,
                                       bool trackMode, bool restart, int blockSize) noexcept
{
    const int G = impulse.size;
    // G is the impulse length; the fade covers at most the last G samples of the response.
    const int F = std::min (fade.size, G);

    // A render starts on request, or when a design is pending and no render is running. A
    // completed render (state 2) is kept until impulseTaken, and a design pending meanwhile starts
    // on the next call after that.
    if (restart || (impulseDirty && renderState == 0))
    {
        impulseDirty = false;
        renderedCount = 0;
        renderState = 1;
        // In track mode the render cascade has no stages; otherwise it copies the pairing and each
        // stage's target from cascade.
        if (trackMode)
            renderCascade.stageCount = 0;
        else
        {
            renderCascade.paired = cascade.paired;
            renderCascade.stageCount = cascade.stageCount;
            for (int s = 0; s < cascade.stageCount; ++s)
                renderCascade.stages[s].target = cascade.stages[s].target;
        }
        // The render cascade is cleared for one channel, so the response starts from rest.
        renderCascade.reset (1);
    }

    if (renderState == 1)
    {
        // Each call renders at most two blocks, bounded by what is left and by the size of
        // scratch; excitation must hold G samples.
        const int n = std::min ({ 2 * blockSize, G - renderedCount, (int) scratch.size });
        if (n > 0)
        {
            std::copy (excitation.data + renderedCount, excitation.data + renderedCount + n, scratch.data);
            float* channel[] = { scratch.data };
            renderCascade.process (channel, n, 1);

            // The fade covers output samples G - F to G - 1, and this chunk's overlap with them is
            // multiplied by the matching stretch of fade. Example: with G = 1024 and F = 256, a
            // chunk covering 768 to 1023 gets fade[0..255] in full.
            const int fadeStart = std::max (renderedCount, G - F);
            const int fadeEnd = renderedCount + n;
            if (fadeEnd > fadeStart)
            {
                FloatSpan tail { scratch.data + (fadeStart - renderedCount), fadeEnd - fadeStart };
                tail.multiply ({ fade.data + (fadeStart - (G - F)), fadeEnd - fadeStart });
            }
            // Samples are stored reversed: response sample i lands at G - 1 - i, so the first
            // sample ends the impulse.
            for (int i = 0; i < n; ++i)
                impulse.data[G - 1 - (renderedCount + i)] = scratch.data[i];
            renderedCount += n;
        }
        if (renderedCount >= G)
        {
            // Complete: state 2 holds until impulseTaken, and renderedCount is ready for the next
            // render.
            renderState = 2;
            renderedCount = 0;
        }
    }
    return renderState;
}

void BandFilter::prepare (float newSampleRate, int numChannels) noexcept
{
    constexpr float rampSeconds = 0.05f;
    channelCount = numChannels;
    // Only a changed rate redesigns; the ramp length and the reset run on every prepare.
    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        inverseSampleRate = 1.0f / newSampleRate;
        design();
    }
    // At least a sample: at a rate of a few hertz the step would be 1 / 0.
    cascade.setRampLength (std::max (1, int (newSampleRate * rampSeconds + 0.5f)));
    cascade.reset (numChannels);
}

void BandFilter::setType (BandFilterType newType) noexcept
{
    if (int32_t (newType) == type)
        return;
    type = int32_t (newType);
    design();
    cascade.reset (channelCount);
}

void BandFilter::setShape (float newFrequency, float newWidth, float newGain) noexcept
{
    // The comparison is exact, so any change to the three values, however small, triggers a
    // redesign.
    if (newFrequency == frequency && newWidth == width && newGain == gain)
        return;
    frequency = newFrequency;
    width = newWidth;
    gain = newGain;
    design();
}

void BandFilter::setActive (bool on) noexcept
{
    if (on == active)
        return;
    // Switching off keeps the cascade's state; only switching on clears it.
    if (on)
        cascade.reset (channelCount);
    active = on;
}

void BandFilter::setMatchPhase (bool match) noexcept
{
    if (match == matchPhase)
        return;
    matchPhase = match;
    // design re-reads matchPhase, which decides the gain per pass, how many copies of the sections
    // are stored and whether an impulse render is flagged.
    design();
}
