#pragma once

#include "framework/ParameterRange.h"

namespace qrel
{
// Note number of a name such as "a4", "D#3", "bb3" or "c-1" (A4 = 69),
// clamped to 0..127; -1 when the text is not a note name.
int midiNoteFromName (const juce::String& name);

// Lower-case name of a note number (clamped to 0..127), flats for E flat and
// B flat: 69 gives "a4", 70 "bb4", 0 "c-1".
std::string midiNoteToName (int note);

// Power-law mapping: normalised = t^(1/exponent), finer resolution near the minimum.
class ParameterRangePower : public ParameterRange
{
public:
    using ParameterRange::ParameterRange;
    ParameterRangePower (ParameterRangePower&&) noexcept = default;
    ParameterRangePower& operator= (ParameterRangePower&&) noexcept = default;

    // Clamped to 0..1 (NaN gives 0).
    float convertTo0to1 (float value) const noexcept override;
    float convertFrom0to1 (float normalised) const noexcept override;

    float exponent = 1.0f;
};

// Power law on both sides of a centre that sits at normalised 0.5.
class ParameterRangePowerSym : public ParameterRange
{
public:
    using ParameterRange::ParameterRange;
    ParameterRangePowerSym (ParameterRangePowerSym&&) noexcept = default;
    ParameterRangePowerSym& operator= (ParameterRangePowerSym&&) noexcept = default;

    float convertTo0to1 (float value) const noexcept override;
    float convertFrom0to1 (float normalised) const noexcept override;

    float centre = 0.0f;
    float exponent = 1.0f;
};

// Logarithmic mapping: equal ratios take equal travel. The minimum must be above 0.
class ParameterRangeLog : public ParameterRange
{
public:
    ParameterRangeLog (juce::Range<float> minMax, juce::String unitText);
    ParameterRangeLog (ParameterRangeLog&&) noexcept = default;
    ParameterRangeLog& operator= (ParameterRangeLog&&) noexcept = default;

    float convertTo0to1 (float value) const noexcept override;
    float convertFrom0to1 (float normalised) const noexcept override;
    void setRange (juce::Range<float> minMax) override;

    float log2Min = 0.0f;
    float log2Span = 1.0f;
    float inverseLog2Span = 1.0f;

private:
    void updateCaches() noexcept;
};

// Frequency in Hz on a logarithmic scale; shows kHz from 999.9 Hz on and reads
// numbers ("1,5k") and note names with optional cents ("a4", "A4+50").
class ParameterRangeFrequency : public ParameterRangeLog
{
public:
    // 10 Hz .. 30 kHz, default 1 kHz, snap points at the third-octave centres.
    ParameterRangeFrequency();
    ParameterRangeFrequency (juce::Range<float> minMax, juce::String unitText);
    ParameterRangeFrequency (ParameterRangeFrequency&&) noexcept = default;
    ParameterRangeFrequency& operator= (ParameterRangeFrequency&&) noexcept = default;

    juce::String getText (float value) const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getUnit (float value) const override;
    bool hasValueDependentUnit() const override { return true; }
};

// Whole numbers; values round to the nearest integer.
class ParameterRangeInt : public ParameterRange
{
public:
    ParameterRangeInt (juce::Range<int> minMax, juce::String unitText);
    ParameterRangeInt (ParameterRangeInt&&) noexcept = default;
    ParameterRangeInt& operator= (ParameterRangeInt&&) noexcept = default;

    float convertTo0to1 (float value) const noexcept override;
    float convertFrom0to1 (float normalised) const noexcept override;
    juce::String getText (float value) const override;
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override;

protected:
    ParameterRangeInt() = default;
};

// Even whole numbers: odd values go up to the next even one.
class ParameterRangeEvenInt : public ParameterRangeInt
{
public:
    using ParameterRangeInt::ParameterRangeInt;
    ParameterRangeEvenInt (ParameterRangeEvenInt&&) noexcept = default;
    ParameterRangeEvenInt& operator= (ParameterRangeEvenInt&&) noexcept = default;

    float convertFrom0to1 (float normalised) const noexcept override;
    juce::String getText (float value) const override;
    float getValueForText (const juce::String& text) const override;
};

// Note numbers 0..127, shown as names ("C4" for 60).
class ParameterRangeMidiNote : public ParameterRangeInt
{
public:
    ParameterRangeMidiNote();
    ParameterRangeMidiNote (ParameterRangeMidiNote&&) noexcept = default;
    ParameterRangeMidiNote& operator= (ParameterRangeMidiNote&&) noexcept = default;

    juce::String getText (float value) const override;
    float getValueForText (const juce::String& text) const override;
};

// A choice between named options, indexed from 0.
class ParameterRangeStrings : public ParameterRangeInt
{
public:
    explicit ParameterRangeStrings (std::vector<juce::String> optionTexts);
    ParameterRangeStrings (ParameterRangeStrings&&) noexcept = default;
    ParameterRangeStrings& operator= (ParameterRangeStrings&&) noexcept = default;

    juce::String getText (float value) const override;
    // Exact option (any case), else the first option containing the text, else a number.
    float getValueForText (const juce::String& text) const override;
    bool isDiscrete() const override { return true; }

    std::vector<juce::String> options;
};

// Two states: any non-zero value is on.
class ParameterRangeOnOff : public ParameterRange
{
public:
    ParameterRangeOnOff() = default;
    ParameterRangeOnOff (ParameterRangeOnOff&&) noexcept = default;
    ParameterRangeOnOff& operator= (ParameterRangeOnOff&&) noexcept = default;

    float convertTo0to1 (float value) const noexcept override;
    float convertFrom0to1 (float normalised) const noexcept override;
    juce::String getText (float value) const override;
    // "on", "true", "yes" read as 1; "off", "false", "no" as 0; else the number.
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
};

// Mixer-fader level in dB: linear in dB below and above a knee, joined by a
// quadratic Bezier curve with control points (f, a - c), (b, a), (u, a + c) that
// touches both lines, so the travel has no kink. The two conversions are exact
// inverses.
class ParameterRangeMixerSoftkneeLevel : public ParameterRange
{
public:
    using ParameterRange::ParameterRange;
    ParameterRangeMixerSoftkneeLevel (ParameterRangeMixerSoftkneeLevel&&) noexcept = default;
    ParameterRangeMixerSoftkneeLevel& operator= (ParameterRangeMixerSoftkneeLevel&&) noexcept = default;

    float convertTo0to1 (float value) const noexcept override;
    float convertFrom0to1 (float normalised) const noexcept override;

    float kneeNormalised = 0.5f; // a: where the knee sits on the travel
    float kneeDecibels = 0.0f;   // b: the level at the knee
    float kneeWidth = 0.1f;      // c: half the curve's extent, normalised
};

} // namespace qrel
