/*
 * Checks the two display axes that turn values into pixels and back: a logarithmic one over 15 Hz
 * to 22 kHz and a linear one for levels. makeAxis sets the range and pixel ends, then calls
 * update, which derives the terms the tests read directly (log2Range, scale, log2Min, offset). The
 * tests expect the logarithmic forward mapping to hold inputs between half the minimum and twice
 * the maximum. Its inverse and the linear axis run unclamped, and counts of 0 and -1 leave outputs
 * untouched.
 */
#include "gui/DisplayAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using qrel::DisplayAxisLinear;
using qrel::DisplayAxisLogarithmic;

namespace
{
// update must follow the field assignments, since the derived terms are computed from them.
template <typename Axis>
Axis makeAxis (double min, double max, float start, float end)
{
    Axis a;
    a.min = min;
    a.max = max;
    a.pixelStart = start;
    a.pixelEnd = end;
    a.update();
    return a;
}

// The product's frequency axis over 600 pixels.
DisplayAxisLogarithmic spectrumAxis() { return makeAxis<DisplayAxisLogarithmic> (15.0, 22000.0, 0.0f, 600.0f); }

double octaves (double f) { return std::log2 (f / 15.0); }
// The span is about 10.52 octaves, so the 600 px axis gives about 57.04 px per octave.
const double span = std::log2 (22000.0 / 15.0);
} // namespace

TEST (DisplayAxisLogarithmic, MapsFrequenciesToPixelsAndBack)
{
    const auto a = spectrumAxis();
    EXPECT_NEAR (a.log2Range, span, 1e-12);
    EXPECT_NEAR (a.scale, 600.0 / span, 1e-9);
    EXPECT_NEAR (a.log2Min, std::log2 (15.0), 1e-12);

    struct Case
    {
        double hz;
        double pixel; // worked out from log2(hz / 15) / log2(22000 / 15)
    };
    // For example, 1000 Hz lies log2(1000 / 15) ≈ 6.06 octaves up, which gives 600 × 6.06 / 10.52
    // ≈ 345.6 px. NaN and infinity land on the upper hold, while zero and negative values land on
    // the lower one.
    const Case table[] = {
        { 15.0, 0.0 },
        { 22000.0, 600.0 },
        { 1000.0, 600.0 * octaves (1000.0) / span },
        { 110.0, 600.0 * octaves (110.0) / span },
        { 30.0, 600.0 / span }, // one octave up
        { 5.0, -600.0 / span }, // below half the minimum: held at 7.5 Hz
        { 7.5, -600.0 / span },
        { 0.0, -600.0 / span },
        { -300.0, -600.0 / span },
        { 100000.0, 600.0 * octaves (44000.0) / span }, // held at twice the maximum
        { std::numeric_limits<double>::quiet_NaN(), 600.0 * octaves (44000.0) / span },
        { std::numeric_limits<double>::infinity(), 600.0 * octaves (44000.0) / span },
    };
    for (const auto& c : table)
    {
        // Seeded with -1 so that an output the call failed to write shows up.
        float p = -1.0f;
        a.valuesToPixels (&c.hz, &p, 1);
        EXPECT_NEAR (p, c.pixel, 1e-3) << c.hz << " Hz";

        const float fv = (float) c.hz;
        float fp = -1.0f;
        a.floatValuesToPixels (&fv, &fp, 1);
        EXPECT_NEAR (fp, c.pixel, 2e-3) << c.hz << " Hz (float)";

        // Back again, for values inside the range.
        if (c.hz >= 15.0 && c.hz <= 22000.0)
        {
            // Only in-range values are mapped back, because the hold cannot be undone: 5 Hz and
            // 7.5 Hz share one pixel.
            double back = 0.0;
            a.pixelsToValues (&p, &back, 1);
            EXPECT_NEAR (back, c.hz, c.hz * 1e-5);
            float fback = 0.0f;
            a.pixelsToFloatValues (&p, &fback, 1);
            EXPECT_NEAR (fback, c.hz, c.hz * 1e-5);
        }
    }
}

TEST (DisplayAxisLogarithmic, InverseDoesNotClampAndGivesZeroWhereExp2LeavesTheNormalRange)
{
    const auto a = spectrumAxis();
    const float pixels[] = { -60.0f, 700.0f, 1e9f, -1e9f };
    double v[4] = {};
    a.pixelsToValues (pixels, v, 4);
    // -60 px is about 1.05 octaves below 15 Hz, near 7.2 Hz. 700 px is about 12.27 octaves up,
    // near 74 kHz. Both are returned as they are, though they lie far outside the range.
    EXPECT_NEAR (v[0], 15.0 * std::exp2 (-60.0 * span / 600.0), 1e-6);
    EXPECT_NEAR (v[1], 15.0 * std::exp2 (700.0 * span / 600.0), 1e-3);
    EXPECT_EQ (v[2], 0.0); // overflows to infinity
    EXPECT_EQ (v[3], 0.0); // underflows

    float fv[4] = { 1, 1, 1, 1 };
    a.pixelsToFloatValues (pixels, fv, 4);
    EXPECT_EQ (fv[2], 0.0f);
    EXPECT_EQ (fv[3], 0.0f);
}

// A minimum of 0, -5 or NaN leaves the axis with the terms it started with, which the test pins as
// 4, 20, 0.05 and 1.
TEST (DisplayAxisLogarithmic, NonPositiveMinimumKeepsEarlierTerms)
{
    DisplayAxisLogarithmic fresh;
    for (double min : { 0.0, -5.0, std::numeric_limits<double>::quiet_NaN() })
    {
        fresh.min = min;
        fresh.update();
        EXPECT_EQ (fresh.log2Range, 4.0);
        EXPECT_EQ (fresh.scale, 20.0);
        EXPECT_EQ (fresh.inverseScale, 0.05);
        EXPECT_EQ (fresh.log2Min, 1.0);
    }

    // pixelEnd doubles here, yet the scale stays at 600 / span, so update leaves even the terms
    // that do not use the minimum alone.
    auto a = spectrumAxis();
    const double scale = a.scale;
    a.min = 0.0;
    a.pixelEnd = 1200.0f;
    a.update();
    EXPECT_EQ (a.scale, scale);
}

TEST (DisplayAxisLinear, LevelAxisRunsUpwardsFromTheBottom)
{
    const float h = 174.0f;
    // With pixelStart at the bottom and pixelEnd at the top, the scale is negative: -174 / 80 =
    // -2.175 px per dB.
    const auto a = makeAxis<DisplayAxisLinear> (-80.0, 0.0, h + 0.5f, 0.5f);
    EXPECT_NEAR (a.scale, -h / 80.0, 1e-9);
    EXPECT_EQ (a.offset, -80.0);

    struct Case
    {
        double db;
        float pixel;
    };
    // For example, -40 dB gives 174.5 + 40 × -2.175 = 87.5. 20 dB and -200 dB land off the
    // display, because the linear axis does not clamp.
    const Case table[] = {
        { 0.0, 0.5f }, { -80.0, h + 0.5f }, { -40.0, h / 2 + 0.5f }, { 20.0, 0.5f - h / 4 }, { -200.0, h * 2.5f + 0.5f },
    };
    for (const auto& c : table)
    {
        float p = 0.0f;
        a.valuesToPixels (&c.db, &p, 1);
        EXPECT_NEAR (p, c.pixel, 1e-4) << c.db;
        const float fdb = (float) c.db;
        a.floatValuesToPixels (&fdb, &p, 1);
        EXPECT_NEAR (p, c.pixel, 1e-4) << c.db;

        double back = 0.0;
        a.pixelsToValues (&c.pixel, &back, 1);
        EXPECT_NEAR (back, c.db, 1e-4);
        float fback = 0.0f;
        a.pixelsToFloatValues (&c.pixel, &fback, 1);
        EXPECT_NEAR (fback, c.db, 1e-4);
    }
}

TEST (DisplayAxis, MapsWholeArraysAndLeavesOutputAloneForEmptyCounts)
{
    // This axis runs downward from 200 px to 0, so 0 dB falls halfway, at 100.
    const auto lin = makeAxis<DisplayAxisLinear> (-26.0, 26.0, 200.0f, 0.0f);
    const auto log = spectrumAxis();

    const double values[3] = { -26.0, 0.0, 26.0 };
    float pixels[3] = {};
    lin.valuesToPixels (values, pixels, 3);
    EXPECT_FLOAT_EQ (pixels[0], 200.0f);
    EXPECT_FLOAT_EQ (pixels[1], 100.0f);
    EXPECT_FLOAT_EQ (pixels[2], 0.0f);

    // Both kinds are tried through the base pointer with counts 0 and -1, and each must leave the
    // sentinel outputs as they were.
    for (const qrel::DisplayAxis* axis : { (const qrel::DisplayAxis*) &lin, (const qrel::DisplayAxis*) &log })
        for (int count : { 0, -1 })
        {
            float p = 123.0f;
            double v = 456.0;
            float fv = 789.0f;
            const double in = 1000.0;
            const float fin = 1000.0f;
            axis->valuesToPixels (&in, &p, count);
            axis->floatValuesToPixels (&fin, &p, count);
            axis->pixelsToValues (&fin, &v, count);
            axis->pixelsToFloatValues (&fin, &fv, count);
            EXPECT_EQ (p, 123.0f);
            EXPECT_EQ (v, 456.0);
            EXPECT_EQ (fv, 789.0f);
        }
}
