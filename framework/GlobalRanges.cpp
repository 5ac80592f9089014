/*
 * Defines the shared ready-made ranges as namespace-scope objects. Each one is built from its ends
 * and unit, then passed through make to a configuring lambda that sets its snap points, value
 * texts, defaults or mapping fields. The decibel ranges whose ends come from powerOfTwoDecibels
 * place their ends and snap points exactly on gain doublings and halvings. Within this translation
 * unit, objects are initialised in order of definition, so minusInfinity exists before
 * levelMinus40To40 uses it.
 */
#include "framework/GlobalRanges.h"

#include <cmath>

namespace qrel::pr
{
namespace
{
    // Gain in dB of the factor 2^k, as float.
    float powerOfTwoDecibels (double k)
    {
        // 20*log10(2^k) is about 6.02*k dB: k = -1 gives -6.02 and k = 8 gives 48.16.
        return (float) (20.0 * std::log10 (std::pow (2.0, k)));
    }

    // Keeps the order of the exponents, so { -1, 0, 2 } gives about { -6.02, 0, 12.04 }.
    std::vector<float> powerOfTwoDecibels (std::initializer_list<double> ks)
    {
        std::vector<float> result;
        for (auto k : ks)
            result.push_back (powerOfTwoDecibels (k));
        return result;
    }

    template <typename Range, typename Configure>
    Range make (Range r, Configure&& configure)
    {
        // The lambda changes the by-value copy in place, and returning that parameter moves it
        // out, which the move-only ParameterRange needs.
        configure (r);
        return r;
    }

    const juce::String minusInfinity = juce::String::fromUTF8 ("-\xe2\x88\x9e");
} // namespace

ParameterRangeOnOff onOff;

ParameterRange zeroToOne = make (ParameterRange ({ 0.0f, 1.0f }, {}), [] (auto& r) {
    // Not mirrored: 0, 0.5 and 1 are at level 0, quarters at level 1 and eighths at level 2.
    r.setSnapPoints (false, { 0.0f, 0.5f, 1.0f }, { 0.25f, 0.75f }, { 0.125f, 0.375f, 0.625f, 0.875f });
});

ParameterRange minusOneToOne = make (ParameterRange ({ -1.0f, 1.0f }, {}), [] (auto& r) {
    // Mirroring appends -1, -0.5, -0.25 and -0.75 after the given points, and 0 is not doubled.
    r.setSnapPoints (true, { 0.0f, 1.0f }, { 0.5f }, { 0.25f, 0.75f });
});

ParameterRange percent0To100 = make (ParameterRange ({ 0.0f, 100.0f }, "%"), [] (auto& r) {
    r.setSnapPoints (false, { 0.0f, 50.0f, 100.0f }, { 25.0f, 75.0f }, { 12.5f, 37.5f, 62.5f, 87.5f });
    // Only the editor text changes, to 2 significant digits with zeros stripped, so 37.4 shows as
    // "37" and 5.0 as "5"; getText and the host text keep 3 digits.
    r.displayText = [] (float v) { return juce::String (formatNumber (v, 2, true, false)); };
});

ParameterRange percentMinus100To100 = make (ParameterRange ({ -100.0f, 100.0f }, "%"), [] (auto& r) {
    r.setSnapPoints (true, { 0.0f, 50.0f, 100.0f }, { 25.0f, 75.0f }, { 12.5f, 37.5f, 62.5f, 87.5f });
});

ParameterRange percent0To200 = make (ParameterRange ({ 0.0f, 200.0f }, "%"), [] (auto& r) {
    r.setSnapPoints (false, { 0.0f, 100.0f, 200.0f }, { 25.0f, 50.0f, 75.0f, 125.0f, 150.0f, 175.0f }, {});
    // 0 shows as "off", "off" in any case reads back as 0, and its stored position is 0.
    r.setValueText (0.0f, "off");
});

ParameterRange percentMinus200To200 = make (ParameterRange ({ -200.0f, 200.0f }, "%"), [] (auto& r) {
    r.setSnapPoints (true, { 0.0f, 100.0f, 200.0f }, { 50.0f, 150.0f }, { 25.0f, 75.0f, 125.0f, 175.0f });
    // Here 0 sits in the middle, so its stored position is 0.5.
    r.setValueText (0.0f, "off");
});

ParameterRange decibelsMinus40To40 = make (ParameterRange ({ -40.0f, 40.0f }, "dB"), [] (auto& r) {
    r.setSnapPoints (true, { 0.0f, 12.0f, 24.0f, 36.0f }, { 6.0f, 18.0f, 30.0f }, { 3.0f, 9.0f, 15.0f });
});

ParameterRange levelMinus40To40 = make (ParameterRange ({ -40.0f, 40.0f }, "dB"), [] (auto& r) {
    r.setSnapPoints (false,
                     { -40.0f, -24.0f, -12.0f, 0.0f, 12.0f, 24.0f, 36.0f },
                     { -30.0f, -18.0f, -6.0f, 0.0f, 6.0f, 18.0f, 30.0f },
                     { -9.0f, -3.0f, 3.0f, 9.0f });
    // Value texts match within 0.001 of the normalised position, which is 0.08 dB on this 80 dB
    // span, so -39.95 also shows the minusInfinity text.
    r.setValueText (-40.0f, minusInfinity);
});

ParameterRangePower octaves0To8 = make (ParameterRangePower ({ 0.01f, 8.0f }, "oct"), [] (auto& r) {
    r.exponent = 2.0f;
    r.defaultValue = 1.0f;
    // 0.5 is listed at both level 1 and level 2; findNearest keeps the first equally close point,
    // so it snaps as level 1.
    r.setSnapPoints (false, { 0.01f, 1.0f, 8.0f }, { 0.1f, 0.25f, 0.5f, 2.0f, 4.0f }, { 0.02f, 0.05f, 0.2f, 0.5f });
});

ParameterRange gainDecibels = make (ParameterRange ({ powerOfTwoDecibels (-1.0), powerOfTwoDecibels (8.0) }, "dB"), [] (auto& r) {
    r.setSnapPoints (false,
                     powerOfTwoDecibels ({ -1.0, 0.0, 2.0, 4.0, 8.0 }),
                     powerOfTwoDecibels ({ 6.0 }),
                     powerOfTwoDecibels ({ -0.5, 0.5, 1.0, 3.0, 5.0, 7.0 }));
});

ParameterRangeInt int1To16 = make (ParameterRangeInt ({ 1, 16 }, {}), [] (auto& r) {
    r.defaultValue = 2.0f;
    r.setSnapPoints (false, { 2.0f, 4.0f, 8.0f, 16.0f }, { 6.0f, 10.0f, 12.0f, 14.0f }, {});
});

ParameterRangeEvenInt evenInt1To16 = make (ParameterRangeEvenInt ({ 1, 16 }, {}), [] (auto& r) {
    r.defaultValue = 2.0f;
    r.setSnapPoints (false, { 2.0f, 16.0f }, { 4.0f, 8.0f }, {});
});

ParameterRangeInt int1To17 = make (ParameterRangeInt ({ 1, 17 }, {}), [] (auto& r) {
    r.defaultValue = 2.0f;
    r.setSnapPoints (false, { 2.0f, 16.0f }, { 4.0f, 8.0f }, {});
    // 17, the top value, shows as "++", and "++" reads back as 17.
    r.setValueText (17.0f, "++");
});

ParameterRangeEvenInt evenInt2To18 = make (ParameterRangeEvenInt ({ 2, 18 }, {}), [] (auto& r) {
    r.defaultValue = 2.0f;
    r.setSnapPoints (false, { 2.0f, 16.0f }, { 4.0f, 8.0f }, {});
    // 17 and 18 get separate entries with the same text; in the base text lookup, "++" finds the
    // 17 entry first.
    r.setValueText (17.0f, "++");
    r.setValueText (18.0f, "++");
});

ParameterRangePower power0p1To150 = make (ParameterRangePower ({ 0.1f, 150.0f }, {}), [] (auto& r) {
    r.exponent = 3.0f;
    r.defaultValue = 2.0f;
    r.setSnapPoints (false, { 1.0f, 2.0f, 4.0f, 8.0f, 32.0f, 150.0f }, { 0.25f, 0.5f, 3.0f, 16.0f }, {});
});

// The ends are about -24.08 and 24.08 dB (gain 1/16 to 16), and mirroring puts level 0 at 0, plus
// or minus 12.04 and plus or minus 24.08 dB.
ParameterRange decibelsMinus24To24 = make (ParameterRange ({ powerOfTwoDecibels (-4.0), powerOfTwoDecibels (4.0) }, "dB"), [] (auto& r) {
    r.setSnapPoints (true,
                     powerOfTwoDecibels ({ 0.0, 2.0, 4.0 }),
                     powerOfTwoDecibels ({ 6.0 }),
                     powerOfTwoDecibels ({ 0.5, 1.0, 1.5, 3.0 }));
});

ParameterRangePower octaves0To4 = make (ParameterRangePower ({ 0.01f, 4.0f }, "oct"), [] (auto& r) {
    r.exponent = 2.0f;
    r.defaultValue = 1.0f;
    r.setSnapPoints (false, { 0.01f, 1.0f, 4.0f }, { 0.1f, 0.25f, 0.5f, 2.0f }, {});
});

ParameterRangeInt int1To16Default8 = make (ParameterRangeInt ({ 1, 16 }, {}), [] (auto& r) {
    r.defaultValue = 8.0f;
    r.setSnapPoints (false, { 2.0f, 4.0f, 8.0f, 16.0f }, { 6.0f, 10.0f, 12.0f, 14.0f }, {});
});

ParameterRange linear1To100 = make (ParameterRange ({ 1.0f, 100.0f }, {}), [] (auto& r) {
    r.setSnapPoints (false, { 0.1f, 1.0f, 10.0f, 100.0f }, { 0.2f, 0.5f, 2.0f, 5.0f, 20.0f, 50.0f }, {});
});

// Built without make, so there are no snap points or value texts and the default stays 0.
ParameterRange decibelsMinus120To30 { { -120.0f, 30.0f }, "dB" };

ParameterRangeInt int0To16 = make (ParameterRangeInt ({ 0, 16 }, {}), [] (auto& r) {
    r.setSnapPoints (false, { 0.0f, 16.0f }, {}, {});
    // 0, the lowest value, shows as "all".
    r.setValueText (0.0f, "all");
});

ParameterRange centsMinus50To50 = make (ParameterRange ({ -50.0f, 50.0f }, "cnt"), [] (auto& r) {
    r.setSnapPoints (true, { 0.0f, 50.0f }, { 25.0f }, {});
});

ParameterRangePowerSym factorMinus4To4 = make (ParameterRangePowerSym ({ -4.0f, 4.0f }, "x"), [] (auto& r) {
    r.centre = 1.0f;
    r.exponent = 2.0f;
    // Not mirrored: the negative points are listed by hand, so only -1 and -4 (level 0) and -2
    // (level 1) lie below 0.
    r.setSnapPoints (false, { 1.0f, 2.0f, 4.0f, 0.0f, -1.0f, -4.0f }, { 1.5f, 3.0f, 0.5f, -2.0f }, {});
});

ParameterRange zeroToTen = make (ParameterRange ({ 0.0f, 10.0f }, {}), [] (auto& r) {
    r.defaultValue = 5.0f;
    r.setSnapPoints (false, { 0.0f, 5.0f, 10.0f }, { 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 7.0f, 8.0f, 9.0f }, {});
});

ParameterRangeMidiNote midiNote = make (ParameterRangeMidiNote(), [] (auto& r) {
    // The multiples of 12 from 0 to 120, eleven values, become level-1 points; 0 is also at level
    // 0, which wins because it is listed first.
    std::vector<float> everyC;
    for (int c = 0; c <= 120; c += 12)
        everyC.push_back ((float) c);
    r.setSnapPoints (false, { 0.0f, 127.0f }, everyC, {});
});

} // namespace qrel::pr
