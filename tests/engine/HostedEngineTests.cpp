/*
 * Checks the loaded plug-in as a host sees it: that the latency it reports equals the measured
 * delay of its dry signal across rates, phase modes and a track band; which bus layouts it
 * accepts, its tail length and its bypass parameter; and that a saved state restores into a fresh
 * instance. Each case loads its own instance, restores settings before `prepareToPlay`, and only
 * then measures or reads the latency, so the reported value reflects the restored modes.
 */
#include "../host/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brivane::test;

namespace
{
juce::String stateParam (juce::AudioPluginInstance& plugin, const char* property)
{
    return readHostedState (plugin).getChildWithName ("params").getProperty (property).toString();
}
} // namespace

TEST (HostedBrivane, ReportedLatencyEqualsTheDelayOfTheDrySignal)
{
    // `expected` is the latency in samples. Phase 1 adds 0.04 s (1764 at 44.1 kHz, 1920 at 48 kHz,
    // 3840 at 96 kHz); a track band adds one pitch frame (2048, or 4096 at 96 kHz) to that, or to
    // the 5 samples of phase 0. At 48 kHz with both, 2048 + 1920 = 3968.
    struct Case { double rate; int phase; bool track; int expected; };
    const Case cases[] = {
        { 44100.0, 0, false, 5 },    { 44100.0, 1, false, 1764 }, { 44100.0, 0, true, 2053 }, { 44100.0, 1, true, 2048 + 1764 },
        { 48000.0, 0, false, 5 },    { 48000.0, 1, false, 1920 }, { 48000.0, 0, true, 2053 }, { 48000.0, 1, true, 3968 },
        { 96000.0, 1, true, 4096 + 3840 },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        auto plugin = loadBrivane (c.rate, 512, &error);
        ASSERT_NE (plugin, nullptr) << error;
        // Harmonic levels at -80 dB leave mostly the dry signal for `measuredDelay` to find.
        restoreHostedState (*plugin, { { "phasemode", c.phase }, { "band1mode", c.track ? 2 : 1 },
                                { "level_h2", -80.0 }, { "level_h3", -80.0 }, { "level_h4", -80.0 }, { "level_h5", -80.0 } });
        plugin->prepareToPlay (c.rate, 512);
        const int delay = measuredDelay (*plugin, 512);
        EXPECT_EQ (delay, c.expected) << c.rate << " phase " << c.phase << " track " << c.track;
        EXPECT_EQ (plugin->getLatencySamples(), c.expected) << c.rate << " phase " << c.phase << " track " << c.track;
        plugin->releaseResources();
    }
}

TEST (HostedBrivane, BusLayoutsTailAndBypass)
{
    auto plugin = loadBrivane (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },     { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true }, { Set::stereo(), Set::mono(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // Of the four layouts, only stereo in with mono out is refused.
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.in.size() << " to " << c.out.size();
    }
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 0.2);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (32), "Bypass");
}

TEST (HostedBrivane, StateRoundTripKeepsATrackBand)
{
    auto first = loadBrivane (48000.0, 512);
    ASSERT_NE (first, nullptr);
    restoreHostedState (*first, { { "band3mode", 2 }, { "band3freq", 440.0 }, { "phasemode", 1 }, { "stereospread", -0.5 } });

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto second = loadBrivane (48000.0, 512);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), int (saved.getSize()));
    // The state is read only after the message thread has had 50 turns, so anything the restore
    // hands to it has run.
    pumpMessages (50);
    EXPECT_EQ (stateParam (*second, "band3mode").getDoubleValue(), 2.0);
    EXPECT_EQ (stateParam (*second, "band3freq").getDoubleValue(), 440.0);
    EXPECT_EQ (stateParam (*second, "phasemode").getDoubleValue(), 1.0);
    EXPECT_EQ (stateParam (*second, "stereospread").getDoubleValue(), -0.5);

    second->prepareToPlay (48000.0, 512);
    // Band 3 in track mode plus phase mode 1 at 48 kHz gives the same sum as the latency table:
    // one 2048 frame plus 1920.
    EXPECT_EQ (measuredDelay (*second, 512), 2048 + 1920);
    EXPECT_EQ (second->getLatencySamples(), 2048 + 1920);
}
