/*
 * Checks a cascade of biquad sections against two independent computations: the product of each
 * section's transfer function evaluated from its roots, for steady-state sines, and a
 * double-precision model that recomputes every ramped coefficient directly, for block-wise
 * processing with redesigns and resets. Helpers build PoleZeroPair sections, expand them into
 * coefficients by multiplying out the root factors, and make a fixed test signal. The last test
 * checks that a design with zero stages leaves samples untouched while the ramp counter still
 * counts down.
 */
#include "dsp/BiquadCascade.h"
#include "tests/support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using cd = std::complex<double>;

// Places the pole pair at radius times e^(±i·2π·cycles), with the real part in pole0 and the
// imaginary part in pole1; the other fields of p are kept, so it can wrap a section() call.
// Example: radius 0.95 and 0.05 cycles give pole0 ≈ 0.9035 and pole1 ≈ 0.2936.
PoleZeroPair complexPoles (double radius, double cycles, PoleZeroPair p = {})
{
    p.polesComplex = true;
    p.pole0 = radius * std::cos (2.0 * measure::pi * cycles);
    p.pole1 = radius * std::sin (2.0 * measure::pi * cycles);
    return p;
}

// Poles passed here as 0, 0, true are placeholders that complexPoles then overwrites.
PoleZeroPair section (double p0, double p1, bool pc, double z0, double z1, bool zc, double g)
{
    PoleZeroPair s;
    s.pole0 = p0; s.pole1 = p1; s.polesComplex = pc;
    s.zero0 = z0; s.zero1 = z1; s.zerosComplex = zc;
    s.gain = g;
    return s;
}

// The two roots of a pair as complex numbers.
std::array<cd, 2> roots (double r0, double r1, bool isComplex)
{
    // For a complex pair r0 and r1 are the real and imaginary parts of one root, and the other
    // root is its conjugate; otherwise both are real roots.
    if (isComplex)
        return { cd (r0, r1), cd (r0, -r1) };
    return { cd (r0, 0.0), cd (r1, 0.0) };
}

// Coefficients by multiplying out g (1 - z0 z^-1)(1 - z1 z^-1) / ((1 - p0 z^-1)(1 - p1 z^-1)).
BiquadCoefficients expand (const PoleZeroPair& s)
{
    const auto p = roots (s.pole0, s.pole1, s.polesComplex);
    const auto z = roots (s.zero0, s.zero1, s.zerosComplex);
    BiquadCoefficients c;
    // With conjugate or real roots the imaginary parts cancel, so taking the real part loses
    // nothing. For resonantLowpass this gives a1 ≈ -1.807 and a2 = 0.95² = 0.9025.
    c.a1 = (-(p[0] + p[1])).real();
    c.a2 = (p[0] * p[1]).real();
    // The gain scales only the numerator.
    c.b0 = s.gain;
    c.b1 = (-s.gain * (z[0] + z[1])).real();
    c.b2 = (s.gain * z[0] * z[1]).real();
    return c;
}

// Response of a section straight from its roots.
cd rootResponse (const PoleZeroPair& s, double x)
{
    // A point on the unit circle at x cycles per sample.
    const cd z = std::polar (1.0, 2.0 * measure::pi * x);
    const auto p = roots (s.pole0, s.pole1, s.polesComplex);
    const auto q = roots (s.zero0, s.zero1, s.zerosComplex);
    // (z - q0)(z - q1) / ((z - p0)(z - p1)) equals the z^-1 form for finite roots.
    return s.gain * (z - q[0]) * (z - q[1]) / ((z - p[0]) * (z - p[1]));
}

using Design = std::vector<PoleZeroPair>;

// A double zero at -1 with resonant poles at radius 0.95 and 0.05 cycles, scaled by 0.02.
const Design resonantLowpass { complexPoles (0.95, 0.05, section (0, 0, true, -1.0, -1.0, false, 0.02)) };
// The first section has zeros on the unit circle at 0.2 cycles and poles just inside at the same
// angle, forming a notch; the second has real poles 0.6 and -0.2 and real zeros -1 and 0.5.
const Design notchAndShelf {
    complexPoles (0.9, 0.2, section (0, 0, true, std::cos (0.4 * measure::pi), std::sin (0.4 * measure::pi), true, 1.0)),
    section (0.6, -0.2, false, -1.0, 0.5, false, 0.3) };
// Radii run from 0.5 to 0.85, pole angles from 0.03 to 0.24 cycles, and the second zero from 0 to
// 0.7.
const Design eightStages = [] {
    Design d;
    for (int i = 0; i < 8; ++i)
        d.push_back (complexPoles (0.5 + 0.05 * i, 0.03 * (i + 1), section (0, 0, true, -0.5, 0.1 * i, false, 0.9)));
    return d;
}();

// Double-precision model of a ramped cascade: coefficient k of a ramp is computed as
// start + k / L * (target - start), not accumulated; each stage keeps its own input and
// output memory, and the signal stays double from stage to stage.
struct ReferenceCascade
{
    struct Stage { BiquadCoefficients start, target; double x1 = 0, x2 = 0, y1 = 0, y2 = 0; };
    std::array<Stage, 8> stages {};
    // count is the number of stages in use, and k is the number of samples since the last store.
    int count = 0, k = 0, length = 32;

    static double lerp (double a, double b, double t) { return a + t * (b - a); }
    BiquadCoefficients now (const Stage& s) const
    {
        // t is clamped to 1 once k reaches length, so after the ramp the targets hold. Example:
        // length 100 and k 25 give t = 0.25.
        const double t = k >= length ? 1.0 : (double) k / length;
        return { lerp (s.start.a1, s.target.a1, t), lerp (s.start.a2, s.target.a2, t), lerp (s.start.b0, s.target.b0, t),
                 lerp (s.start.b1, s.target.b1, t), lerp (s.start.b2, s.target.b2, t) };
    }
    void store (const Design& d)
    {
        for (size_t i = 0; i < d.size(); ++i)
        {
            // Sections are stored in reverse, so d[0] runs in the last stage in use.
            Stage& s = stages[d.size() - 1 - i];
            // start is taken from the current interpolated value before k is cleared, so a
            // redesign in the middle of a ramp continues from where the ramp stood. Stages beyond
            // d.size() keep their coefficients and memory.
            s.start = now (s);
            s.target = expand (d[i]);
        }
        count = (int) d.size();
        // Restarts the ramp from the new start values.
        k = 0;
    }
    void reset()
    {
        // Each of the eight stages is reset, including unused ones. Setting k to length then makes
        // now() return the targets at once.
        for (auto& s : stages)
        {
            s.start = s.target;
            s.x1 = s.x2 = s.y1 = s.y2 = 0;
        }
        k = length;
    }
    // Runs each stage in direct form I, passing a double from stage to stage and rounding to float
    // only at the output.
    float tick (float in)
    {
        double v = in;
        for (int i = 0; i < count; ++i)
        {
            Stage& s = stages[(size_t) i];
            const BiquadCoefficients c = now (s);
            const double x = v;
            const double y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
            s.x2 = s.x1; s.x1 = x; s.y2 = s.y1; s.y1 = y;
            v = y;
        }
        // k advances once per sample, after all stages, so every stage in a sample uses the same
        // t.
        ++k;
        return (float) v;
    }
};

float testSignal (int i)
{
    // A slow sine, a faster phase-shifted sine and a 0.4 click every 97 samples (starting at i =
    // 0), which gives the ramps transients to follow.
    return (float) (0.5 * std::sin (0.0123 * i) + 0.3 * std::sin (0.61 * i + 1.0) + (i % 97 == 0 ? 0.4 : 0.0));
}
} // namespace

// Steady state: a sine through the cascade comes out scaled and shifted by the product
// of the sections' transfer functions, on the mono and the stereo path.
TEST (BiquadCascade, SineResponseMatchesTransferFunction)
{
    const struct { const char* name; const Design* design; } cases[] = {
        { "resonant low-pass", &resonantLowpass },
        { "notch and shelf", &notchAndShelf },
        { "eight stages", &eightStages },
    };
    // Only the last of three windows is measured, so the start-up transient has decayed.
    constexpr int window = 4096, length = 3 * window;

    for (const auto& c : cases)
        for (int numChannels : { 1, 2 })
            for (int bin : { 20, 205, 410, 800, 1500, 2000 })
            {
                SCOPED_TRACE (testing::Message() << c.name << ", " << numChannels << " ch, bin " << bin);
                // x is in cycles per sample. Bin 205 sits near resonantLowpass's pole angle of
                // 0.05, bin 800 near the 0.2-cycle notch, and bin 2000 near Nyquist.
                const double x = (double) bin / window;
                BiquadCascade cascade;
                cascade.storeSections (c.design->data(), (int) c.design->size(), 0);
                // Paired with the model's reset in the ramp test, this makes the stored sections
                // apply at once instead of ramping from the previous coefficients.
                cascade.reset (2);

                // The right channel is the same sine at half amplitude, so its expected response
                // is half of the left one.
                std::vector<float> left = measure::sine (x, length), right = measure::sine (x, length, 0.5);
                float* channels[] = { left.data(), right.data() };
                cascade.process (channels, length, numChannels);

                cd expected = 1.0;
                for (const auto& s : *c.design)
                    expected *= rootResponse (s, x);
                // The tolerance is absolute below unit gain and relative above it, where resonant
                // peaks give large responses.
                const double tol = 1e-4 * std::max (1.0, std::abs (expected));
                // The measurement is compared as a complex number, so both gain and phase are
                // checked.
                const cd gotLeft = measure::tone (left, x, length - window, window);
                EXPECT_NEAR (gotLeft.real(), expected.real(), tol);
                EXPECT_NEAR (gotLeft.imag(), expected.imag(), tol);
                if (numChannels == 2)
                {
                    const cd gotRight = measure::tone (right, x, length - window, window);
                    EXPECT_NEAR (gotRight.real(), 0.5 * expected.real(), tol);
                    EXPECT_NEAR (gotRight.imag(), 0.5 * expected.imag(), tol);
                }
            }
}

// Coefficient ramps, across blocks of any size, redesigns in the middle of a ramp and
// resets, against a model that computes each ramp value directly.
TEST (BiquadCascade, RampsFollowModelAcrossBlocks)
{
    // at is a sample index, and events are applied before that sample is processed.
    struct Event { int at; const Design* store; };   // null design: reset
    const struct
    {
        const char* name;
        int rampLength;
        std::vector<Event> events;
    } cases[] = {
        { "first design ramps from identity", 100, { { 0, &notchAndShelf } } },
        { "ramp longer than the signal's blocks", 700, { { 0, &resonantLowpass } } },
        { "redesign mid-ramp continues without a jump", 120, { { 0, &notchAndShelf }, { 37, &resonantLowpass } } },
        { "reset lands on the targets", 200, { { 0, &eightStages }, { 50, nullptr }, { 300, &notchAndShelf } } },
        { "grow from two to eight stages", 64, { { 0, &notchAndShelf }, { 500, nullptr }, { 700, &eightStages } } },
        // Stages 2..7 come back with the memory they had at sample 300, not their neighbours'.
        { "shrink then grow without reset", 64, { { 0, &eightStages }, { 300, &notchAndShelf }, { 650, &eightStages } } },
    };
    constexpr int length = 1500;

    for (const auto& c : cases)
        for (int numChannels : { 1, 2 })
            for (int blockSize : { 1, 7, 64, 509 })
            {
                SCOPED_TRACE (testing::Message() << c.name << ", " << numChannels << " ch, block " << blockSize);
                BiquadCascade cascade;
                // rampStep is kept at 1 / rampLength alongside the length.
                cascade.rampLength = c.rampLength;
                cascade.rampStep = 1.0 / c.rampLength;
                ReferenceCascade model;
                model.length = c.rampLength;

                std::vector<float> left (length), right (length), expected (length);
                for (int i = 0; i < length; ++i)
                {
                    left[(size_t) i] = testSignal (i);
                    // A scaled and shifted copy, so the right channel differs from the left.
                    right[(size_t) i] = -0.7f * testSignal (i + 11);
                }
                // A copy of the unprocessed right input, needed because process overwrites right
                // in place.
                std::vector<float> expectedRight (right);

                size_t nextEvent = 0;
                for (int pos = 0; pos < length;)
                {
                    // A while loop, so several events at the same position are all applied in
                    // order.
                    while (nextEvent < c.events.size() && c.events[nextEvent].at == pos)
                    {
                        const Event& e = c.events[nextEvent++];
                        if (e.store != nullptr)
                        {
                            cascade.storeSections (e.store->data(), (int) e.store->size(), 0);
                            model.store (*e.store);
                        }
                        else
                        {
                            cascade.reset (2);
                            model.reset();
                        }
                    }
                    // A block never crosses the next event. For example, with block size 64 and an
                    // event at 37, the first block is 37 samples long.
                    int n = std::min (blockSize, length - pos);
                    if (nextEvent < c.events.size())
                        n = std::min (n, c.events[nextEvent].at - pos);
                    // The model must read left before process overwrites it in place.
                    for (int i = pos; i < pos + n; ++i)
                        expected[(size_t) i] = model.tick (left[(size_t) i]);
                    float* channels[] = { left.data() + pos, right.data() + pos };
                    cascade.process (channels, n, numChannels);
                    pos += n;
                }

                double worst = 0.0;
                for (int i = 0; i < length; ++i)
                    worst = std::max (worst, (double) std::abs (left[(size_t) i] - expected[(size_t) i]));
                // The bound absorbs the difference between float and double arithmetic.
                EXPECT_LT (worst, 2e-5);

                if (numChannels == 2)
                {
                    // The right channel sees the same filter: scale the model by its input.
                    ReferenceCascade modelRight;
                    modelRight.length = c.rampLength;
                    // A second model runs over the whole signal in one pass, applying events at
                    // the same indices as the blocks did.
                    size_t ev = 0;
                    double worstRight = 0.0;
                    for (int i = 0; i < length; ++i)
                    {
                        while (ev < c.events.size() && c.events[ev].at == i)
                        {
                            if (c.events[ev].store != nullptr)
                                modelRight.store (*c.events[ev].store);
                            else
                                modelRight.reset();
                            ++ev;
                        }
                        const float e = modelRight.tick (expectedRight[(size_t) i]);
                        worstRight = std::max (worstRight, (double) std::abs (right[(size_t) i] - e));
                    }
                    EXPECT_LT (worstRight, 2e-5);
                }
            }
}

// With no stages in use the samples pass untouched while a pending ramp still runs out.
TEST (BiquadCascade, NoStagesPassThroughWhileRampCountsDown)
{
    BiquadCascade cascade;
    // A count of 0 still starts a ramp at the default length of 32.
    cascade.storeSections (notchAndShelf.data(), 0, 0);
    ASSERT_EQ (cascade.rampRemaining, 32);
    std::vector<float> x (20), original;
    for (int i = 0; i < 20; ++i)
        x[(size_t) i] = testSignal (i);
    original = x;
    float* channels[] = { x.data() };
    cascade.process (channels, 20, 1);
    EXPECT_EQ (x, original);
    // Twenty processed samples leave 32 - 20 = 12 of the ramp.
    EXPECT_EQ (cascade.rampRemaining, 12);
}
