/*
 * Tests the framework's block wrapping: the BypassFader that cross-fades between the engine's
 * output and a delayed dry input, the sample sanitiser, and a processor's processBlock that splits
 * long blocks, moves MIDI into the sub-blocks and cleans samples on both sides of the hook.
 * FaderRig drives the fader with a constant dry value and an engine hook that writes a constant
 * wet value, so each output sample reveals the processed share g through mix(g). BlockProcessor is
 * a TestProcessor with a host bypass parameter; its process hook records block sizes, MIDI
 * positions and the samples it sees.
 */
#include "TestProcessor.h"
#include "framework/BlockWrapper.h"
#include "framework/ParameterRangeKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using brivane::test::TestProcessor;

namespace
{
constexpr double rate = 44100.0;
constexpr int fadeSamples = 2205; // 50 ms at 44.1 kHz

// Drives a BypassFader directly: the "engine" adds a fixed value to every sample
// (so its share of the output is visible), the dry input is a constant.
struct FaderRig
{
    qrel::BypassFader fader;
    float wetValue = 3.0f;
    float dryValue = 1.0f;
    // Total samples the hook has processed, which shows when the fader stops calling the engine.
    int hookSamples = 0;
    // Counts calls of the callback passed as the fader's third argument, one per finished fade in
    // the tests below.
    int finishedCalls = 0;

    // Prepares at 44.1 kHz with blocks of up to 512 samples; maxLatency bounds the dry delay that
    // is set later through setLatency.
    explicit FaderRig (bool bypassed = false, int maxLatency = 0) { fader.prepare (rate, 512, bypassed, maxLatency); }

    std::vector<float> run (int n, bool bypassed)
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), dryValue, n);
        // The bypass request is set before each block, so a change takes effect from the next
        // process call.
        fader.bypassed = bypassed;
        fader.process (
            buffer,
            [this] (juce::AudioBuffer<float>& b) {
                hookSamples += b.getNumSamples();
                for (int ch = 0; ch < b.getNumChannels(); ++ch)
                    juce::FloatVectorOperations::fill (b.getWritePointer (ch), wetValue, b.getNumSamples());
            },
            [this] { ++finishedCalls; });
        // Returns only the second channel; both channels hold the same values.
        return { buffer.getReadPointer (1), buffer.getReadPointer (1) + n };
    }

    // Runs total samples in blocks of blockSize and returns all output.
    std::vector<float> runBlocks (int total, int blockSize, bool bypassed)
    {
        std::vector<float> out;
        for (int done = 0; done < total; done += blockSize)
        {
            const auto block = run (std::min (blockSize, total - done), bypassed);
            out.insert (out.end(), block.begin(), block.end());
        }
        return out;
    }

    // The mix a linear fade gives for a processed share g.
    float mix (double g) const { return float (g * wetValue + (1.0 - g) * dryValue); }
};

// A product on the base with a bypass parameter (slot 0) that records what its hook sees.
struct BlockProcessor : TestProcessor
{
    BlockProcessor() { attachHostParameter (params, qrel::id::bypass, &onOff, "Bypass", "byp", 0); }

    // Makes the attached parameter the host's bypass, which the wrapper reads to decide whether to
    // fade.
    juce::AudioProcessorParameter* getBypassParameter() const override { return hostParams[0]; }

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        blockSizes.push_back (buffer.getNumSamples());
        for (const auto event : midi)
            midiPositions.push_back ({ (int) blockSizes.size() - 1, event.samplePosition });
        // Keeps only the first channel of the most recent block.
        seen.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        // When output is set, overwrites every channel with it, to see what the host receives
        // after the hook.
        if (output != nullptr)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), output->data(), buffer.getNumSamples());
    }
    using TestProcessor::process;

    // Records the block size the wrapper hands down, which the splitter may reduce.
    void prepare (double, int maxBlockSize) override { preparedBlockSize = maxBlockSize; }

    qrel::ParameterRangeOnOff onOff;
    std::vector<int> blockSizes;
    std::vector<std::pair<int, int>> midiPositions; // (sub-block, sample)
    std::vector<float> seen;
    const std::vector<float>* output = nullptr;
    int preparedBlockSize = 0;
};
} // namespace

TEST (BlockWrapper, SanitiserZeroesNonFiniteAndDenormalAndClamps)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> f { std::nanf (""), inf, -inf, 1e-40f, -2000.0f, 2000.0f, 0.5f, -0.0f, 999.0f };
    const std::vector<float> expectedF { 0, 0, 0, 0, -1000, 1000, 0.5f, 0, 999 };
    // NaN, both infinities and the float denormal 1e-40 become zero; values beyond ±1000 are
    // clamped to that limit.
    qrel::sanitiseSamples (f.data(), (int) f.size(), 1000.0f);
    EXPECT_EQ (f, expectedF);

    std::vector<double> d { std::nan (""), std::numeric_limits<double>::infinity(), 1e-310, -2000.0, 1e-30, 0.25 };
    // 1e-310 is a double denormal and goes to zero, while 1e-30 is a normal double and is kept.
    const std::vector<double> expectedD { 0, 0, 0, -1000, 1e-30, 0.25 };
    qrel::sanitiseSamples (d.data(), (int) d.size(), 1000.0);
    EXPECT_EQ (d, expectedD);
}

TEST (BlockWrapper, FadeToBypassIsLinearOver50msThenTheHookStops)
{
    FaderRig rig;
    const auto out = rig.runBlocks (4096, 512, true);

    for (int k = 0; k < 4096; ++k)
    {
        // The processed share falls from 1 by 1/2205 per sample and stays at 0 from sample 2205
        // on.
        const double g = std::max (0.0, 1.0 - double (k) / fadeSamples);
        ASSERT_NEAR (out[(size_t) k], rig.mix (g), 2e-4) << "sample " << k;
    }
    // The block holding the fade's end still runs the hook; later blocks do not.
    EXPECT_EQ (rig.hookSamples, 2560);
    EXPECT_EQ (rig.finishedCalls, 1);
    EXPECT_EQ (rig.fader.wetGain, 0.0);
}

TEST (BlockWrapper, CrossFadeBetweenEqualSignalsIsSeamless)
{
    // Processed and dry signal alike: a correct complementary fade leaves no trace.
    FaderRig rig;
    // Equal wet and dry values make any mismatch between the two gains show up as a deviation from
    // 0.7.
    rig.wetValue = rig.dryValue = 0.7f;
    for (bool bypassed : { true, false, true })
        for (float v : rig.runBlocks (3000, 100, bypassed))
            ASSERT_NEAR (v, 0.7f, 1e-5f);
    // Each run of 3000 samples outlasts the 2205-sample fade, so all three fades finish and
    // report.
    EXPECT_EQ (rig.finishedCalls, 3);
}

TEST (BlockWrapper, ReversalMidFadeStartsFromTheCurrentGainAndTakesAFullFade)
{
    FaderRig rig;
    rig.runBlocks (1100, 550, true);
    // After 1100 samples the wet gain is 1 − 1100/2205 ≈ 0.501.
    const double h = 1.0 - 1100.0 / fadeSamples;
    ASSERT_NEAR (rig.fader.wetGain, h, 1e-12);

    const auto back = rig.runBlocks (fadeSamples + 300, 245, false); // 2205 = 9 x 245
    for (int j = 0; j < fadeSamples + 300; ++j)
    {
        // The way back starts at h and takes a full 2205 samples for the remaining 1 − h, rather
        // than a shortened time.
        const double g = std::min (1.0, h + j * (1.0 - h) / fadeSamples);
        ASSERT_NEAR (back[(size_t) j], rig.mix (g), 2e-4) << "sample " << j;
    }
    EXPECT_EQ (rig.finishedCalls, 1);
    EXPECT_EQ (rig.fader.wetGain, 1.0);
}

TEST (BlockWrapper, AfterAFullBypassTheEngineFillsItsDelayBeforeFadingIn)
{
    FaderRig rig (true);
    // A latency of 500 samples makes the dry path a 500-sample delay, which must be full before
    // the wet signal is faded in.
    rig.fader.setLatency (500);
    rig.runBlocks (2048, 512, true); // bypassed long enough for the dry delay to run

    const auto first = rig.run (512, false);
    for (float v : first)
        ASSERT_EQ (v, rig.dryValue); // the delayed input alone
    EXPECT_EQ (rig.hookSamples, 512); // but the engine ran

    const auto second = rig.run (512, false);
    // The fade in starts only in the second block, at share 0, rising by 1/2205 per sample.
    for (int k = 0; k < 512; ++k)
        ASSERT_NEAR (second[(size_t) k], rig.mix (double (k) / fadeSamples), 2e-4);
}

TEST (BlockWrapper, LatencyChangeWhileBypassedRestartsTheDryDelay)
{
    qrel::BypassFader fader;
    fader.prepare (rate, 512, true, 8192);
    // Address of the second channel's dry delay ring, compared later to show that no reallocation
    // took place.
    const auto* ringBefore = fader.delaysFloat[1].ring.data();

    const auto runRamp = [&] (int start, int n) {
        juce::AudioBuffer<float> buffer (2, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < n; ++k)
                buffer.setSample (ch, k, float (start + k));
        fader.process (buffer, [] (auto&) { FAIL() << "hook ran while bypassed"; }, [] {});
        return std::vector<float> (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    };

    runRamp (0, 512);
    fader.setLatency (300);
    std::vector<float> out;
    for (int start = 512; start < 512 + 1024; start += 256)
    {
        auto block = runRamp (start, 256);
        out.insert (out.end(), block.begin(), block.end());
    }
    for (int k = 0; k < 1024; ++k)
        ASSERT_EQ (out[(size_t) k], k < 300 ? 0.0f : float (512 + k - 300)) << k;

    // The ring was reserved at prepare: the change did not allocate.
    fader.setLatency (8000);
    EXPECT_EQ (fader.delaysFloat[1].ring.data(), ringBefore);
}

TEST (BlockWrapper, LongBlocksReachTheHookAsSubBlocksWithTheirMidi)
{
    BlockProcessor p;
    // Caps each call of the hook at 512 samples even though the host announces blocks of 4096.
    p.subBlockSplitter.maxSubBlockSize = 512;
    p.prepareToPlay (rate, 4096);
    EXPECT_EQ (p.preparedBlockSize, 512);
    EXPECT_EQ (double (p.params["samplerate"]), rate);

    juce::AudioBuffer<float> buffer (2, 1500);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 600);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 1499);
    p.processBlock (buffer, midi);

    EXPECT_EQ (p.blockSizes, (std::vector<int> { 512, 512, 476 }));
    // The note on at 600 lands 88 samples into the second sub-block (600 − 512), and the note off
    // at 1499 lands 475 samples into the third (1499 − 1024).
    EXPECT_EQ (p.midiPositions, (std::vector<std::pair<int, int>> { { 1, 88 }, { 2, 475 } }));
}

TEST (BlockWrapper, HookSeesAndHostGetsOnlyCleanSamples)
{
    BlockProcessor p;
    p.prepareToPlay (rate, 8);
    const float inf = std::numeric_limits<float>::infinity();
    // -1e-39 is a float denormal, so it is zeroed just as 1e-40 is.
    const std::vector<float> dirty { std::nanf (""), inf, -inf, 1e-40f, -2000.0f, 2000.0f, 0.25f, -1e-39f };
    const std::vector<float> clean { 0, 0, 0, 0, -1000, 1000, 0.25f, 0 };
    p.output = &dirty;

    juce::AudioBuffer<float> buffer (2, 8);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), dirty.data(), 8);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    // The hook sees the input already cleaned, and the dirty values it writes back are cleaned
    // again before the host gets them.
    EXPECT_EQ (p.seen, clean);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::vector<float> (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 8), clean);
}

TEST (BlockWrapper, MonoInStereoOutBypassCarriesTheInputOnBothChannels)
{
    BlockProcessor p;
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::stereo() } }));
    // Bypass is switched on before prepare, and the hook never runs below, so playback starts
    // fully bypassed.
    p.hostParams[0]->setValueNotifyingHost (1.0f);
    p.prepareToPlay (rate, 256);

    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int k = 0; k < 256; ++k)
        {
            buffer.setSample (0, k, 0.5f);
            buffer.setSample (1, k, -7.0f); // whatever the host left in the output channel
        }
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 256; ++k)
                ASSERT_EQ (buffer.getSample (ch, k), 0.5f) << "channel " << ch << " sample " << k;
    }
    // No block reached the hook, so the bypassed processor never ran the engine while still
    // copying the mono input to both outputs.
    EXPECT_TRUE (p.blockSizes.empty());
}
