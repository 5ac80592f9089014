#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace qrel
{
// Tuning reference (frequency of A4 in Hz) and its base-2 logarithm, one pair
// per loaded library. The processor base sets them from the "tuning" setting;
// the frequency range's note-name input reads the pitch.
extern double referencePitch;
extern double referencePitchLog2;

// The text with its first ',' replaced by '.', so "2,5" reads as 2.5.
juce::String withDecimalPoint (const juce::String& text);

// A text's leading number as a float; beyond float's range it becomes an
// infinity instead of the undefined narrowing conversion.
float textToFloat (const juce::String& text) noexcept;

// Fixed-notation text of a value with about `significantDigits` significant
// digits (integer digits always shown). With roundTripCheck, trailing zeros are
// stripped only when the printed text reads back as the value; otherwise
// `stripTrailingZeros` decides, and tiny values ending in '0' print as "0".
std::string formatNumber (double value, int significantDigits, bool stripTrailingZeros, bool roundTripCheck);

struct SnapPoint
{
    float value;
    int32_t level; // 0 main points, 1 secondary, 2 finest
};

// Points a control may snap to, in the order they were given (not sorted).
class SnapPointList
{
public:
    // Lists level 0, then level 1, then level 2; with mirrorNegative every
    // non-zero point listed so far gets its negative at the same level.
    void assign (bool mirrorNegative, std::vector<float> level0, std::vector<float> level1, std::vector<float> level2);

    // The closest point; the first of equally close points wins. Without any
    // point closer than 1e10 (or for NaN) the value itself at level 2.
    SnapPoint findNearest (float value) const;

    void clear() noexcept { points.clear(); }
    size_t size() const noexcept { return points.size(); }
    bool empty() const noexcept { return points.empty(); }
    const SnapPoint& operator[] (size_t i) const noexcept { return points[i]; }
    std::vector<SnapPoint>::const_iterator begin() const noexcept { return points.begin(); }
    std::vector<SnapPoint>::const_iterator end() const noexcept { return points.end(); }

    std::vector<SnapPoint> points;
};

// The values of one parameter: the plain range in its own unit, the mapping to
// and from the normalised 0..1 value hosts and controls use, text conversion,
// unit, default, snap points and fixed texts for chosen values.
//
// Configured once by its builder, then only read: the const operations run on
// any thread without locks; the two conversions are audio-thread safe.
class ParameterRange
{
public:
    struct ValueText
    {
        float value;
        float normalised; // position through this range's own mapping when set
        juce::String text;
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void rangeChanged() = 0;
    };

    ParameterRange() = default;
    ParameterRange (juce::Range<float> minMax, juce::String unitText);
    ParameterRange (ParameterRange&& other) noexcept;
    ParameterRange& operator= (ParameterRange&& other) noexcept;
    ParameterRange (const ParameterRange&) = delete;
    ParameterRange& operator= (const ParameterRange&) = delete;

    virtual ~ParameterRange() = default;

    // Plain value to 0..1, linear; not clamped.
    virtual float convertTo0to1 (float value) const noexcept;
    // 0..1 to plain value, linear; not clamped.
    virtual float convertFrom0to1 (float normalised) const noexcept;
    // Text of the value without its unit.
    virtual juce::String getText (float value) const;
    // Text of the value with up to 6 significant digits.
    virtual juce::String getPreciseText (float value) const;
    // Plain value for a text (value text, else its leading number); not clamped.
    virtual float getValueForText (const juce::String& text) const;
    // Number of steps; 0 means continuous.
    virtual int getNumSteps() const;
    virtual juce::String getUnit (float value) const;
    virtual bool hasValueDependentUnit() const;
    // Stores new ends and tells the listeners when either end changed.
    virtual void setRange (juce::Range<float> minMax);
    virtual bool isDiscrete() const;
    // Text the editor shows: `displayText` when set, else getText.
    virtual juce::String getDisplayText (float value) const;

    // Text with its unit for places that have no separate label, such as a
    // host's parameter text: a value-dependent unit ("1.5 kHz") must travel
    // with its number, so the host's text reads back as the same value.
    juce::String getTextWithUnit (float value) const;

    void setSnapPoints (bool mirrorNegative, std::vector<float> level0, std::vector<float> level1, std::vector<float> level2);
    // Sets the text of an existing entry with exactly this value, or adds one.
    void setValueText (float value, const juce::String& text);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    float getMinimum() const noexcept { return range.getStart(); }
    float getMaximum() const noexcept { return range.getEnd(); }
    juce::Range<float> getRange() const noexcept { return range; }

    std::function<juce::String (float)> valueToText;
    std::function<float (const juce::String&)> textToValue;
    std::function<juce::String (float)> displayText;
    SnapPointList snapPoints;
    int32_t significantDigits = 3;

protected:
    // Value-text entry for a value (through this object's mapping), or null.
    const ValueText* findValueText (float value) const;
    // Value-text entry whose text equals the given one ignoring case, or null.
    const ValueText* findValueText (const juce::String& text) const;

    // Non-finite input mapped into [lo, hi]: NaN and -inf to lo, +inf to hi,
    // so a conversion never turns a stray NaN into NaN downstream.
    static float bounded (float x, float lo, float hi) noexcept
    {
        if (x != x)
            return lo;
        if (x > std::numeric_limits<float>::max())
            return hi;
        if (x < -std::numeric_limits<float>::max())
            return lo;
        return x;
    }

    std::set<Listener*> listeners;

public:
    juce::String unit;

protected:
    juce::Range<float> range { 0.0f, 1.0f };

public:
    float defaultValue = 0.0f;
    std::vector<ValueText> valueTexts;
};

} // namespace qrel
