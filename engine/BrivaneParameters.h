#pragma once

#include "framework/GlobalRanges.h"

namespace qrel
{
class PluginProcessor;
}

// The product's parameter vocabulary: host slot numbers, state identifiers,
// the ranges that convert the parameters' values and texts, and the
// window-size names.
//
// The identifiers, ranges and names live in unnamed namespaces on purpose:
// every source file that includes this gets a copy of its own, built when the
// library loads, so none depends on another file's static initialisation.
// The slot numbers are constants; the range builders and createParameters
// have one definition.
namespace brivane
{
// Builders of the product's ranges (one definition, shared by every copy).
qrel::ParameterRangeMixerSoftkneeLevel makeHarmonicLevelRange();
qrel::ParameterRangePower makeBandwidthRange();
qrel::ParameterRangePowerSym makeDriveRange();
qrel::ParameterRange makeBandGainRange();
qrel::ParameterRangeStrings makePhaseModeRange();
qrel::ParameterRangeOnOff makeBandModeRange();

// Host slot numbers of the parameter table.
namespace slot
{
    constexpr int bypass = 0;
    constexpr int levelH1 = 1;   // Level H1 .. H5 at 1 .. 5
    constexpr int soloH1 = 6;    // Solo H1 .. H5 at 6 .. 10
    constexpr int dynamics = 11;
    constexpr int drive = 12;
    constexpr int spread = 13;
    constexpr int strength = 14;
    constexpr int phaseMode = 15;
    // Band k (0-based) uses four slots from 16 + 4k: mode, frequency, width, gain.
    constexpr int bandMode (int band) noexcept { return 16 + 4 * band; }
    constexpr int bandFreq (int band) noexcept { return 17 + 4 * band; }
    constexpr int bandWidth (int band) noexcept { return 18 + 4 * band; }
    constexpr int bandGain (int band) noexcept { return 19 + 4 * band; }
    constexpr int count = 32;
} // namespace slot

// Writes the factory values of the product's parameters into "params", binds
// the 32 host slots to them and creates the display subtree "vd" with its
// "acurvesetdata" child. Called once by the processor's constructor, after the
// base has made its trees and slots and before the state is initialised.
void createParameters (qrel::PluginProcessor& processor);

namespace id
{
    namespace
    {
        // Index n - 1 for harmonic n; harmonic 1 is the dry signal.
        const juce::Identifier level_h[5] { "level_h1", "level_h2", "level_h3", "level_h4", "level_h5" };
        const juce::Identifier solo_h[5] { "solo_h1", "solo_h2", "solo_h3", "solo_h4", "solo_h5" };
        const juce::Identifier dynamics { "dynamics" };
        const juce::Identifier stereospread { "stereospread" };
        const juce::Identifier phasemode { "phasemode" };
        // Tracked pitch in Hz, a property of the display tree.
        const juce::Identifier f0trackfreq { "f0trackfreq" };
        // Index k - 1 for band k.
        const juce::Identifier bandmode[4] { "band1mode", "band2mode", "band3mode", "band4mode" };
        const juce::Identifier bandfreq[4] { "band1freq", "band2freq", "band3freq", "band4freq" };
        const juce::Identifier bandbw[4] { "band1bw", "band2bw", "band3bw", "band4bw" };
        const juce::Identifier bandgain[4] { "band1gain", "band2gain", "band3gain", "band4gain" };
        const juce::Identifier strength { "strength" };
        // Child of the display tree that carries the analyser curves.
        const juce::Identifier acurvesetdata { "acurvesetdata" };
    } // namespace
} // namespace id

namespace
{
    // Harmonic levels, -80..12 dB with a soft knee at -20 dB; "-inf" at the bottom.
    qrel::ParameterRangeMixerSoftkneeLevel mixerLevelRange = makeHarmonicLevelRange();
    // Band width in octaves, 1/6..12.
    qrel::ParameterRangePower bandWidthRange = makeBandwidthRange();
    // Band centre frequency, 20 Hz..20 kHz.
    qrel::ParameterRangeFrequency bandFreqRange { { 20.0f, 20000.0f }, "Hz" };
    // Drive, -30..30 dB, finer near 0.
    qrel::ParameterRangePowerSym driveRange = makeDriveRange();
    // Band gain, -20..20 dB.
    qrel::ParameterRange bandGainRange = makeBandGainRange();
    // "minimal" or "match".
    qrel::ParameterRangeStrings phaseModeRange = makePhaseModeRange();
    // Band mode: off / on to a host, but the plain value spans 0..2 so that
    // track mode (2, written by the editor) reaches the engine through the
    // slot, which keeps tree values inside the bound range.
    qrel::ParameterRangeOnOff bandModeRange = makeBandModeRange();

    // Names of the editor's window sizes.
    const juce::String guiSizeNames[3] { "large", "normal", "small" };
} // namespace
} // namespace brivane
