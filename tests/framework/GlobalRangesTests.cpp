/*
 * Checks the shared parameter ranges in pr::, including the text they show and parse back, units,
 * defaults, step counts, skewed mappings to and from 0..1, and their lists of snap points with
 * levels. Decibel ranges are checked against whole and half powers of two, worked out by a local
 * helper.
 */
#include "framework/GlobalRanges.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qrel;

namespace
{
// Decibels of a gain of 2 to the power k: k=1 gives about 6.0206, k=-1 gives -6.0206 and k=8 gives
// 48.1648, the ends of gainDecibels.
double powerOfTwoDb (double k) { return 20.0 * k * std::log10 (2.0); }

// Checks the size first so that the loop cannot index past the list; entries are compared in
// order, with values within 1e-4 and levels exactly.
void expectSnapPoints (const ParameterRange& r, std::initializer_list<SnapPoint> expected)
{
    ASSERT_EQ (r.snapPoints.size(), expected.size());
    size_t i = 0;
    for (const auto& p : expected)
    {
        EXPECT_NEAR (r.snapPoints[i].value, p.value, 1e-4) << i;
        EXPECT_EQ (r.snapPoints[i].level, p.level) << i;
        ++i;
    }
}
} // namespace

TEST (GlobalRanges, TextsOfTheTable)
{
    struct Case
    {
        const ParameterRange& range;
        float value;
        juce::String text;
    };
    // Values below the first shown step read as "off" (0.1 in percent0To200), the top of some
    // integer ranges reads "++", 0 of int0To16 reads "all", and whole decibels drop their decimals
    // while -6.13 keeps them.
    const Case cases[] = {
        { pr::percent0To200, 0.0f, "off" },
        { pr::percent0To200, 0.1f, "off" },
        { pr::percent0To200, 100.0f, "100" },
        { pr::percentMinus200To200, 0.0f, "off" },
        { pr::onOff, 1.0f, "on" },
        { pr::zeroToOne, 0.5f, "0.5" },
        { pr::zeroToOne, 1.0f / 3.0f, "0.33" },
        { pr::evenInt2To18, 17.0f, "++" },
        { pr::evenInt2To18, 18.0f, "++" },
        { pr::evenInt2To18, 16.0f, "16" },
        { pr::int1To17, 17.0f, "++" },
        { pr::int0To16, 0.4f, "all" },
        { pr::int0To16, 3.0f, "3" },
        { pr::midiNote, 69.0f, "A4" },
        { pr::levelMinus40To40, -40.0f, juce::String::fromUTF8 ("-\xe2\x88\x9e") },
        { pr::levelMinus40To40, -6.0f, "-6" },
        { pr::levelMinus40To40, -6.13f, "-6.13" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.range.getText (c.value), c.text) << c.value;

    // Special words parse back to their values, regardless of case as "ALL" shows.
    EXPECT_EQ (pr::percent0To200.getValueForText ("off"), 0.0f);
    EXPECT_EQ (pr::int0To16.getValueForText ("ALL"), 0.0f);
}

TEST (GlobalRanges, PercentDisplayTextUsesTwoDigits)
{
    // The display text rounds to two significant digits, so 37.4 shows 37, 99.7 shows 100 and
    // 0.004 shows 0.
    const std::pair<float, const char*> cases[] = { { 37.4f, "37" }, { 99.7f, "100" }, { 0.5f, "0.5" }, { 5.0f, "5" }, { 0.004f, "0" } };
    for (auto [value, text] : cases)
        EXPECT_EQ (pr::percent0To100.getDisplayText (value), text) << value;
    EXPECT_EQ (pr::percent0To100.getText (37.4f), "37.4"); // the plain text keeps three digits
}

TEST (GlobalRanges, UnitsDefaultsStepsAndKinds)
{
    EXPECT_EQ (pr::onOff.getNumSteps(), 2);
    EXPECT_TRUE (pr::onOff.isDiscrete());
    EXPECT_EQ (pr::percent0To200.getUnit (0.0f), "%");
    EXPECT_EQ (pr::centsMinus50To50.getUnit (0.0f), "cnt");
    EXPECT_EQ (pr::factorMinus4To4.getUnit (0.0f), "x");
    EXPECT_EQ (pr::octaves0To8.defaultValue, 1.0f);
    EXPECT_EQ (pr::int1To16Default8.defaultValue, 8.0f);
    EXPECT_EQ (pr::zeroToTen.defaultValue, 5.0f);
    EXPECT_EQ (pr::power0p1To150.defaultValue, 2.0f);
    EXPECT_EQ (pr::int1To16.getNumSteps(), 16);
    // MIDI notes 0 to 127 give 128 steps.
    EXPECT_EQ (pr::midiNote.getNumSteps(), 128);

    // The ends are powerOfTwoDb of -1 and 8.
    EXPECT_NEAR (pr::gainDecibels.getMinimum(), -6.0206, 1e-4);
    EXPECT_NEAR (pr::gainDecibels.getMaximum(), 48.1648, 1e-4);
    EXPECT_NEAR (pr::decibelsMinus24To24.getMaximum(), 24.0824, 1e-4);
    // At half travel the range gives a quarter of its span, a square law, while power0p1To150
    // gives an eighth, a cube law.
    EXPECT_NEAR (pr::octaves0To8.convertFrom0to1 (0.5f), 0.01 + (8.0 - 0.01) * 0.25, 1e-5);
    EXPECT_NEAR (pr::power0p1To150.convertFrom0to1 (0.5f), 0.1 + (150.0 - 0.1) * 0.125, 1e-4);
}

TEST (GlobalRanges, FactorRangeHasItsCentreAtOne)
{
    // 1 maps to the middle; above it the position is 0.5 plus 0.5 times the square root of the
    // span fraction, so 2.5, halfway from 1 to 4, gives 0.5 + 0.5·sqrt(0.5).
    const std::pair<float, double> cases[] = { { 1.0f, 0.5 }, { 4.0f, 1.0 }, { -4.0f, 0.0 }, { 2.5f, 0.5 + 0.5 * std::sqrt (0.5) } };
    for (auto [value, normalised] : cases)
        EXPECT_NEAR (pr::factorMinus4To4.convertTo0to1 (value), normalised, 1e-6) << value;
}

TEST (GlobalRanges, SnapPointLists)
{
    // The list is ordered with the positive side first, then the negative side; the ends and
    // centre are level 0, the halves level 1 and the quarters level 2.
    expectSnapPoints (pr::minusOneToOne, { { 0.0f, 0 }, { 1.0f, 0 }, { 0.5f, 1 }, { 0.25f, 2 }, { 0.75f, 2 },
                                           { -1.0f, 0 }, { -0.5f, 1 }, { -0.25f, 2 }, { -0.75f, 2 } });
    // -0.6 lies 0.1 from -0.5 and 0.15 from -0.75, so the level 1 point is nearest.
    const auto nearest = pr::minusOneToOne.snapPoints.findNearest (-0.6f);
    EXPECT_EQ (nearest.value, -0.5f);
    EXPECT_EQ (nearest.level, 1);

    const auto db = [] (double k) { return (float) powerOfTwoDb (k); };
    expectSnapPoints (pr::gainDecibels, { { db (-1), 0 }, { db (0), 0 }, { db (2), 0 }, { db (4), 0 }, { db (8), 0 }, { db (6), 1 },
                                          { db (-0.5), 2 }, { db (0.5), 2 }, { db (1), 2 }, { db (3), 2 }, { db (5), 2 }, { db (7), 2 } });
    expectSnapPoints (pr::decibelsMinus24To24, { { 0, 0 }, { db (2), 0 }, { db (4), 0 }, { db (6), 1 },
                                                 { db (0.5), 2 }, { db (1), 2 }, { db (1.5), 2 }, { db (3), 2 },
                                                 { -db (2), 0 }, { -db (4), 0 }, { -db (6), 1 },
                                                 { -db (0.5), 2 }, { -db (1), 2 }, { -db (1.5), 2 }, { -db (3), 2 } });
    // Checks the helper itself: five doublings are about 30.103 dB.
    EXPECT_NEAR (db (5), 30.103, 1e-3);

    // Every C, at level 1, after the two ends.
    ASSERT_EQ (pr::midiNote.snapPoints.size(), 13u);
    // The last point is 120, the highest multiple of 12 within the 128 steps.
    EXPECT_EQ (pr::midiNote.snapPoints[12].value, 120.0f);
    EXPECT_EQ (pr::midiNote.snapPoints[12].level, 1);
}
