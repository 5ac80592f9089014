/*
 * Implements the linear base range and the number-text helpers it relies on. Values go from plain
 * to 0..1 through convertTo0to1 and back through convertFrom0to1, with bounded turning NaN and
 * infinities into an end. Text goes out through getText (valueToText, else a value text, else
 * formatNumber). It comes back through getValueForText (textToValue, else a value text, else
 * textToFloat) after the first ',' has become '.'. Value texts keep the normalised position
 * computed when they were set, so lookups compare positions within 0.001 rather than exact floats.
 * Listeners hear only of end changes made through setRange.
 */
#include "framework/ParameterRange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qrel
{
double referencePitch = 440.0;
double referencePitchLog2 = 8.78135971352466;

juce::String withDecimalPoint (const juce::String& text)
{
    // Only the first comma changes, so "1,5" reads as 1.5.
    return text.replaceFirstOccurrenceOf (",", ".");
}

std::string formatNumber (double value, int significantDigits, bool stripTrailingZeros, bool roundTripCheck)
{
    char text[64];

    // printf's own text ("inf", "nan"), never stripped.
    if (! std::isfinite (value))
    {
        // Returns before the digit count, which would otherwise take log10 of an infinity.
        std::snprintf (text, sizeof (text), "%.0f", value);
        return text;
    }

    const double m = std::abs (value);
    // The 0.001 lets a value just below a power of ten that rounds up to it
    // count the extra digit (999.9 prints as "1000", not "1000.0").
    const double magnitude = m > 0.0 ? std::log10 (m) + 0.001 : 0.0;
    const int integerDigits = (int) std::floor (std::max (magnitude, 0.0)) + 1; // at most 310
    // Beyond the buffer the digits are cut anyway; the cap keeps printf's work bounded.
    const int decimals = std::min (std::max (significantDigits - integerDigits, 0), 100);

    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    std::string result (text);

    // A tiny negative value (a conversion's rounding around 0) would print as
    // "-0.0"; a sign without any non-zero digit reads as 0.
    if (result[0] == '-' && result.find_first_of ("123456789") == std::string::npos)
        result.erase (0, 1);

    if (roundTripCheck)
    {
        // Reads the printed text back. At 3 digits, 2.004 prints "2.00" and reads back as 2, off
        // by more than 1e-5 of the value, so its zeros stay and show the rounding. 0.1 prints
        // "0.10", reads back close enough, and becomes "0.1".
        const double readBack = std::strtod (text, nullptr);
        // Values under 1e-5 always lose their zeros, so 0.000001 ends up as "0".
        if (std::abs (value - readBack) < 1e-5 * m || m < 1e-5)
            stripTrailingZeros = true;
    }
    else if (m < 0.01 && ! result.empty() && result.back() == '0')
    {
        // Without the check, 0.004 at 3 digits prints "0.00" and returns "0".
        return "0";
    }

    if (stripTrailingZeros)
    {
        // printf writes the locale's separator: '.' or, in some locales, ','.
        auto separator = result.find ('.');
        if (separator == std::string::npos)
            separator = result.find (',');

        if (separator != std::string::npos)
        {
            // "1.500" becomes "1.5", and "2.000" loses its zeros and then its separator, giving
            // "2".
            while (result.size() > separator + 1 && result.back() == '0')
                result.pop_back();
            if (result.size() == separator + 1)
                result.pop_back();
        }
    }

    return result;
}

//==============================================================================
void SnapPointList::assign (bool mirrorNegative, std::vector<float> level0, std::vector<float> level1, std::vector<float> level2)
{
    points.clear();
    // Reserves room for the mirrored copies too.
    points.reserve ((level0.size() + level1.size() + level2.size()) * (mirrorNegative ? 2 : 1));

    for (auto v : level0)
        points.push_back ({ v, 0 });
    for (auto v : level1)
        points.push_back ({ v, 1 });
    for (auto v : level2)
        points.push_back ({ v, 2 });

    if (mirrorNegative)
    {
        const auto count = points.size();
        // The count is taken before mirroring, so the added negatives are not mirrored again.
        for (size_t i = 0; i < count; ++i)
        {
            const auto p = points[i];
            // Zero is skipped because its negative would equal it, and NaN fails the v == v test.
            if (p.value != 0.0f && p.value == p.value)
                points.push_back ({ -p.value, p.level });
        }
    }
}

SnapPoint SnapPointList::findNearest (float value) const
{
    double bestDistance = 1e10;
    const SnapPoint* best = nullptr;

    for (const auto& p : points)
    {
        const double distance = std::abs ((double) p.value - (double) value);
        // For example, points 0, 1 and 0.5 with value 0.3 give distances 0.3, 0.7 and 0.2, so the
        // result is 0.5 at level 1; a NaN distance never passes the test.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = &p;
        }
    }

    return best != nullptr ? *best : SnapPoint { value, 2 };
}

//==============================================================================
ParameterRange::ParameterRange (juce::Range<float> minMax, juce::String unitText)
{
    // The base setRange is named outright. No override could run during this constructor, and no
    // listener exists yet. An input of {0, 1} matches the initial range and leaves it as is.
    ParameterRange::setRange (minMax);
    unit = std::move (unitText);
}

ParameterRange::ParameterRange (ParameterRange&& other) noexcept
{
    *this = std::move (other);
}

ParameterRange& ParameterRange::operator= (ParameterRange&& other) noexcept
{
    if (this == &other)
        return *this;

    valueToText = std::move (other.valueToText);
    textToValue = std::move (other.textToValue);
    displayText = std::move (other.displayText);
    snapPoints = std::move (other.snapPoints);
    significantDigits = other.significantDigits;
    // Listeners registered with the source now belong to this object.
    listeners = std::move (other.listeners);
    unit = std::move (other.unit);
    range = other.range;
    defaultValue = other.defaultValue;
    valueTexts = std::move (other.valueTexts);

    // A moved-from std::function or container is only "valid"; make it empty.
    other.valueToText = nullptr;
    other.textToValue = nullptr;
    other.displayText = nullptr;
    other.snapPoints.clear();
    other.listeners.clear();
    other.unit = {};
    other.valueTexts.clear();
    return *this;
}

float ParameterRange::convertTo0to1 (float value) const noexcept
{
    const float span = range.getLength();
    // A zero-length range gives 0 instead of dividing by zero.
    if (span == 0.0f)
        return 0.0f;
    // On -40..40, 20 maps to 0.75 and 60 to 1.25, and NaN maps to 0.
    return (bounded (value, range.getStart(), range.getEnd()) - range.getStart()) / span;
}

float ParameterRange::convertFrom0to1 (float normalised) const noexcept
{
    // On -40..40, 0.25 gives -20 and 1.5 gives 80; only non-finite input is bounded.
    return range.getStart() + range.getLength() * bounded (normalised, 0.0f, 1.0f);
}

const ParameterRange::ValueText* ParameterRange::findValueText (float value) const
{
    if (valueTexts.empty())
        return nullptr;

    // The value's position comes from the virtual mapping, the same one setValueText used when
    // storing the entry.
    const float n = convertTo0to1 (value);
    for (const auto& vt : valueTexts)
        if (std::abs (vt.normalised - n) < 0.001f)
            return &vt;
    return nullptr;
}

const ParameterRange::ValueText* ParameterRange::findValueText (const juce::String& text) const
{
    for (const auto& vt : valueTexts)
        if (vt.text.equalsIgnoreCase (text))
            return &vt;
    return nullptr;
}

juce::String ParameterRange::getText (float value) const
{
    if (valueToText)
        return valueToText (value);
    if (auto* vt = findValueText (value))
        return vt->text;
    // With the read-back check on, 2.004 shows as "2.00" and 2.0 as "2".
    return formatNumber ((double) value, significantDigits, false, true);
}

juce::String ParameterRange::getPreciseText (float value) const
{
    if (auto* vt = findValueText (value))
        return vt->text;
    // Uses 6 digits with zeros stripped and no read-back check.
    return formatNumber ((double) value, 6, true, false);
}

float textToFloat (const juce::String& text) noexcept
{
    const double v = text.getDoubleValue();
    constexpr double largest = (double) std::numeric_limits<float>::max();
    // For example, "1e39" exceeds float's largest value, about 3.4e38, and gives +infinity.
    if (v > largest)
        return std::numeric_limits<float>::infinity();
    if (v < -largest)
        return -std::numeric_limits<float>::infinity();
    return (float) v;
}

float ParameterRange::getValueForText (const juce::String& text) const
{
    // The comma is replaced before textToValue as well, so custom parsers only ever see '.'.
    const auto t = withDecimalPoint (text);
    if (textToValue)
        return textToValue (t);
    if (auto* vt = findValueText (t))
        return vt->value;
    return textToFloat (t);
}

int ParameterRange::getNumSteps() const { return 0; }

juce::String ParameterRange::getUnit (float) const { return unit; }

bool ParameterRange::hasValueDependentUnit() const { return false; }

void ParameterRange::setRange (juce::Range<float> minMax)
{
    // "Differs" by ordered comparison, so a NaN end never counts as a change.
    const auto differs = [] (float a, float b) { return a < b || a > b; };
    if (! differs (minMax.getStart(), range.getStart()) && ! differs (minMax.getEnd(), range.getEnd()))
        return;

    range = minMax;
    // Listeners run after the new ends are stored, so rangeChanged can read them.
    for (auto* l : listeners)
        l->rangeChanged();
}

bool ParameterRange::isDiscrete() const { return false; }

juce::String ParameterRange::getDisplayText (float value) const
{
    if (displayText)
        return displayText (value);
    return getText (value);
}

juce::String ParameterRange::getTextWithUnit (float value) const
{
    auto text = getText (value);
    // A fixed unit is left out, because the host shows it as the label.
    if (! hasValueDependentUnit())
        return text;

    const auto u = getUnit (value);
    return u.isEmpty() ? text : text + " " + u;
}

void ParameterRange::setSnapPoints (bool mirrorNegative, std::vector<float> level0, std::vector<float> level1, std::vector<float> level2)
{
    snapPoints.assign (mirrorNegative, std::move (level0), std::move (level1), std::move (level2));
}

void ParameterRange::setValueText (float value, const juce::String& text)
{
    // The position uses the ends set at this moment, so the ends must be set before value texts
    // for the position to hold; 0 on -200..200 stores 0.5.
    const float n = convertTo0to1 (value);
    for (auto& vt : valueTexts)
    {
        // Values are matched exactly, so a near value adds a second entry.
        if (vt.value == value)
        {
            vt.normalised = n;
            vt.text = text;
            return;
        }
    }
    valueTexts.push_back ({ value, n, text });
}

void ParameterRange::addListener (Listener* listener)
{
    // Null is ignored, and the set stores each listener only once.
    if (listener != nullptr)
        listeners.insert (listener);
}

void ParameterRange::removeListener (Listener* listener)
{
    // Erasing a listener that is not there does nothing.
    listeners.erase (listener);
}

} // namespace qrel
