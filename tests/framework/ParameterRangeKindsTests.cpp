/*
 * Tests each ParameterRange kind's mapping between plain values and 0..1, its text output and its
 * text parsing. The cases cover clamping, power, symmetric-power and log curves, frequency text
 * that switches to kHz, and note names tuned by the global referencePitch. They also cover whole
 * and even integers, string options, on/off, and the soft-knee level curve checked against a
 * reference model. A last test feeds NaN and infinities to seven range objects and requires finite
 * conversions and no crash. ReferencePitchGuard restores the tuning a test changes.
 */
#include "framework/ParameterRangeKinds.h"
#include "tests/support/SoftKneeModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace qrel;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();

struct TextCase
{
    const char* text;
    float expected;
};

// The default tolerance of 0 demands an exact parse.
void expectValuesForTexts (const ParameterRange& r, std::initializer_list<TextCase> cases, float tolerance = 0.0f)
{
    for (const auto& c : cases)
        EXPECT_NEAR (r.getValueForText (c.text), c.expected, tolerance) << '"' << c.text << '"';
}

// Restores the tuning reference a test changed.
struct ReferencePitchGuard
{
    // Resets to 440 whatever the test did, so later tests read note names at the usual tuning.
    ~ReferencePitchGuard() { referencePitch = 440.0; }
};
} // namespace

TEST (ParameterRangePower, ClampsIntoTheTravelAndSquaresOut)
{
    ParameterRangePower r ({ 1.0f / 6.0f, 12.0f }, "oct");
    r.exponent = 2.0f;

    // Plain values outside 1/6..12 clamp to the ends, and NaN reads as the bottom.
    EXPECT_EQ (r.convertTo0to1 (20.0f), 1.0f);
    EXPECT_EQ (r.convertTo0to1 (0.0f), 0.0f);
    EXPECT_EQ (r.convertTo0to1 (qnan), 0.0f);

    // With exponent 2, the normalised 0.5 lands 0.5² = 0.25 of the way along the span.
    const double expectedMid = 1.0 / 6.0 + (12.0 - 1.0 / 6.0) * 0.25;
    EXPECT_NEAR (r.convertFrom0to1 (0.5f), expectedMid, 1e-5);
    EXPECT_NEAR (r.convertTo0to1 ((float) expectedMid), 0.5, 1e-6);
}

TEST (ParameterRangePowerSym, CentreSitsHalfWay)
{
    ParameterRangePowerSym r ({ -30.0f, 30.0f }, "dB");
    r.centre = 0.0f;
    r.exponent = 2.0f;

    // The curve is mirrored about the centre. 7.5 is a quarter of the half-span 30, and sqrt
    // (0.25) = 0.5 of the upper half gives 0.5 + 0.25 = 0.75.
    const std::pair<float, float> plainToNormalised[] = { { -30.0f, 0.0f }, { 0.0f, 0.5f }, { 7.5f, 0.75f }, { -7.5f, 0.25f }, { 30.0f, 1.0f } };
    for (auto [plain, normalised] : plainToNormalised)
    {
        EXPECT_NEAR (r.convertTo0to1 (plain), normalised, 1e-6) << plain;
        EXPECT_NEAR (r.convertFrom0to1 (normalised), plain, 1e-5) << normalised;
    }
}

TEST (ParameterRangeLog, EqualRatiosTakeEqualTravel)
{
    ParameterRangeLog r ({ 10.0f, 30000.0f }, "Hz");
    EXPECT_NEAR (r.convertTo0to1 (10.0f), 0.0, 1e-6);
    EXPECT_NEAR (r.convertTo0to1 (30000.0f), 1.0, 1e-6);
    // The log midpoint is the geometric mean, sqrt (10 * 30000) ≈ 547.7 Hz.
    EXPECT_NEAR (r.convertFrom0to1 (0.5f), std::sqrt (10.0 * 30000.0), 0.01);
    // 0 is read as 1e-6 Hz: far below the travel, but finite.
    EXPECT_NEAR (r.convertTo0to1 (0.0f), std::log2 (1e-6 / 10.0) / std::log2 (3000.0), 1e-5);

    r.setRange ({ 20.0f, 20000.0f });
    // After the new range, the midpoint is sqrt (20 * 20000) ≈ 632.4555.
    EXPECT_NEAR (r.convertTo0to1 (632.4555f), 0.5, 1e-6);
    EXPECT_NEAR (r.convertFrom0to1 (1.0f), 20000.0, 0.05);
}

TEST (ParameterRangeFrequency, TextCarriesKilohertzFromJustBelowOneThousand)
{
    ParameterRangeFrequency r;
    EXPECT_EQ (r.defaultValue, 1000.0f);
    EXPECT_TRUE (r.hasValueDependentUnit());

    struct Case
    {
        float value;
        const char *text, *unit;
    };
    // Text has three significant digits. 999.8 stays in Hz and prints "1000", while 999.9 already
    // switches to kHz and prints "1.00". 67.08204 prints "67.1".
    const Case cases[] = {
        { 999.8f, "1000", "Hz" }, { 999.9f, "1.00", "kHz" }, { 1500.0f, "1.5", "kHz" },
        { 67.08204f, "67.1", "Hz" }, { 20000.0f, "20", "kHz" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (r.getText (c.value), c.text) << c.value;
        EXPECT_EQ (r.getUnit (c.value), c.unit) << c.value;
        EXPECT_EQ (r.getTextWithUnit (c.value), juce::String (c.text) + " " + c.unit) << c.value;
    }
}

TEST (ParameterRangeFrequency, TextWithUnitReadsBackAsTheSameFrequency)
{
    ParameterRangeFrequency r ({ 20.0f, 20000.0f }, "Hz");
    for (float f : { 20.0f, 67.08204f, 440.0f, 999.0f, 999.9f, 1000.0f, 1234.5f, 15000.0f, 20000.0f })
    {
        const auto text = r.getTextWithUnit (f);
        // Three significant digits: within half a unit of the third digit.
        EXPECT_NEAR (r.getValueForText (text), f, f * 0.005f) << text;
    }
}

TEST (ParameterRangeFrequency, ReadsNumbersAndNoteNames)
{
    ParameterRangeFrequency r;
    // A comma reads as a decimal point and "k" multiplies by 1000. Unreadable text gives 0. Cents
    // after a note shift by 2^(cents / 1200), and c4 is 9 semitones below a4.
    expectValuesForTexts (r, {
        { "1,5k", 1500.0f }, { "440", 440.0f }, { "2.5 kHz", 2500.0f }, { "x", 0.0f },
        { "a4", 440.0f },
        { "A4+50", (float) (440.0 * std::pow (2.0, 0.5 / 12.0)) },
        { "a4-100", (float) (440.0 * std::pow (2.0, -1.0 / 12.0)) }, // g#4
        { "c4", (float) (440.0 * std::pow (2.0, -9.0 / 12.0)) },
    }, 0.01f);

    ReferencePitchGuard guard;
    // Note names follow the global reference pitch, so a4 now reads as 432.
    referencePitch = 432.0;
    EXPECT_NEAR (r.getValueForText ("a4"), 432.0f, 1e-3f);
}

TEST (ParameterRangeInt, RoundsToWholeNumbers)
{
    ParameterRangeInt r ({ 1, 16 }, {});
    EXPECT_EQ (r.convertFrom0to1 (0.5f), 9.0f); // floor (8.5 + 0.5)
    EXPECT_EQ (r.convertFrom0to1 (0.0f), 1.0f);
    // 8.6 first rounds to 9, then (9 - 1) / 15 = 8/15.
    EXPECT_NEAR (r.convertTo0to1 (8.6f), 8.0 / 15.0, 1e-6);
    // The step count is the 16 whole values of 1..16, yet this range is not discrete.
    EXPECT_EQ (r.getNumSteps(), 16);
    EXPECT_FALSE (r.isDiscrete());

    EXPECT_EQ (r.getText (2.5f), "2"); // ties to even
    EXPECT_EQ (r.getText (3.5f), "4");
    EXPECT_EQ (r.getText (-2.6f), "-3");
    // Parsing keeps the leading integer ("7.9" gives 7, " -3x" gives -3). Overlong numbers
    // saturate at the int limits.
    expectValuesForTexts (r, { { "7.9", 7.0f }, { " -3x", -3.0f }, { "abc", 0.0f },
                               { "99999999999999999999", 2147483647.0f }, { "-99999999999999999999", -2147483648.0f } });

    // MIDI notes 0..127 give 128 steps.
    EXPECT_EQ (ParameterRangeMidiNote().getNumSteps(), 128);
}

TEST (ParameterRangeEvenInt, OddValuesGoUpToTheNextEvenOne)
{
    ParameterRangeEvenInt r ({ 1, 16 }, {});
    // The bottom value 1 is odd, so it becomes 2.
    EXPECT_EQ (r.convertFrom0to1 (0.0f), 2.0f);
    EXPECT_EQ (r.convertFrom0to1 (1.0f), 16.0f);
    EXPECT_EQ (r.getText (2.0f), "2");
    EXPECT_EQ (r.getText (3.0f), "4");
    // An odd value moves away from zero: 3 gives 4, and -3 gives -4.
    expectValuesForTexts (r, { { "3", 4.0f }, { "-3", -4.0f }, { "6", 6.0f } });
}

TEST (ParameterRangeMidiNote, NamesAndNumbers)
{
    ParameterRangeMidiNote r;
    // Note 60 is C4 and 69 is A4. Values outside 0..127 give empty text.
    const std::pair<float, const char*> texts[] = { { 60.0f, "C4" }, { 0.0f, "C-1" }, { 69.0f, "A4" }, { 61.0f, "C#4" },
                                                    { 127.0f, "G9" }, { 128.0f, "" }, { -2.0f, "" }, { 1e30f, "" } };
    for (auto [value, text] : texts)
        EXPECT_EQ (r.getText (value), text) << value;
    EXPECT_EQ (r.getText (qnan), "");

    // Parsed notes and numbers are clamped into 0..127.
    expectValuesForTexts (r, { { "g9", 127.0f }, { "200", 127.0f }, { "-5", 0.0f }, { "a4", 69.0f }, { "64", 64.0f } });
}

TEST (NoteNames, FromName)
{
    // c10 would be note 132 and clamps to 127. An unknown letter, a bare "a" and empty text give
    // -1.
    const std::pair<const char*, int> cases[] = {
        { "a4", 69 }, { "D#3", 51 }, { "bb3", 58 }, { "c-1", 0 }, { "a#", 22 }, { "C4", 60 },
        { "c10", 127 }, { "x4", -1 }, { "a", -1 }, { "", -1 },
        { "c99999999999999999999", 127 }, { "c-99999999999999999999", 0 }, // saturates, no overflow
    };
    for (auto [name, note] : cases)
        EXPECT_EQ (midiNoteFromName (name), note) << name;
}

TEST (NoteNames, ToName)
{
    // Names are lower case and use flats for black keys. Notes outside 0..127 clamp to g9 or c-1.
    const std::pair<int, const char*> cases[] = { { 69, "a4" }, { 0, "c-1" }, { 127, "g9" }, { 70, "bb4" },
                                                  { 63, "eb4" }, { 200, "g9" }, { -5, "c-1" } };
    for (auto [note, name] : cases)
        EXPECT_EQ (midiNoteToName (note), name) << note;

    // Every MIDI note survives a round trip through its name.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (midiNoteFromName (midiNoteToName (note)), note);
}

TEST (ParameterRangeStrings, OptionsByIndexAndByText)
{
    ParameterRangeStrings r ({ "minimal", "match" });
    // The maximum is the index of the last option.
    EXPECT_EQ (r.getMaximum(), 1.0f);
    EXPECT_TRUE (r.isDiscrete());
    EXPECT_EQ (r.getNumSteps(), 2);

    EXPECT_EQ (r.getText (0.0f), "minimal");
    EXPECT_EQ (r.getText (1.0f), "match");
    EXPECT_EQ (r.getText (2.0f), "2");
    EXPECT_EQ (r.getText (qnan), "minimal");
    // Matching ignores case and accepts a prefix ("min") or an inner part ("atc" is only in
    // "match"). A number reads as itself, unclamped, and empty text gives 0.
    expectValuesForTexts (r, { { "MATCH", 1.0f }, { "min", 0.0f }, { "atc", 1.0f }, { "5", 5.0f }, { "", 0.0f } });

    ParameterRangeStrings single ({ "only" }); // a zero-width range must not divide by zero
    EXPECT_EQ (single.convertTo0to1 (0.0f), 0.0f);
}

TEST (ParameterRangeOnOff, TwoStates)
{
    ParameterRangeOnOff r;
    EXPECT_EQ (r.getText (-1.0f), "off");
    EXPECT_EQ (r.getText (1.0f), "on");
    EXPECT_EQ (r.convertTo0to1 (-1.0f), 1.0f);
    EXPECT_EQ (r.convertTo0to1 (qnan), 0.0f);
    // Any nonzero normalised value reads as on.
    EXPECT_EQ (r.convertFrom0to1 (0.3f), 1.0f);
    EXPECT_EQ (r.convertFrom0to1 (0.0f), 0.0f);
    EXPECT_EQ (r.getNumSteps(), 2);
    EXPECT_TRUE (r.isDiscrete());

    // A number reads as itself, with a comma as decimal point, and is not clamped to 0..1.
    expectValuesForTexts (r, { { "On", 1.0f }, { "true", 1.0f }, { "yes", 1.0f }, { "Yes", 0.0f }, { "off", 0.0f },
                               { "false", 0.0f }, { "no", 0.0f }, { "none", 0.0f }, { "0,5", 0.5f }, { "2", 2.0f } });
}

namespace
{
// The product's harmonic-level travel: -80..12 dB, knee at -20 dB at 0.4, width 0.1.
std::unique_ptr<ParameterRangeMixerSoftkneeLevel> productLevelRange()
{
    auto r = std::make_unique<ParameterRangeMixerSoftkneeLevel> (juce::Range<float> (-80.0f, 12.0f), "dB");
    r->kneeNormalised = 0.4f;
    r->kneeDecibels = -20.0f;
    r->kneeWidth = 0.1f;
    return r;
}

double referenceLevelTo0to1 (double x) { return softKneeLevelPosition (x); }
} // namespace

TEST (ParameterRangeMixerSoftkneeLevel, MatchesTheKneeCurve)
{
    auto r = productLevelRange();

    // -80..-20 dB maps in a straight line onto 0..0.4, so -35 dB, 45/60 of the way, gives 0.3.
    // -20..12 maps onto 0.4..1, so 0 dB gives 0.4 + 20/32 * 0.6 = 0.775. At the knee itself, -20
    // dB sits above the corner at 0.4253.
    const std::pair<float, double> points[] = { { -80.0f, 0.0 }, { -35.0f, 0.3 }, { -20.0f, 0.4253 },
                                                { -14.6667f, 0.5 }, { 0.0f, 0.775 }, { 12.0f, 1.0 } };
    for (auto [db, normalised] : points)
        EXPECT_NEAR (r->convertTo0to1 (db), normalised, 1e-4) << db;
    // Because of the knee, the inverse of 0.4 is -22.4167 dB rather than -20.
    EXPECT_NEAR (r->convertFrom0to1 (0.4f), -22.4167, 1e-3);

    // Sweeps the whole travel in 0.25 dB steps against the reference model and checks each round
    // trip.
    for (float db = -80.0f; db <= 12.0f; db += 0.25f)
    {
        EXPECT_NEAR (r->convertTo0to1 (db), referenceLevelTo0to1 (db), 2e-6) << db;
        EXPECT_NEAR (r->convertFrom0to1 (r->convertTo0to1 (db)), db, 2e-4) << db;
    }

    // NaN reads as the bottom in both directions.
    EXPECT_EQ (r->convertTo0to1 (qnan), 0.0f);
    EXPECT_EQ (r->convertFrom0to1 (qnan), -80.0f);
}

TEST (ParameterRangeKinds, NonFiniteInputNeverComesOutNonFinite)
{
    ParameterRangePower power ({ 0.1f, 150.0f }, {});
    power.exponent = 3.0f;
    ParameterRangePowerSym sym ({ -4.0f, 4.0f }, {});
    sym.centre = 1.0f;
    sym.exponent = 2.0f;
    ParameterRangeFrequency frequency;
    ParameterRangeInt integer ({ 1, 16 }, {});
    ParameterRangeEvenInt even ({ 2, 18 }, {});
    ParameterRangeStrings strings ({ "a", "b" });
    auto level = productLevelRange();

    // The seven range objects here cover six kinds; on/off is not among them.
    const ParameterRange* ranges[] = { &power, &sym, &frequency, &integer, &even, &strings, level.get() };
    for (auto* r : ranges)
    {
        for (float x : { qnan, inf, -inf })
        {
            // The unit text only labels a failure message with the range it came from.
            EXPECT_TRUE (std::isfinite (r->convertTo0to1 (x))) << r->getUnit (0.0f) << ' ' << x;
            EXPECT_TRUE (std::isfinite (r->convertFrom0to1 (x))) << r->getUnit (0.0f) << ' ' << x;
            // Text output for non-finite input is not checked, only that it returns.
            r->getText (x); // must not crash
        }
        // Parse results are not checked; these calls must only return.
        for (auto text : { "nan", "-inf", "1e400", "a4+nan", "99999999999999999999999" })
            r->getValueForText (text);
    }
}
