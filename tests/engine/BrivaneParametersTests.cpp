/*
 * Checks the product's value ranges and state restore without a host. Range tests compare units,
 * defaults, text formatting and parsing, normalised positions and each range's snap points, whose
 * values and levels must match in the listed order. The last test feeds setStateInformation an XML
 * chunk keyed by tree property names and reads the resulting engine slots.
 */
#include "engine/BrivaneAudioProcessor.h"
#include "engine/BrivaneParameters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brivane;

namespace
{
// Requires the same count, then compares value and level position by position, so the same points
// in another order fail.
void expectSnapPoints (const qrel::ParameterRange& r, std::initializer_list<qrel::SnapPoint> expected)
{
    ASSERT_EQ (r.snapPoints.size(), expected.size());
    size_t i = 0;
    for (const auto& p : expected)
    {
        EXPECT_EQ (r.snapPoints[i].value, p.value) << i;
        EXPECT_EQ (r.snapPoints[i].level, p.level) << i;
        ++i;
    }
}
} // namespace

TEST (ProductRanges, HarmonicLevel)
{
    const auto& r = mixerLevelRange;
    EXPECT_EQ (r.getUnit (0.0f), "dB");
    EXPECT_EQ (r.defaultValue, 0.0f);

    // -80 is the bottom of the travel.
    const std::pair<float, juce::String> texts[] = {
        { -80.0f, juce::String::fromUTF8 ("-\xe2\x88\x9e") },
        { -79.9f, juce::String::fromUTF8 ("-\xe2\x88\x9e") }, // within 0.001 of the travel
        { -12.041f, "-12" },                                   // two significant digits
        { -3.5f, "-3.5" },
        { 0.0f, "0" },
        { 12.0f, "12" },
    };
    for (const auto& [value, text] : texts)
        EXPECT_EQ (r.getText (value), text) << value;
    // Parsing maps the minusInfinity text back to the bottom, -80.
    EXPECT_EQ (r.getValueForText (juce::String::fromUTF8 ("-\xe2\x88\x9e")), -80.0f);
    // A comma decimal separator is accepted: -6,5 reads as -6.5.
    EXPECT_EQ (r.getValueForText ("-6,5"), -6.5f);

    // Knee at -20 dB sits near 0.4 of the travel; 0 dB at 0.775.
    EXPECT_NEAR (r.convertTo0to1 (-20.0f), 0.4253, 1e-4);
    EXPECT_NEAR (r.convertTo0to1 (0.0f), 0.775, 1e-6);

    // Level 0 snap points come first, then level 1, then level 2.
    expectSnapPoints (r, { { -80, 0 }, { 0, 0 }, { 12, 0 },
                           { -60, 1 }, { -48, 1 }, { -24, 1 }, { -12, 1 }, { -6, 1 }, { 6, 1 },
                           { -36, 2 }, { -18, 2 }, { -3, 2 }, { 3, 2 } });
}

TEST (ProductRanges, BandWidthFrequencyGainDriveAndPhaseMode)
{
    // The float minimum is compared exactly with 1.0f / 6.0f.
    EXPECT_EQ (bandWidthRange.getMinimum(), 1.0f / 6.0f);
    EXPECT_EQ (bandWidthRange.getUnit (1.0f), "oct");
    EXPECT_EQ (bandWidthRange.defaultValue, 1.0f);
    // Square law: position 0.5 gives 1/6 + 11.8333 * 0.25 ≈ 3.125 octaves.
    EXPECT_NEAR (bandWidthRange.convertFrom0to1 (0.5f), 1.0 / 6.0 + (12.0 - 1.0 / 6.0) * 0.25, 1e-5);
    expectSnapPoints (bandWidthRange, { { 0.01f, 0 }, { 1, 0 }, { 4, 0 }, { 0.1f, 1 }, { 0.25f, 1 }, { 0.5f, 1 }, { 2, 1 },
                                        { 0.02f, 2 }, { 0.05f, 2 }, { 0.2f, 2 }, { 0.5f, 2 } });

    // Logarithmic: the geometric mean of 20 Hz and 20 kHz, about 632.5 Hz, sits at the middle.
    EXPECT_NEAR (bandFreqRange.convertTo0to1 (std::sqrt (20.0f * 20000.0f)), 0.5, 1e-6);
    EXPECT_EQ (bandFreqRange.getTextWithUnit (1500.0f), "1.5 kHz");
    // Below 1 kHz the text is in Hz with one decimal; 67.08204 is band 1's default centre.
    EXPECT_EQ (bandFreqRange.getTextWithUnit (67.08204f), "67.1 Hz");
    EXPECT_TRUE (bandFreqRange.snapPoints.empty());

    EXPECT_EQ (bandGainRange.getUnit (0.0f), "dB");
    // 0 dB at the middle and 10 dB at 0.75.
    EXPECT_FLOAT_EQ (bandGainRange.convertTo0to1 (0.0f), 0.5f);
    EXPECT_FLOAT_EQ (bandGainRange.convertTo0to1 (10.0f), 0.75f);
    expectSnapPoints (bandGainRange, { { 0, 0 }, { 20, 0 }, { 6, 1 }, { 12, 1 }, { 18, 1 }, { 3, 2 }, { 9, 2 }, { 15, 2 },
                                       { -20, 0 }, { -6, 1 }, { -12, 1 }, { -18, 1 }, { -3, 2 }, { -9, 2 }, { -15, 2 } });

    EXPECT_FLOAT_EQ (driveRange.convertTo0to1 (0.0f), 0.5f);
    EXPECT_FLOAT_EQ (driveRange.convertTo0to1 (7.5f), 0.75f);
    EXPECT_FLOAT_EQ (driveRange.convertFrom0to1 (0.25f), -7.5f);
    expectSnapPoints (driveRange, { { 30, 0 }, { 6, 0 }, { 3, 1 }, { 12, 1 }, { 18, 1 }, { 24, 1 },
                                    { -30, 0 }, { -6, 0 }, { -3, 1 }, { -12, 1 }, { -18, 1 }, { -24, 1 } });
    // 0.5 lies 2.5 from 3 and 3.5 from -3, so 3 is the nearest.
    EXPECT_EQ (driveRange.snapPoints.findNearest (0.5f).value, 3.0f); // 0 is no snap point

    EXPECT_EQ (phaseModeRange.getText (0.0f), "minimal");
    EXPECT_EQ (phaseModeRange.getText (1.0f), "match");
    // Parsing ignores case: Match gives 1.
    EXPECT_EQ (phaseModeRange.getValueForText ("Match"), 1.0f);
    EXPECT_TRUE (phaseModeRange.isDiscrete());

    // Sizes are indexed from largest to smallest.
    EXPECT_EQ (guiSizeNames[0], "large");
    EXPECT_EQ (guiSizeNames[1], "normal");
    EXPECT_EQ (guiSizeNames[2], "small");
}

TEST (ProductState, AStoredSessionRestoresUnderItsPropertyNames)
{
    // Sessions and preset files store each parameter under its property
    // name: a chunk written by an earlier version must reach the slots.
    BrivaneAudioProcessor p;
    // A plugindata root with a params child whose attributes use tree property names; only five
    // values are set.
    const juce::String chunk = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<plugindata magic=\"Brivane\" version=\"0.9.0\" pluginversion=\"1.1.2\">"
                               "<params level_h1=\"-6\" solo_h5=\"1\" band4mode=\"2\" band2bw=\"3\" stereospread=\"-0.5\"/>"
                               "</plugindata>";
    // The length is the UTF-8 byte count, which for this ASCII text equals the character count.
    p.setStateInformation (chunk.toRawUTF8(), int (chunk.getNumBytesAsUTF8()));

    EXPECT_FLOAT_EQ (p.slotValue (brivane::slot::levelH1), -6.0f);
    // Property names number from 1 while slot offsets start at 0: solo_h5 is soloH1 + 4, band4mode
    // is bandMode(3) and band2bw is bandWidth(1).
    EXPECT_FLOAT_EQ (p.slotValue (brivane::slot::soloH1 + 4), 1.0f);
    // Track mode 2 survives the restore into the slot.
    EXPECT_FLOAT_EQ (p.slotValue (brivane::slot::bandMode (3)), 2.0f);
    EXPECT_FLOAT_EQ (p.slotValue (brivane::slot::bandWidth (1)), 3.0f);
    EXPECT_FLOAT_EQ (p.slotValue (brivane::slot::spread), -0.5f);
}
