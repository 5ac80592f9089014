/*
 * Checks number formatting, comma-to-point text fixing, ParameterRange's linear 0-to-1 mapping
 * with its text rules, and SnapPointList ordering and lookup. Each test builds a fresh range or
 * list, sets value texts, functions, snap points or listeners, then checks conversions and text
 * through the public calls. Text comes from, in order: a user function, a value text matched
 * within a normalised tolerance, then formatNumber. Non-finite input, degenerate ranges and moves
 * are checked to give bounded results and to leave no shared state.
 */
#include "framework/ParameterRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

using namespace qrel;

namespace
{
// Shared by the non-finite, text-parsing and snap tests; quiet_NaN is not constexpr here, so qnan
// is a plain const.
constexpr float inf = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (FormatNumber, SignificantDigitsRoundTripAndStripping)
{
    struct Case
    {
        double value;
        int digits;
        // Passed to formatNumber in this order; the cases show that strip true with roundTrip
        // false keeps significant digits past the leading zeros ("0.00123"), while roundTrip true
        // with strip false keeps trailing zeros ("0.00").
        bool strip, roundTrip;
        const char* expected;
    };
    const Case cases[] = {
        { 1.0, 3, false, true, "1" },
        { 1.2345, 3, false, true, "1.23" },
        { -1.2345, 3, false, true, "-1.23" },
        { 0.5, 3, false, true, "0.5" },
        { 999.9, 3, false, true, "1000" },  // rounds up to a fourth integer digit
        { 99.8, 3, false, true, "100" },   // counts as three integer digits
        { 0.001234, 3, false, true, "0.00" }, // does not read back, zeros stay
        { 100.0, 3, false, true, "100" },
        { 2.004, 3, false, true, "2.00" },
        { 2.0, 3, false, true, "2" },
        { 0.0, 3, false, true, "0" },
        { 1.0 / 3.0, 3, false, true, "0.33" },
        { 0.001234, 6, true, false, "0.00123" },
        { 0.005, 6, true, false, "0" },  // tiny value ending in '0'
        { 37.4, 2, true, false, "37" },
        { 99.7, 2, true, false, "100" },
        { 2.5, 4, false, false, "2.500" },
        { -1e-6, 2, false, true, "0" },        // no "-0" for rounding noise around 0
        { -0.001234, 3, false, true, "0.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatNumber (c.value, c.digits, c.strip, c.roundTrip), c.expected)
            << c.value << " digits " << c.digits;
}

TEST (FormatNumber, ExtremesStayInsideTheBuffer)
{
    EXPECT_EQ (formatNumber (std::numeric_limits<double>::infinity(), 3, true, true), "inf");
    EXPECT_EQ (formatNumber (-std::numeric_limits<double>::infinity(), 3, true, false), "-inf");
    EXPECT_NE (formatNumber (std::nan (""), 3, true, true).find ("nan"), std::string::npos);

    const auto huge = formatNumber (1e300, 3, false, true);
    EXPECT_LE (huge.size(), 63u);
    EXPECT_EQ (huge.substr (0, 2), "10");
    // Even a million requested digits for a tiny value must stay within the 63-character bound.
    EXPECT_LE (formatNumber (1e-300, 1000000, false, true).size(), 63u);
}

TEST (WithDecimalPoint, ReplacesOnlyTheFirstComma)
{
    EXPECT_EQ (withDecimalPoint ("2,5"), "2.5");
    // Only the first comma becomes a point, so "1,2,3" keeps its second comma.
    EXPECT_EQ (withDecimalPoint ("1,2,3"), "1.2,3");
    EXPECT_EQ (withDecimalPoint ("abc"), "abc");
}

TEST (ParameterRangeBase, DefaultRangeIsIdentityOnZeroToOne)
{
    ParameterRange r;
    EXPECT_FLOAT_EQ (r.convertTo0to1 (0.25f), 0.25f);
    EXPECT_FLOAT_EQ (r.convertFrom0to1 (0.25f), 0.25f);
    // The default range is [0, 1] with no clamping, so 1.5 maps to itself.
    EXPECT_FLOAT_EQ (r.convertTo0to1 (1.5f), 1.5f); // not clamped
    EXPECT_TRUE (r.getUnit (0.0f).isEmpty());
    EXPECT_EQ (r.getNumSteps(), 0);
    EXPECT_FALSE (r.isDiscrete());
    EXPECT_EQ (r.getText (0.25f), "0.25");
    EXPECT_EQ (r.getDisplayText (0.25f), "0.25");
}

TEST (ParameterRangeBase, LinearMappingOfAnOffsetRange)
{
    ParameterRange r ({ -20.0f, 20.0f }, "dB");
    EXPECT_FLOAT_EQ (r.convertTo0to1 (-20.0f), 0.0f);
    // (10 - (-20)) / 40 = 0.75.
    EXPECT_FLOAT_EQ (r.convertTo0to1 (10.0f), 0.75f);
    // -20 + 0.25 * 40 = -10.
    EXPECT_FLOAT_EQ (r.convertFrom0to1 (0.25f), -10.0f);
    EXPECT_EQ (r.getUnit (5.0f), "dB");
    EXPECT_EQ (r.getTextWithUnit (5.0f), "5"); // fixed unit travels as the label
}

TEST (ParameterRangeBase, TextToValue)
{
    ParameterRange r;
    struct Case
    {
        const char* text;
        float expected;
    };
    // "abc" gives 0, a trailing unit is ignored, and "1e400" overflows float to infinity.
    const Case cases[] = { { "2,5", 2.5f }, { "abc", 0.0f }, { "1.5 dB", 1.5f }, { "-inf", -inf }, { "1e400", inf } };
    for (const auto& c : cases)
        EXPECT_EQ (r.getValueForText (c.text), c.expected) << c.text;
}

TEST (ParameterRangeBase, ValueTextsCoverAToleranceOnTheNormalisedScale)
{
    ParameterRange r ({ 0.0f, 200.0f }, "%");
    r.setValueText (0.0f, "off");

    EXPECT_EQ (r.getText (0.0f), "off");
    // The tolerance applies to the normalised value: 0.1 / 200 = 0.0005, which is within 0.001,
    // while 0.5 / 200 = 0.0025 is not.
    EXPECT_EQ (r.getText (0.1f), "off"); // 0.1 / 200 is within 0.001
    EXPECT_EQ (r.getText (0.5f), "0.5");
    EXPECT_EQ (r.getPreciseText (0.1f), "off");
    // The precise text carries more digits: 12.3456789 becomes six significant digits.
    EXPECT_EQ (r.getPreciseText (12.3456789f), "12.3457");
    // Value-text lookup ignores case.
    EXPECT_EQ (r.getValueForText ("OFF"), 0.0f);

    r.setValueText (0.0f, "none");
    // A second text for the same value replaces the first rather than adding an entry.
    ASSERT_EQ (r.valueTexts.size(), 1u);
    EXPECT_EQ (r.getText (0.0f), "none");
}

TEST (ParameterRangeBase, FunctionsOverrideTextRules)
{
    ParameterRange r;
    r.setValueText (0.0f, "off");
    r.valueToText = [] (float v) { return juce::String (juce::roundToInt (v * 10.0f)) + "!"; };
    r.textToValue = [] (const juce::String& t) { return t.getFloatValue() * 2.0f; };
    r.displayText = [] (float) { return juce::String ("shown"); };

    EXPECT_EQ (r.getText (0.0f), "0!");       // before the value text
    EXPECT_EQ (r.getPreciseText (0.0f), "off"); // functions not consulted
    // The comma is fixed before textToValue runs: "1,5" becomes "1.5", and 1.5 * 2 = 3.
    EXPECT_EQ (r.getValueForText ("1,5"), 3.0f); // after the comma fix
    EXPECT_EQ (r.getDisplayText (0.5f), "shown");
}

TEST (ParameterRangeBase, SetRangeTellsListenersOnlyOnAChange)
{
    struct Counter : ParameterRange::Listener
    {
        int calls = 0;
        void rangeChanged() override { ++calls; }
    } a, b;

    // An empty unit is passed as {}.
    ParameterRange r ({ 0.0f, 10.0f }, {});
    r.addListener (&a);
    r.addListener (&b);

    r.setRange ({ 0.0f, 10.0f });
    // Setting an equal range must not notify anyone.
    EXPECT_EQ (a.calls + b.calls, 0);

    r.setRange ({ 0.0f, 20.0f });
    EXPECT_EQ (a.calls, 1);
    EXPECT_EQ (b.calls, 1);
    // The new range takes effect at once: 10 / 20 = 0.5.
    EXPECT_FLOAT_EQ (r.convertTo0to1 (10.0f), 0.5f);

    r.removeListener (&b);
    r.setRange ({ -5.0f, 20.0f });
    EXPECT_EQ (a.calls, 2);
    EXPECT_EQ (b.calls, 1);
}

TEST (ParameterRangeBase, NonFiniteInputGivesBoundedResults)
{
    ParameterRange r ({ -20.0f, 20.0f }, "dB");
    // NaN maps to the low end; infinities clamp to the ends, both ways.
    EXPECT_EQ (r.convertTo0to1 (qnan), 0.0f);
    EXPECT_EQ (r.convertTo0to1 (inf), 1.0f);
    EXPECT_EQ (r.convertTo0to1 (-inf), 0.0f);
    EXPECT_EQ (r.convertFrom0to1 (qnan), -20.0f);
    EXPECT_EQ (r.convertFrom0to1 (inf), 20.0f);
    EXPECT_FALSE (r.getText (qnan).isEmpty());

    ParameterRange degenerate ({ 3.0f, 3.0f }, {});
    // A zero-width range must not divide by zero: it maps every value to 0 and back to its start.
    EXPECT_EQ (degenerate.convertTo0to1 (3.0f), 0.0f);
    EXPECT_EQ (degenerate.convertFrom0to1 (0.7f), 3.0f);
}

TEST (ParameterRangeBase, MoveTakesEverythingAndEmptiesTheSource)
{
    ParameterRange a ({ 0.0f, 200.0f }, "%");
    a.setValueText (0.0f, "off");
    a.setSnapPoints (false, { 0.0f, 100.0f }, {}, {});
    a.displayText = [] (float) { return juce::String ("d"); };
    a.defaultValue = 100.0f;
    a.significantDigits = 2;

    ParameterRange b (std::move (a));
    EXPECT_EQ (b.getText (0.0f), "off");
    EXPECT_EQ (b.getUnit (1.0f), "%");
    EXPECT_EQ (b.snapPoints.size(), 2u);
    EXPECT_EQ (b.getDisplayText (5.0f), "d");
    EXPECT_EQ (b.defaultValue, 100.0f);
    EXPECT_EQ (b.significantDigits, 2);
    // The moved range keeps its mapping: 50 / 200 = 0.25.
    EXPECT_FLOAT_EQ (b.convertTo0to1 (50.0f), 0.25f);

    // The source is left empty, so it can hold no functions or texts shared with b.
    EXPECT_TRUE (a.valueTexts.empty());
    EXPECT_TRUE (a.snapPoints.empty());
    EXPECT_FALSE ((bool) a.displayText);
    EXPECT_TRUE (a.unit.isEmpty());
}

TEST (SnapPoints, AssignKeepsOrderAndMirrorsOnce)
{
    SnapPointList list;
    list.assign (true, { 0.0f, 1.0f }, { 0.5f }, { 0.25f, 0.75f });

    // Level follows the argument: 0, then 1, then 2, in the given order. The mirror appends the
    // negated points in the same order; 0 gets no mirror.
    const SnapPoint expected[] = { { 0.0f, 0 }, { 1.0f, 0 }, { 0.5f, 1 }, { 0.25f, 2 }, { 0.75f, 2 },
                                   { -1.0f, 0 }, { -0.5f, 1 }, { -0.25f, 2 }, { -0.75f, 2 } };
    ASSERT_EQ (list.size(), std::size (expected));
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].value, expected[i].value) << i;
        EXPECT_EQ (list[i].level, expected[i].level) << i;
    }

    // A second assign replaces; duplicates stay; no mirror leaves negatives out.
    list.assign (false, { 2.0f, 2.0f }, {}, { -3.0f });
    // Two copies of 2 plus -3 give three entries.
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[2].value, -3.0f);
}

TEST (SnapPoints, FindNearestPrefersTheFirstOfEqualDistances)
{
    SnapPointList list;
    list.assign (true, { 0.0f, 1.0f }, { 0.5f }, { 0.25f, 0.75f });

    struct Case
    {
        float value, point;
        int level;
    };
    const Case cases[] = {
        { 0.3f, 0.25f, 2 },
        { 0.375f, 0.5f, 1 }, // 0.5 and 0.25 are equally close; 0.5 is listed first
        { -0.6f, -0.5f, 1 },
        { 100.0f, 1.0f, 0 },
    };
    for (const auto& c : cases)
    {
        const auto p = list.findNearest (c.value);
        EXPECT_EQ (p.value, c.point) << c.value;
        EXPECT_EQ (p.level, c.level) << c.value;
    }

    // When no point is chosen (NaN, a value as far off as 2e10, or an empty list), the input comes
    // back unchanged at level 2, while 100 still snaps to 1.0.
    const auto fromNaN = list.findNearest (qnan);
    EXPECT_TRUE (std::isnan (fromNaN.value));
    EXPECT_EQ (fromNaN.level, 2);

    const auto far = list.findNearest (2e10f);
    EXPECT_EQ (far.value, 2e10f);
    EXPECT_EQ (far.level, 2);

    SnapPointList none;
    const auto p = none.findNearest (0.3f);
    EXPECT_EQ (p.value, 0.3f);
    EXPECT_EQ (p.level, 2);
}
