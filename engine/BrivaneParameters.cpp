/*
 * Builds the product's parameter ranges and the factory parameter state. Each range builder sets a
 * range's mapping, snap points and value texts and returns it by value, so every copy the header
 * keeps gets the finished settings. createParameters writes each plain value into "params" and
 * then binds it to its host slot, and binds band 1 before overwriting its values. It ends by
 * creating the display subtree and copying the global GUI scale.
 */
#include "engine/BrivaneParameters.h"

#include "framework/PluginProcessor.h"

namespace brivane
{
qrel::ParameterRangeMixerSoftkneeLevel makeHarmonicLevelRange()
{
    qrel::ParameterRangeMixerSoftkneeLevel r ({ -80.0f, 12.0f }, "dB");
    r.kneeNormalised = 0.4f;
    r.kneeDecibels = -20.0f;
    r.kneeWidth = 0.1f;
    r.significantDigits = 2;
    r.setSnapPoints (false,
                     { -80.0f, 0.0f, 12.0f },
                     { -60.0f, -48.0f, -24.0f, -12.0f, -6.0f, 6.0f },
                     { -36.0f, -18.0f, -3.0f, 3.0f });
    // After the knee is set, so the entry's position uses the final mapping.
    r.setValueText (-80.0f, juce::String::fromUTF8 ("-\xe2\x88\x9e"));
    return r;
}

qrel::ParameterRangePower makeBandwidthRange()
{
    qrel::ParameterRangePower r ({ 1.0f / 6.0f, 12.0f }, "oct");
    r.exponent = 2.0f;
    r.defaultValue = 1.0f;
    // 0.01 lies below the range; it stays in the list all the same.
    r.setSnapPoints (false, { 0.01f, 1.0f, 4.0f }, { 0.1f, 0.25f, 0.5f, 2.0f }, { 0.02f, 0.05f, 0.2f, 0.5f });
    return r;
}

qrel::ParameterRangePowerSym makeDriveRange()
{
    qrel::ParameterRangePowerSym r ({ -30.0f, 30.0f }, "dB");
    r.centre = 0.0f;
    r.exponent = 2.0f;
    r.setSnapPoints (true, { 30.0f, 6.0f }, { 3.0f, 12.0f, 18.0f, 24.0f }, {});
    return r;
}

qrel::ParameterRange makeBandGainRange()
{
    qrel::ParameterRange r ({ -20.0f, 20.0f }, "dB");
    r.setSnapPoints (true, { 0.0f, 20.0f }, { 6.0f, 12.0f, 18.0f }, { 3.0f, 9.0f, 15.0f });
    return r;
}

qrel::ParameterRangeStrings makePhaseModeRange()
{
    return qrel::ParameterRangeStrings ({ "minimal", "match" });
}

qrel::ParameterRangeOnOff makeBandModeRange()
{
    qrel::ParameterRangeOnOff r;
    // Together with the header's BandMode values, 0, 1 and 2 read as bandOff, bandOn and
    // bandTrack.
    r.setRange ({ 0.0f, 2.0f });
    return r;
}
} // namespace brivane

//==============================================================================
namespace brivane
{
namespace
{
    // Factory levels of H1 .. H5 in dB, each stored as the double of its float.
    constexpr float levelDefaults[5] = { 0.0f, -12.041f, -19.084f, -24.082f, -27.959f };

    // Band 1 spans 15 Hz .. 300 Hz: centre sqrt (15 * 300), width log2 (300 / 15).
    constexpr double band1Freq = 67.08203887939453;
    // Traced through bandEdges: h = 2^(4.3219 / 2) = sqrt (20) = 4.4721, so the edges are 67.082 /
    // 4.4721 = 15 Hz and 67.082 * 4.4721 = 300 Hz.
    constexpr double band1Width = 4.321928024291992;

    // numbered ("Level H", 2) gives "Level H2" and numbered ("levh", 2) gives "levh2".
    juce::String numbered (const char* stem, int n) { return juce::String (stem) + juce::String (n); }
    // "Band1 Mode", "b1mode": no blank between "Band" and the number.
    juce::String bandName (int k, const char* field) { return "Band" + juce::String (k) + " " + field; }
    juce::String bandShortName (int k, const char* field) { return "b" + juce::String (k) + field; }
} // namespace

void createParameters (qrel::PluginProcessor& p)
{
    auto& params = p.params;
    // The null undo manager keeps these factory writes out of any undo history.
    const auto set = [&params] (const juce::Identifier& property, const juce::var& value) {
        params.setProperty (property, value, nullptr);
    };
    // Every range passed to bind is a namespace-scope object in this file's copy of the header, so
    // its address outlives the binding.
    const auto bind = [&p] (const juce::Identifier& property, const qrel::ParameterRange& range,
                            const juce::String& name, const juce::String& shortName, int slotIndex) {
        p.attachHostParameter (p.params, property, &range, name, shortName, slotIndex);
    };

    // Gets the display subtree if it already exists and creates it otherwise; its "acurvesetdata"
    // child is added further down.
    auto display = p.pluginData.getOrCreateChildWithName (qrel::id::vd, nullptr);

    set (qrel::id::progname, "Init");
    set (qrel::id::presetdesc, "Click to edit this preset description.");

    set (qrel::id::bypass, false);
    bind (qrel::id::bypass, qrel::pr::onOff, "Bypass", "Bypass", slot::bypass);

    // n runs 1..5, so harmonic n uses index n - 1, level slots 1..5 and solo slots 6..10; H1 is
    // the dry signal and defaults to 0 dB.
    for (int n = 1; n <= 5; ++n)
    {
        set (id::level_h[n - 1], (double) levelDefaults[n - 1]);
        bind (id::level_h[n - 1], mixerLevelRange, numbered ("Level H", n), numbered ("levh", n), slot::levelH1 + n - 1);
        set (id::solo_h[n - 1], false);
        bind (id::solo_h[n - 1], qrel::pr::onOff, numbered ("Solo H", n), numbered ("solh", n), slot::soloH1 + n - 1);
    }

    set (id::dynamics, 0.0);
    bind (id::dynamics, qrel::pr::zeroToOne, "Dynamics", "dynmcs", slot::dynamics);
    set (id::stereospread, 0.0);
    bind (id::stereospread, qrel::pr::minusOneToOne, "Spread", "spread", slot::spread);
    set (qrel::id::drive, 0.0);
    bind (qrel::id::drive, driveRange, "Drive", "drive", slot::drive);
    set (id::strength, 100.0);
    bind (id::strength, qrel::pr::percent0To200, "Strength", "strength", slot::strength);
    set (id::phasemode, 0);
    bind (id::phasemode, phaseModeRange, "Phase Mode", "phsemode", slot::phaseMode);

    // Band k (0-based) takes slots 16 + 4k .. 19 + 4k, so band 3 ends at slot 31, the last of the
    // 32. Factory centres are 500, 1000, 1500 and 2000 Hz, each 0.5 octave wide and off.
    for (int band = 0; band < 4; ++band)
    {
        const int k = band + 1;
        set (id::bandmode[band], 0);
        bind (id::bandmode[band], bandModeRange, bandName (k, "Mode"), bandShortName (k, "mode"), slot::bandMode (band));
        set (id::bandfreq[band], 500.0 * k);
        bind (id::bandfreq[band], bandFreqRange, bandName (k, "Freq"), bandShortName (k, "freq"), slot::bandFreq (band));
        set (id::bandbw[band], 0.5);
        bind (id::bandbw[band], bandWidthRange, bandName (k, "BW"), bandShortName (k, "bw"), slot::bandWidth (band));
        set (id::bandgain[band], 0.0);
        bind (id::bandgain[band], bandGainRange, bandName (k, "Gain"), bandShortName (k, "gain"), slot::bandGain (band));
    }

    // After binding: the slots take these as ordinary property changes.
    set (id::bandmode[0], 1);
    set (id::bandfreq[0], band1Freq);
    set (id::bandbw[0], band1Width);
    set (id::bandgain[0], 0.0);

    display.getOrCreateChildWithName (id::acurvesetdata, nullptr);

    const auto& globals = p.globalParams;
    // The global scale is rounded through float before it is stored as a double; without a global
    // value the instance scale starts at 0.
    set (qrel::id::guiscaleinst, globals.hasProperty (qrel::id::guiscale)
                                     ? (double) (float) (double) globals.getProperty (qrel::id::guiscale)
                                     : 0.0);
    set (qrel::id::timestamp, 0.0);
}
} // namespace brivane
