/*
 * Tests the spectrum display inside the product window. They cover its placement and axis ranges
 * and the stacked harmonic layers drawn from published analyser curves. They also cover which
 * curve blocks are accepted, bypass, the free range between bands, tracking bands, edge shading,
 * and broken curve values. Most tests turn the bands off, publish flat curves through the
 * processor's data tree, take a snapshot of the display and compare pixel colours with the
 * product's colours. colourDistance supplies the tolerance for those comparisons.
 */
#include "tests/gui/ProductWindow.h"
#include "tests/support/SnapshotPng.h"

#include <cmath>
#include <limits>

namespace bid = brivane::id;

namespace
{
using brivane::test::colourDistance;

// The product's own colours (the values its colour table gives).
const juce::Colour dryFill (0xFFCFCFC9), h2 (0xFFEE6262), h3 (0xFFE0CC37), h4 (0xFF42F4B1), h5 (0xFF6EACF4);
// These match the product's dispbackground and harmonic1..5graph colours checked in the product
// colour tests.
const juce::Colour background (0xFF221D2C);

using SpectrumDisplayTest = WithProductWindow;
} // namespace

TEST_F (SpectrumDisplayTest, SitsInTheUpperHalfOfTheWindowWithTheProductsRanges)
{
    // The window's width, from under the top row down to the window's middle.
    EXPECT_EQ (display->getX(), 0);
    EXPECT_EQ (display->getWidth(), gui->getWidth());
    EXPECT_EQ (display->getBottom(), gui->getHeight() / 2);
    EXPECT_GE (display->getY(), gui->presetSection->getBottom());
    EXPECT_EQ (display->frequencyAxis.min, 15.0);
    EXPECT_EQ (display->frequencyAxis.max, 22000.0);
    // The level axes span 174 pixels, 0.5 to 174.5, for 80 dB; later tests rely on that scale.
    EXPECT_FLOAT_EQ (display->frequencyAxis.toPixel (22000.0), 500.0f);
    EXPECT_FLOAT_EQ (display->secondaryLevelAxis.toPixel (0.0), 0.5f);
    EXPECT_FLOAT_EQ (display->secondaryLevelAxis.toPixel (-80.0), 174.5f);
    EXPECT_FLOAT_EQ (display->primaryLevelAxis.toPixel (26.0), 0.5f);
    ASSERT_EQ (display->bandViewers.size(), 4);
    for (auto* v : display->bandViewers)
        EXPECT_EQ (v->getBounds(), display->getLocalBounds());
    // Band 1 of the factory state: 15..300 Hz, drawn without its low edge.
    EXPECT_EQ (display->bandViewers[0]->mode, 1);
    // 67.08 Hz is the geometric centre of 15..300 Hz, the square root of 15 × 300.
    EXPECT_NEAR (display->bandViewers[0]->freq, 67.08f, 0.01f);
    EXPECT_TRUE (display->bandViewers[0]->lowPassLook);
    // Not full range, since its upper edge of 300 Hz stops short of the axis's 22 kHz.
    EXPECT_FALSE (display->bandViewers[0]->fullRange);
}

TEST_F (SpectrumDisplayTest, StacksTheHarmonicLayersInTheirColours)
{
    // With the bands off, no band shading mixes into the layer colours being probed.
    allBandsOff();
    // The dry signal at -50 dB, each harmonic adding 6 dB more.
    display->setSize (640, 174);
    // Ids 0..4 are the dry signal and four harmonics; id 5, the input, sits at -60 dB, below the
    // dry level, so no outline is drawn.
    publish ({ { 0, -50 }, { 1, -44 }, { 2, -38 }, { 3, -32 }, { 4, -26 }, { 5, -60 } });
    const auto image = snapshot (*display);

    // At 1 kHz the display's tilt is 0: rows follow the level axis.
    const int x = juce::roundToInt (display->frequencyAxis.toPixel (1000.0));
    auto rowOf = [&] (float db) { return display->secondaryLevelAxis.toPixel (db); };
    // Each probe falls between two adjacent curves: -47 dB lies between -50 and -44, so it reads
    // h2. -65 dB lies under the dry curve, and -15 dB lies above the top curve at -26.
    const std::pair<float, juce::Colour> probes[] = {
        { -65.0f, dryFill }, { -47.0f, h2 }, { -41.0f, h3 }, { -35.0f, h4 }, { -29.0f, h5 }, { -15.0f, background },
    };
    for (const auto& [db, colour] : probes)
    {
        const auto seen = image.getPixelAt (x, juce::roundToInt (rowOf (db)));
        EXPECT_LT (colourDistance (seen, colour), 12) << db << " dB: " << seen.toDisplayString (true);
    }

    // The tilt: 3 dB per octave about 1 kHz, so the dry edge lies 3 dB
    // higher at 2 kHz and lower at 500 Hz.
    auto topOfDry = [&] (double hz)
    {
        const int col = juce::roundToInt (display->frequencyAxis.toPixel (hz));
        // Searches from row 11 downwards for the first pixel clearly unlike the background, giving
        // -1 when none is found.
        for (int y = 11; y < image.getHeight(); ++y)
            if (colourDistance (image.getPixelAt (col, y), background) > 40)
                return (float) y;
        return -1.0f;
    };
    const float perDb = 174.0f / 80.0f;
    // 500 Hz to 2 kHz is two octaves, or 6 dB at 3 dB per octave; 6 × 174/80 is about 13 pixels,
    // with the dry edge lower at 500 Hz.
    EXPECT_NEAR (topOfDry (500.0) - topOfDry (2000.0), 6.0f * perDb, 2.5f);
}

TEST_F (SpectrumDisplayTest, PreGainInputShowsAsAnOutlineOnlyWhenItReachesHigher)
{
    allBandsOff();
    const int x = juce::roundToInt (display->frequencyAxis.toPixel (1000.0));
    // One input level above the -50 dB layers and one below them.
    for (float inputDb : { -20.0f, -70.0f })
    {
        publish ({ { 0, -50 }, { 1, -50 }, { 2, -50 }, { 3, -50 }, { 4, -50 }, { 5, inputDb } });
        const auto image = snapshot (*display);
        // Samples the row at the input's own level, where an outline would be drawn.
        const auto seen = image.getPixelAt (x, juce::roundToInt (display->secondaryLevelAxis.toPixel (inputDb)));
        if (inputDb > -50.0f)
            EXPECT_GT (colourDistance (seen, background), 60) << "outline of the louder input";
        else
            EXPECT_LT (colourDistance (seen, dryFill), 12) << "below the dry fill, nothing drawn over it";
    }
}

TEST_F (SpectrumDisplayTest, CurvesNeverMoreThanAQuarterPixelApartGiveNoLayer)
{
    allBandsOff();
    // 0.1 dB is about 0.2 pixel at this height.
    publish ({ { 0, -50 }, { 1, -49.9f }, { 2, -49.8f }, { 3, -49.7f }, { 4, -49.6f }, { 5, -60 } });
    const auto image = snapshot (*display);
    // Leaves 20 columns on each side and the bottom rows, where the bypass test finds the labels.
    for (int x = 20; x < image.getWidth() - 20; x += 7)
        for (int y = 11; y < image.getHeight() - 16; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            for (auto layer : { h2, h3, h4, h5 })
                ASSERT_GT (colourDistance (c, layer), 60) << x << "," << y;
        }
}

TEST_F (SpectrumDisplayTest, BlocksUpdateOnlyTheirCurvesAndBrokenBlocksAreIgnored)
{
    publish ({ { 0, -10 }, { 1, -11 }, { 2, -12 }, { 3, -13 }, { 4, -14 }, { 5, -15 } });
    // The second block carries only ids 1 and 4, so ids 0 and 5 must keep their values from the
    // first block.
    publish ({ { 1, -40 }, { 4, -41 } });
    // Reads one point, index 320, of curve k.
    auto level = [&] (int k) { return display->displayCurves.curves[k][320]; };
    EXPECT_EQ (level (0), -10.0f);
    EXPECT_EQ (level (1), -40.0f);
    EXPECT_EQ (level (4), -41.0f);
    EXPECT_EQ (level (5), -15.0f);

    // Count 7 and a size that disagrees with the count change nothing; a
    // value that is not binary is passed over.
    AnalyserCurveBlock bad;
    // Count 7 is more than the display's six curves.
    bad.count = 7;
    publishBytes (&bad, sizeof (bad));
    bad.count = 2;
    // The count says two curves but the size fits only one.
    publishBytes (&bad, AnalyserCurveBlock::bytesFor (1));
    processor->pluginData.getChildWithName (qrel::id::vd).getChildWithName (bid::acurvesetdata).setProperty (qrel::id::vd, "text", nullptr);
    // After all three bad writes the values from the good blocks remain.
    EXPECT_EQ (level (0), -10.0f);
    EXPECT_EQ (level (1), -40.0f);
}

TEST_F (SpectrumDisplayTest, BypassHidesTheLayersAndReleasingItStartsEmpty)
{
    allBandsOff();
    publish ({ { 0, -30 }, { 1, -24 }, { 2, -20 }, { 3, -16 }, { 4, -12 }, { 5, -40 } });
    auto countLayerPixels = [&]
    {
        const auto image = snapshot (*display);
        int n = 0;
        // Samples every second pixel, skipping the bottom 16 rows; any pixel well away from the
        // background counts as drawn.
        for (int y = 0; y < image.getHeight() - 16; y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                n += colourDistance (image.getPixelAt (x, y), background) > 40 ? 1 : 0;
        return n;
    };
    EXPECT_GT (countLayerPixels(), 1000);

    params().setProperty (qrel::id::bypass, true, nullptr);
    EXPECT_EQ (countLayerPixels(), 0);
    // Bypass hides the layers but keeps the curve data.
    EXPECT_EQ (display->displayCurves.curves[0][0], -30.0f); // kept while bypassed

    params().setProperty (qrel::id::bypass, false, nullptr);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (display->displayCurves.curves[k][100], -200.0f);
    EXPECT_EQ (countLayerPixels(), 0);

    // The labels stay while bypassed. (The product draws them in the ruler
    // colour, which it makes the background colour; a white ruler shows them.)
    gui->colourScheme->setColour (cid::dispruler, juce::Colours::white);
    params().setProperty (qrel::id::bypass, true, nullptr);
    const auto image = snapshot (*display);
    int labelPixels = 0;
    // Counts bright pixels in the label strip, rows height-15 up to height-5.
    for (int y = image.getHeight() - 15; y < image.getHeight() - 5; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            labelPixels += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (labelPixels, 60);
}

TEST_F (SpectrumDisplayTest, FreeRangeLiesBetweenTheNeighbouringBands)
{
    allBandsOff();
    setBand (0, { bandOn, 200.0, 2.0, 0.0 });  // 100..400 Hz
    setBand (1, { bandOn, 2000.0, 2.0, 0.0 }); // 1..4 kHz
    auto* first = display->bandViewers[0];

    struct Case
    {
        float hz;
        const qrel::BandViewer* exclude;
        float low, high, maxBw;
        int active;
    };
    // The nearest edges are 400 Hz and 1 kHz; 1000/700 ≈ 1.43 is tighter than 700/400 = 1.75, so
    // the widest band centred on 700 Hz is 2 × log2 1.43 ≈ 1.03 octaves.
    const float at700 = 2.0f * std::log2 (std::min (1000.0f / 700.0f, 700.0f / 400.0f));
    // The widest band is limited by the nearer side: at 50 Hz, 100/50 = 2 beats 50/15 ≈ 3.3,
    // giving 2 octaves. Excluding band 1 at 200 Hz opens the range to 15 Hz..1 kHz, and inside a
    // band activeBands is expected to read 1.
    const Case table[] = {
        { 700.0f, nullptr, 400.0f, 1000.0f, at700, 2 },
        { 200.0f, nullptr, 0.0f, 0.0f, 0.0f, 1 },                 // inside band 1: blocked at once
        { 400.0f, nullptr, 0.0f, 0.0f, 0.0f, 1 },                 // on its edge counts as inside
        { 200.0f, first, 15.0f, 1000.0f, 2.0f * std::log2 (1000.0f / 200.0f), 2 },
        { 50.0f, nullptr, 15.0f, 100.0f, 2.0f, 2 },
        { 10000.0f, nullptr, 4000.0f, 22000.0f, 2.0f * std::log2 (22000.0f / 10000.0f), 2 },
    };
    for (const auto& c : table)
    {
        const auto r = display->findFreeRange (c.hz, c.exclude);
        EXPECT_NEAR (r.low, c.low, 0.01f) << c.hz;
        EXPECT_NEAR (r.high, c.high, 0.01f) << c.hz;
        EXPECT_NEAR (r.maxBandwidth, c.maxBw, 1e-4f) << c.hz;
        EXPECT_EQ (r.activeBands, c.active) << c.hz;
    }

    // A tracking band holds 15..50 Hz, wherever the pitch is.
    setBand (2, { bandTrack, 27.386127, 1.7369655, 0.0 });
    // The pitch is set above 50 Hz, yet the free range still ends at 50 Hz: 40 Hz lies inside the
    // band and has no room, and 60 Hz starts its range at 50 Hz.
    vdTree().setProperty (bid::f0trackfreq, 400.0, nullptr);
    EXPECT_EQ (display->findFreeRange (40.0f, nullptr).maxBandwidth, 0.0f);
    EXPECT_NEAR (display->findFreeRange (60.0f, nullptr).low, 50.0f, 1e-4f);
}

TEST_F (SpectrumDisplayTest, TrackedPitchMovesTheUpperEdgeOfTrackingBandsOnly)
{
    // This centre and width give 15..50 Hz: √(15 × 50) ≈ 27.386 and log2(50/15) ≈ 1.737 octaves.
    setBand (1, { bandTrack, 27.386127, 1.7369655, 0.0 });
    auto* tracking = display->bandViewers[1];
    auto* plain = display->bandViewers[0];
    EXPECT_EQ (tracking->trackUpperFreq, 50.0f); // no pitch yet

    // In every row the upper edge is the larger of the pitch and 50 Hz, so pitches of 0 and 30 Hz
    // both leave it at 50.
    const std::pair<double, float> table[] = { { 30.0, 50.0f }, { 120.0, 120.0f }, { 0.0, 50.0f }, { 987.5, 987.5f } };
    for (const auto& [pitch, upper] : table)
    {
        vdTree().setProperty (bid::f0trackfreq, pitch, nullptr);
        EXPECT_EQ (tracking->trackUpperFreq, upper) << pitch;
        // A band that is not tracking keeps 50 whatever the pitch.
        EXPECT_EQ (plain->trackUpperFreq, 50.0f);
    }
}

TEST_F (SpectrumDisplayTest, BandsAreShadedAtTheirEdges)
{
    allBandsOff();
    // Brightness along a row above the gain strip, with no curves drawn.
    auto row = [&]
    {
        const auto image = snapshot (*display);
        std::vector<float> b;
        for (int x = 0; x < image.getWidth(); ++x)
            b.push_back (image.getPixelAt (x, 40).getBrightness());
        return b;
    };
    // Returns the index of the brightest pixel within reach of x, with the search window clamped
    // to the row.
    auto brightestNear = [] (const std::vector<float>& b, float x, int reach)
    {
        int best = -1;
        for (int i = std::max (0, (int) x - reach); i <= std::min ((int) b.size() - 1, (int) x + reach); ++i)
            if (best < 0 || b[(size_t) i] > b[(size_t) best])
                best = i;
        return best;
    };
    // The baseline row with every band off, against which shading is measured.
    const auto empty = row();

    // 500 Hz .. 2 kHz: strongest at both edges, untouched half way.
    setBand (0, { bandOn, 1000.0, 2.0, 0.0 });
    auto b = row();
    const float lo = display->frequencyAxis.toPixel (500.0), hi = display->frequencyAxis.toPixel (2000.0);
    EXPECT_NEAR (brightestNear (b, lo, 6), lo, 2.0f);
    EXPECT_NEAR (brightestNear (b, hi, 6), hi, 2.0f);
    // One pixel inside the lower edge must be at least 0.1 brighter than the baseline.
    EXPECT_GT (b[(size_t) lo + 1], empty[(size_t) lo + 1] + 0.1f);
    const size_t mid = (size_t) ((lo + hi) / 2);
    EXPECT_NEAR (b[mid], empty[mid], 0.01f);

    // Spanning the whole axis: no edges at all, only the edge handles'
    // lines held at the borders.
    setBand (0, { bandOn, 574.0, 11.0, 0.0 });
    EXPECT_TRUE (display->bandViewers[0]->fullRange);
    b = row();
    // Skips two pixels at each border, where the edge handles' lines are held.
    for (size_t x = 2; x + 2 < b.size(); ++x)
        ASSERT_NEAR (b[x], empty[x], 0.01f) << x;

    // Tracking: a single edge a quarter octave above the tracked pitch.
    setBand (0, { bandTrack, 27.386127, 1.7369655, 0.0 });
    vdTree().setProperty (brivane::id::f0trackfreq, 120.0, nullptr);
    b = row();
    // A quarter octave above 120 Hz is about 142.7 Hz.
    const float edge = display->frequencyAxis.toPixel (120.0 * std::exp2 (0.25));
    EXPECT_NEAR (brightestNear (b, edge, 8), edge, 2.0f);
    // 30 Hz lies below the single edge and must stay unshaded.
    const size_t left = (size_t) display->frequencyAxis.toPixel (30.0);
    EXPECT_NEAR (b[left], empty[left], 0.01f);
}

TEST_F (SpectrumDisplayTest, BrokenCurveValuesNeverReachTheGraphicsAsHugeOrNonFiniteCoordinates)
{
    AnalyserCurveBlock block;
    block.count = 6;
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 1.0e-40f };
    for (int k = 0; k < 6; ++k)
    {
        block.ids[k] = k;
        for (int i = 0; i < 640; ++i)
            block.curves[k][i] = values[(k + i) % 6];
    }
    publishBytes (&block, sizeof (block));
    // Drawing at scale 1.25 fills curvePixels, the rows checked below.
    snapshot (*display, 1.25f);
    for (const auto& row : display->curvePixels)
        for (int i = 0; i < row.size; ++i)
        {
            ASSERT_TRUE (std::isfinite (row.data[i]));
            // The row after its tilt: within the limit plus the tilt's reach.
            ASSERT_LT (std::abs (row.data[i]), 1.0e6f + 1000.0f);
        }
}
