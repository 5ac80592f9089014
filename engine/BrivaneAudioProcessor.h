#pragma once

#include <atomic>

#include "dsp/AlignedBuffer.h"
#include "dsp/BandFilter.h"
#include "dsp/ChannelBlockView.h"
#include "dsp/DelayLine.h"
#include "dsp/FastConvFade.h"
#include "dsp/HalfbandOversampler.h"
#include "dsp/HilbertTransformer.h"
#include "dsp/SpectrumAnalyzer.h"
#include "engine/BrivaneTypes.h"
#include "engine/GainRamp.h"
#include "engine/HarmonicGenerator.h"
#include "engine/PitchTrackLowpass.h"
#include "framework/DataTree.h"
#include "framework/PluginProcessor.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The product: isolates up to four bands of the input, raises each to four
// times the rate, generates its 2nd to 5th harmonics and adds them, spread
// and DC-blocked, to the latency-aligned dry signal.
class BrivaneAudioProcessor : public qrel::PluginProcessor
{
public:
    static constexpr int numBands = 4;
    static constexpr int numHarmonics = 4; // H2 .. H5
    static constexpr int numAnalysers = AnalyserCurveBlock::maxCurves;

    BrivaneAudioProcessor();
    ~BrivaneAudioProcessor() override;

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.2; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepare (double sampleRate, int maxBlockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using qrel::PluginProcessor::process;
    void bypassFadeFinished() override;
    // A track band's frame plus the match-mode impulse: the most the engine reports.
    int getMaxLatencySamples (double sampleRate) override;
    void sanitiseState (juce::ValueTree& state) override;
    void adjustMergedState (juce::ValueTree& merged) override;
    bool canLoadState (const juce::ValueTree& state) override;
    void timerTick() override;

    // Reads the slots once per block into filter designs and ramp targets.
    void applyParameters();
    // Sets the aligning delays to the total latency and reports a change.
    void updateLatency();

    // Plain slot value, without a lock.
    float slotValue (int slot) const noexcept;

    // The display analyser of an AnalyserCurveId.
    const SpectrumAnalyzer& getAnalyser (int id) const noexcept { return analysers[id]; }

private:
    int numEngineChannels() const noexcept;

    // applyParameters, step by step.
    void readBlockModes() noexcept;
    int highestActiveBand() const noexcept;
    void setBandFilter (int band, bool reachesTheEnds) noexcept;
    void setBandGenerators (int band, float dynamics, float inputGain, float voiceGain) noexcept;
    void setHarmonicLevels() noexcept;

    // prepare, step by step.
    void prepareBuffers();
    void prepareFilters();
    void prepareAnalysers();
    void measureWetChain();
    void loadBandImpulses();

    // process, step by step, for one block of the host's buffer.
    void startBlock (int numSamples, int numChannels);
    ChannelBlockView delayTrackInput (const ChannelBlockView& host) noexcept;
    void isolateBand (int band, const ChannelBlockView& input) noexcept;
    void loadRenderedImpulse (int band) noexcept;
    void raiseBand (int band) noexcept;
    void generateHarmonics (int band) noexcept;
    void lowerHarmonicSums() noexcept;
    void delayDry (const ChannelBlockView& host) noexcept;
    void analyseDryInput (const ChannelBlockView& host) noexcept;
    void analyseDryAndHarmonics (const ChannelBlockView& host) noexcept;
    void mixHarmonicsInto (const ChannelBlockView& host) noexcept;
    ChannelBlockView harmonicSum (int harmonic) const noexcept;
    ChannelBlockView view (const MultiChannelBuffer& buffer) const noexcept;

    void publishCurves();
    void publishTrackedPitch();

    //==========================================================================
    // No host runs at this rate: the first prepare always counts as a change.
    int32_t preparedBlockSize = 512;
    double preparedSampleRate = 44101.0;
    std::atomic<double> audioTime { 0.0 }; // written by the audio thread, read by the timer
    qrel::DataTree paramsTree;
    qrel::DataTree displayTree;
    MultiChannelBuffer trackInputBuffer;
    MultiChannelBuffer band4xBuffer;
    MultiChannelBuffer bandBuffer;
    MultiChannelBuffer harmonicSums[numHarmonics];
    AlignedBuffer<float> chainImpulse;
    AlignedBuffer<float> fadeTable;
    AlignedBuffer<float> bandImpulses[numBands];
    AlignedBuffer<float> impulseScratch;
    // Pair 0 measures the wet chain; pair k + 1 raises band k and lowers harmonic k.
    HalfbandOversamplerPtr oversamplers[numBands + 1][2];
    GainRamp dryLevel { 1.0f, 256.0f };
    StereoSpread spreadA;
    StereoSpread spreadB;
    DelayLine<float> dryDelays[2];
    PitchTrackLowpass trackLowpass;
    GainRamp trackGain { 1.0f, 256.0f };
    BandFilter bandFilters[numBands];
    DelayLine<float> trackInputDelays[2];
    HilbertTransformerPtr measureHilbert[2];
    HarmonicGenerator generators[numBands][2];
    SpectrumAnalyzer analysers[numAnalysers];
    AnalyserCurveBlock curveBlock;
    BandFilter dcBlocker { BandFilterType::HighPass };
    qrel::FastConvFade convolvers[numBands][2];

    // Modes as read at the start of the current block, so that an edit in
    // mid-block never mixes two states in one block.
    int blockBandModes[numBands] = {};
    int blockPhaseMode = phaseMinimal;
    // The band signal of the track band: the tracker runs once per block and
    // every band in track mode uses its result.
    MultiChannelBuffer trackBandBuffer;
    // Channel count of the last prepare; a change re-prepares everything
    // sized by channels.
    int preparedChannels = 0;

    // The block in progress.
    struct Block
    {
        int numSamples = 0;
        int numChannels = 0;
        double startTime = 0.0; // audio time of the block's first sample
        bool anyTrack = false;
        bool trackerRan = false;
        bool analyse = false; // an editor is open: the analysers work out frames
        // A harmonic sum is cleared when a voice first adds into it; sums
        // that no voice reaches stay untouched this block.
        bool sumWritten[numHarmonics][2] = {};
    };
    Block block;

    // The analysers' latest complete set of spectra (their hand-over count),
    // written by the audio thread, and the set last published by the timer.
    std::atomic<uint32_t> completedHandOver { 0 };
    uint32_t publishedHandOver = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivaneAudioProcessor)
};
