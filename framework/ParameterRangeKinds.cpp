/*
 * Maps parameter values to and from the normalised 0..1 travel for several kinds of range, and
 * turns values into display text and text back into values. Each kind overrides the base
 * ParameterRange conversions as an inverse pair on the bounded value. Most kinds also override
 * text handling and consult findValueText before their own formatting or parsing. The integer
 * kinds share rounding through ParameterRangeInt. ParameterRangeLog keeps log2 caches that only
 * its setRange and constructor refresh, and ParameterRangeFrequency inherits them. The note-name
 * helpers and integer readers in the anonymous namespace serve the frequency, MIDI note and
 * integer kinds.
 */
#include "framework/ParameterRangeKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace qrel
{
namespace
{
    // The int bounds as doubles, so a value is clamped before any narrowing cast.
    constexpr double intMin = (double) std::numeric_limits<int>::min();
    constexpr double intMax = (double) std::numeric_limits<int>::max();

    // Whole number of a double without the undefined out-of-range cast (NaN gives 0).
    int toIntClamped (double v) noexcept
    {
        // v == v is false only for NaN.
        if (! (v == v))
            return 0;
        return (int) std::clamp (v, intMin, intMax);
    }

    // Nearest integer, ties to even (as the default FPU rounding does).
    int roundHalfEven (double v) noexcept
    {
        // Clamping first keeps nearbyint's result inside int, so the later cast cannot overflow.
        // Examples: 2.5 gives 2 and 3.5 gives 4.
        return toIntClamped (std::nearbyint (std::clamp (v, intMin, intMax)));
    }

    // The leading integer of a text as atol reads it (leading blanks and a sign,
    // up to the first other character, 0 when there is none), but clamped to the
    // 32-bit range instead of overflowing.
    long long leadingInteger (const juce::String& text) noexcept
    {
        // Examples: "  -42abc" gives -42, "abc" gives 0, and "99999999999" gives 2147483647.
        const char* s = text.toRawUTF8();
        const long long n = std::strtoll (s, nullptr, 10); // saturates, never overflows
        return std::clamp (n, (long long) std::numeric_limits<int>::min(), (long long) std::numeric_limits<int>::max());
    }

    // The digits at the end of a text, negative when a '-' stands right before
    // them, 0 when it does not end in a digit; long digit runs saturate.
    int trailingInteger (const juce::String& text) noexcept
    {
        const auto* start = text.toRawUTF8();
        const auto* end = start + std::strlen (start);
        auto* p = end;
        // Walks back from the end over the digit run only; "c-1" leaves p at "1", with '-' before
        // it, so the result is -1.
        while (p > start && p[-1] >= '0' && p[-1] <= '9')
            --p;
        if (p == end)
            return 0;

        long long n = 0;
        for (auto* q = p; q < end; ++q)
            n = std::min (n * 10 + (*q - '0'), 1000000000LL);
        return (int) (p > start && p[-1] == '-' ? -n : n);
    }

    // Upper-case sharp names used by ParameterRangeMidiNote::getText.
    const char* const sharpNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Lower-case names with flats for E flat and B flat, used by midiNoteToName.
    const char* const displayNames[] = { "c", "c#", "d", "eb", "e", "f", "f#", "g", "g#", "a", "bb", "b" };
} // namespace

int midiNoteFromName (const juce::String& name)
{
    const auto s = name.toLowerCase();
    // A single letter such as "c" is not read as a note.
    if (s.length() < 2)
        return -1;

    int pitchClass = 0;
    switch (s[0])
    {
        case 'c': pitchClass = 0; break;
        case 'd': pitchClass = 2; break;
        case 'e': pitchClass = 4; break;
        case 'f': pitchClass = 5; break;
        case 'g': pitchClass = 7; break;
        case 'a': pitchClass = 9; break;
        case 'b': pitchClass = 11; break;
        default: return -1;
    }

    // The second character is read as an accidental, so "bb3" is B flat 3. Any text of two or more
    // characters starting with a..g counts as a note, octave 0 when it has no trailing digits.
    const int accidental = s[1] == '#' ? 1 : (s[1] == 'b' ? -1 : 0);
    // The extra 12 puts octave -1 at note 0: "a4" gives 9 + 48 + 12 = 69, and "c-1" gives 0 - 12 +
    // 12 = 0.
    const long long note = pitchClass + accidental + 12LL * trailingInteger (s) + 12;
    return (int) std::clamp (note, 0LL, 127LL);
}

std::string midiNoteToName (int note)
{
    note = std::clamp (note, 0, 127);
    std::ostringstream name;
    // 70 gives displayNames[10] = "bb" and octave 70 / 12 - 1 = 4, so "bb4".
    name << displayNames[note % 12] << (note / 12 - 1);
    return name.str();
}

//==============================================================================
float ParameterRangePower::convertTo0to1 (float value) const noexcept
{
    // The span is taken as a magnitude. A zero span maps every value to 0.
    const float span = std::abs (getMaximum() - getMinimum());
    float t = span > 0.0f ? (value - getMinimum()) / span : 0.0f;
    // !(t >= 0) also catches NaN, so NaN gives 0.
    if (t > 1.0f)
        t = 1.0f;
    else if (! (t >= 0.0f))
        t = 0.0f;
    // With exponent 2 on 0..100, the value 25 gives t = 0.25 and sqrt = 0.5.
    return std::pow (t, 1.0f / exponent);
}

float ParameterRangePower::convertFrom0to1 (float normalised) const noexcept
{
    // The inverse of convertTo0to1: 0.5 with exponent 2 gives 0.25, and so 25 on 0..100.
    float p = std::pow (bounded (normalised, 0.0f, 1.0f), exponent);
    if (p != p) // a negative input under a fractional exponent
        p = 0.0f;
    return getMinimum() + (getMaximum() - getMinimum()) * p;
}

//==============================================================================
float ParameterRangePowerSym::convertTo0to1 (float value) const noexcept
{
    value = bounded (value, getMinimum(), getMaximum());
    // Each side is scaled by its own distance to the centre, so the two halves may cover different
    // spans.
    if (value >= centre)
    {
        const float side = getMaximum() - centre;
        // A side of zero width maps its values to the centre, 0.5.
        const float t = side != 0.0f ? (value - centre) / side : 0.0f;
        return 0.5f * (1.0f + std::pow (t, 1.0f / exponent));
    }

    // Both side and value - centre are negative here, so t is positive. On -10..10 around 0 with
    // exponent 2, -2.5 gives t = 0.25 and so 0.25.
    const float side = getMinimum() - centre;
    const float t = side != 0.0f ? (value - centre) / side : 0.0f;
    return 0.5f - 0.5f * std::pow (t, 1.0f / exponent);
}

float ParameterRangePowerSym::convertFrom0to1 (float normalised) const noexcept
{
    // d runs from -1 to 1 with 0 at the centre: 0.75 gives d = 0.5, and 0.25 * 10 = 2.5 on the
    // example range.
    const float d = 2.0f * bounded (normalised, 0.0f, 1.0f) - 1.0f;
    if (d >= 0.0f)
        return centre + std::pow (d, exponent) * (getMaximum() - centre);
    return centre + std::pow (-d, exponent) * (getMinimum() - centre);
}

//==============================================================================
ParameterRangeLog::ParameterRangeLog (juce::Range<float> minMax, juce::String unitText)
{
    // Qualified to the base, so the caches are filled once, right after.
    ParameterRange::setRange (minMax);
    updateCaches();
    unit = std::move (unitText);
}

void ParameterRangeLog::updateCaches() noexcept
{
    // The floor keeps a misconfigured minimum of 0 from making the caches infinite.
    const float lo = std::max (getMinimum(), 1e-6f);
    // hi is at least lo, so log2Span is never negative.
    const float hi = std::max (getMaximum(), lo);
    log2Min = std::log2 (lo);
    log2Span = std::log2 (hi / lo);
    // A zero span makes convertTo0to1 return 0 instead of dividing by zero.
    inverseLog2Span = log2Span != 0.0f ? 1.0f / log2Span : 0.0f;
}

void ParameterRangeLog::setRange (juce::Range<float> minMax)
{
    // Every range change must pass through here, or the caches would describe the old range.
    ParameterRange::setRange (minMax);
    updateCaches();
}

float ParameterRangeLog::convertTo0to1 (float value) const noexcept
{
    value = bounded (value, getMinimum(), getMaximum());
    // On 10..30000 Hz, 1000 Hz gives log2 100 / log2 3000, about 6.64 / 11.55 = 0.575.
    return (std::log2 (std::max (value, 1e-6f)) - log2Min) * inverseLog2Span;
}

float ParameterRangeLog::convertFrom0to1 (float normalised) const noexcept
{
    // The exact inverse of convertTo0to1 through the same caches.
    return std::exp2 (bounded (normalised, 0.0f, 1.0f) * log2Span + log2Min);
}

//==============================================================================
ParameterRangeFrequency::ParameterRangeFrequency()
    : ParameterRangeFrequency ({ 10.0f, 30000.0f }, "Hz")
{
    // Set after the delegated constructor.
    defaultValue = 1000.0f;
    setSnapPoints (false,
                   { 100.0f, 1000.0f, 10000.0f },
                   { 50.0f, 500.0f, 5000.0f },
                   { 20.0f, 25.0f, 31.5f, 40.0f, 50.0f, 63.0f, 80.0f, 125.0f, 160.0f, 200.0f, 250.0f, 315.0f, 400.0f,
                     500.0f, 630.0f, 800.0f, 1250.0f, 1600.0f, 2000.0f, 2500.0f, 3150.0f, 4000.0f, 6300.0f, 8000.0f,
                     12500.0f, 16000.0f, 20000.0f });
}

ParameterRangeFrequency::ParameterRangeFrequency (juce::Range<float> minMax, juce::String unitText)
    : ParameterRangeLog (minMax, std::move (unitText))
{
}

juce::String ParameterRangeFrequency::getUnit (float value) const
{
    // Uses the same 999.9 threshold as getText, so the number and unit always agree.
    return value >= 999.9f ? "kHz" : "Hz";
}

juce::String ParameterRangeFrequency::getText (float value) const
{
    if (auto* vt = findValueText (value))
        return vt->text;
    // 1500 Hz is shown as 1.5 with the unit kHz.
    const double shown = value >= 999.9f ? (double) value * 0.001 : (double) value;
    return formatNumber (shown, significantDigits, false, true);
}

float ParameterRangeFrequency::getValueForText (const juce::String& text) const
{
    const auto t = withDecimalPoint (text);
    if (auto* vt = findValueText (t))
        return vt->value;

    const float v = textToFloat (t);
    // Any "k" in the text scales by 1000, so "1.5k" gives 1500.
    if (v != 0.0f && v == v)
        return t.containsIgnoreCase ("k") ? v * 1000.0f : v;

    // A note name with optional cents: "a4", "A4+50", "a4-100".
    juce::String name = t;
    double cents = 0.0;
    // The first sign found, "+" before "-", splits name from cents; the cents part keeps its sign.
    for (auto sign : { "+", "-" })
    {
        if (t.contains (sign))
        {
            cents = t.fromFirstOccurrenceOf (sign, true, false).getDoubleValue();
            name = t.upToFirstOccurrenceOf (sign, false, false);
            break;
        }
    }
    if (! std::isfinite (cents))
        cents = 0.0;

    const int note = midiNoteFromName (name);
    if (note == -1)
        return v;

    const float semitones = (float) cents * 0.01f + (float) (note - 69);
    // The constant is 1/12 in float. "A4+50" gives 0.5 semitones above note 69, so about 452.9 Hz
    // at a reference of 440.
    return (float) referencePitch * std::exp2 (semitones * 0.0833333358f);
}

//==============================================================================
ParameterRangeInt::ParameterRangeInt (juce::Range<int> minMax, juce::String unitText)
{
    // The integer bounds are stored as floats.
    ParameterRange::setRange ({ (float) minMax.getStart(), (float) minMax.getEnd() });
    unit = std::move (unitText);
}

float ParameterRangeInt::convertTo0to1 (float value) const noexcept
{
    const float span = std::abs (getMaximum() - getMinimum());
    if (span == 0.0f)
        return 0.0f;
    // Rounds half up: on 0..10, 3.4 gives 3 and so 0.3.
    const float r = std::floor (bounded (value, getMinimum(), getMaximum()) + 0.5f);
    return (r - getMinimum()) / span;
}

float ParameterRangeInt::convertFrom0to1 (float normalised) const noexcept
{
    const float span = std::abs (getMaximum() - getMinimum());
    // On 0..10, 0.35 gives floor(3.5 + 0.5) = 4.
    return std::floor (getMinimum() + span * bounded (normalised, 0.0f, 1.0f) + 0.5f);
}

int ParameterRangeInt::getNumSteps() const
{
    // It counts the integers in the range. The range 0..10 gives 11.5, which truncates to 11; 0.5
    // guards against a sum just below a whole number.
    return toIntClamped (std::abs ((double) getMaximum() - (double) getMinimum()) + 1.5);
}

juce::String ParameterRangeInt::getText (float value) const
{
    if (auto* vt = findValueText (value))
        return vt->text;
    // Ties go to even here, so 2.5 shows as "2", while convertTo0to1 rounds it to 3.
    return juce::String (roundHalfEven (bounded (value, getMinimum(), getMaximum())));
}

float ParameterRangeInt::getValueForText (const juce::String& text) const
{
    if (auto* vt = findValueText (text))
        return vt->value;
    // The result is not clamped to the range: "12abc" gives 12.
    return (float) leadingInteger (text);
}

//==============================================================================
float ParameterRangeEvenInt::convertFrom0to1 (float normalised) const noexcept
{
    const float r = ParameterRangeInt::convertFrom0to1 (normalised);
    // fmod keeps the sign, so -3 also gives -1 and goes up to -2. On 0..9, normalised 1 gives 9
    // and so 10.
    return std::fmod (r, 2.0f) != 0.0f ? r + 1.0f : r;
}

juce::String ParameterRangeEvenInt::getText (float value) const
{
    if (auto* vt = findValueText (value))
        return vt->text;
    const double v = bounded (value, getMinimum(), getMaximum());
    // For non-negative values, 3 gives trunc(2.0001) = 2, which shows as "4", and 2 gives
    // trunc(1.5001) = 1, which shows as "2".
    return juce::String (2LL * toIntClamped (std::trunc (v * 0.5 + 0.5001)));
}

float ParameterRangeEvenInt::getValueForText (const juce::String& text) const
{
    if (auto* vt = findValueText (text))
        return vt->value;
    // std::round sends halves away from zero, so "3" gives 4 and "-3" gives -4.
    return (float) (2.0 * std::round ((double) leadingInteger (text) * 0.5));
}

//==============================================================================
ParameterRangeMidiNote::ParameterRangeMidiNote()
    : ParameterRangeInt ({ 0, 127 }, {})
{
}

juce::String ParameterRangeMidiNote::getText (float value) const
{
    // It does not consult findValueText. Values outside 0..127, and NaN, fail this test and give
    // an empty text.
    const double n = std::trunc ((double) value + 0.5);
    if (! (n >= 0.0 && n <= 127.0))
        return {};
    const int note = (int) n;
    // 61 gives "C#" and 61 / 12 - 1 = 4, so "C#4". The text reads back through midiNoteFromName,
    // because that function lower-cases its input.
    return juce::String (sharpNames[note % 12]) + juce::String (note / 12 - 1);
}

float ParameterRangeMidiNote::getValueForText (const juce::String& text) const
{
    const int note = midiNoteFromName (text);
    // "60" starts with a digit and so is not a note name; it is read as the number 60.
    if (note != -1)
        return (float) note;
    return (float) std::clamp (leadingInteger (text), 0LL, 127LL);
}

//==============================================================================
ParameterRangeStrings::ParameterRangeStrings (std::vector<juce::String> optionTexts)
    : options (std::move (optionTexts))
{
    // Option i sits at the value i.
    setRange ({ 0.0f, (float) options.size() - 1.0f });
}

juce::String ParameterRangeStrings::getText (float value) const
{
    // The index counts from the minimum, with ties to even. An index without an option is shown as
    // its number.
    const int i = roundHalfEven (bounded (value, getMinimum(), getMaximum()) - getMinimum());
    if (i >= 0 && (size_t) i < options.size())
        return options[(size_t) i];
    return juce::String (i);
}

float ParameterRangeStrings::getValueForText (const juce::String& text) const
{
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].equalsIgnoreCase (text))
            return (float) i;

    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].containsIgnoreCase (text))
            return (float) i;

    // The fallback is not clamped to the option count.
    return (float) leadingInteger (text);
}

//==============================================================================
float ParameterRangeOnOff::convertTo0to1 (float value) const noexcept
{
    // Negative values also normalise to 1.
    return (value != 0.0f && value == value) ? 1.0f : 0.0f;
}

float ParameterRangeOnOff::convertFrom0to1 (float normalised) const noexcept
{
    // Qualified, so an override in a subclass cannot change this mapping.
    return ParameterRangeOnOff::convertTo0to1 (normalised);
}

juce::String ParameterRangeOnOff::getText (float value) const
{
    // Only positive values show as "on".
    return value > 0.0f ? "on" : "off";
}

float ParameterRangeOnOff::getValueForText (const juce::String& text) const
{
    const auto t = withDecimalPoint (text);
    float v = textToFloat (t);
    if (v != v)
        v = 0.0f;

    // The "y" and "n" tests are case-sensitive. Text without a keyword keeps its number,
    // unclamped, so "2" gives 2.
    float r = (t.containsIgnoreCase ("on") || t.containsIgnoreCase ("tr") || t.startsWith ("y")) ? 1.0f : v;
    // Runs after the "on" test and overrides it: "none" contains "on" but starts with "n", so it
    // gives 0.
    if (t.containsIgnoreCase ("of") || t.containsIgnoreCase ("fa") || t.startsWith ("n"))
        r = 0.0f;
    return r;
}

//==============================================================================
float ParameterRangeMixerSoftkneeLevel::convertTo0to1 (float x) const noexcept
{
    const float lo = getMinimum(), hi = getMaximum();
    const float a = kneeNormalised, b = kneeDecibels, c = kneeWidth;
    // f and u are the levels where the lower and upper lines reach a - c and a + c. The code
    // divides by a, 1 - a, b - lo and hi - b, and in the knee by 2c, so these must be non-zero.
    const float f = lo + (b - lo) * (a - c) / a;
    const float u = b + (hi - b) * c / (1.0f - a);

    x = bounded (x, lo, hi);

    if (x > u)
        return (x - b) / (hi - b) * (1.0f - a) + a;

    if (x >= f)
    {
        // x(t) = f + G t + B t^2 is the Bezier's level, while its normalised height a - c + 2ct is
        // linear in t, so solving the quadratic for t inverts the curve.
        const float G = 2.0f * (b - f);
        const float B = f - 2.0f * b + u;
        float t;
        if (std::abs (B) < 1e-6f * std::abs (G)) // knee on a straight line
            t = (x - f) / G;
        else // rounding must not push the root's argument below 0
            t = (std::sqrt (std::max (G * G - 4.0f * B * (f - x), 0.0f)) - G) * 0.5f / B;
        // On -60..12 dB with a = 0.5, b = 0, c = 0.1: f = -12, u = 2.4, G = 24, B = -9.6. 0 dB
        // gives t of about 0.691, and so about 0.538.
        return a - c + t * 2.0f * c;
    }

    return (x - lo) / (b - lo) * a;
}

float ParameterRangeMixerSoftkneeLevel::convertFrom0to1 (float y) const noexcept
{
    const float lo = getMinimum(), hi = getMaximum();
    const float a = kneeNormalised, b = kneeDecibels, c = kneeWidth;

    y = bounded (y, 0.0f, 1.0f);

    if (y > a + c)
        return (y - a) / (1.0f - a) * (hi - b) + b;

    if (y >= a - c)
    {
        const float f = lo + (b - lo) * (a - c) / a;
        const float u = b + (hi - b) * c / (1.0f - a);
        const float G = 2.0f * (b - f);
        const float B = f - 2.0f * b + u;
        const float t = (y - (a - c)) / (2.0f * c);
        // The Horner form of f + G t + B t^2, the same curve convertTo0to1 solves: 0.538 gives t =
        // 0.69 and so about 0 dB on the example range.
        return (B * t + G) * t + f;
    }

    // The lower line, from lo at 0 to b at a.
    return y / a * (b - lo) + lo;
}

} // namespace qrel
