#include "engine/BrivaneAudioProcessor.h"

#include "editor/ScalablePluginEditor.h"
#include "engine/BrivaneParameters.h"
#include "engine/FastMath.h"
#include "framework/StateChunk.h"
#include "gui/BrivaneGUI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using brivane::fastmath::fastDecibelsToGain;
namespace slot = brivane::slot;

namespace
{
constexpr int numHostSlots = 32;
// The engine's buffers are sized for blocks of at most this; the block
// wrapper cuts longer host blocks.
constexpr int maxSubBlockSize = 512;
// Undo keeps every edit of a session, in at least this many transactions.
constexpr int maxUndoUnits = 100000000;
constexpr int minUndoTransactions = 1000;
constexpr double displayTicksPerSecond = 30.0;
// States saved by a later version are refused: they may mean what this one cannot.
const char* const newestLoadableVersion = "1.1.2";
constexpr float levelFloor = -80.0f; // the level range's minimum: silence
// A band frequency no range produces: a larger stored value keeps the band
// out of the rule for the highest band.
constexpr float unreachableBandFrequency = 100000000.0f;
// Strength as a level factor: 10 dB more per doubling, log2 (10) / 2.
constexpr float strengthExponent = 1.660964f;
// The dry delay's ring is reserved for at least this long.
constexpr double reservedDryDelaySeconds = 0.1;
// The wet path's delay in "minimal": up- and down-sampling.
constexpr int minimalPhaseLatency = 5;
constexpr float trackCutoffOctaves = 0.5f; // above the tracked pitch
constexpr float trackMinimumConfidence = 0.85f;
constexpr float dcBlockerFrequency = 5.0f;
constexpr float matchImpulseFadeMs = 20.0f;
// The analytic filter as the measurement runs it: from 20 Hz, at a quarter of
// its rate wide (up to the host's Nyquist frequency at four times the rate).
constexpr float measureLowestFrequency = 20.0f;
constexpr float measureBandwidth = 0.125f;
constexpr double analyserFramesPerSecond = 30.0;
constexpr float analyserDecayDbPerSecond = 60.0f; // 2 dB per frame
constexpr float analyserSmoothingWidth = 0.166666f;

// Length of the match-mode impulses: 40 ms, with the constant in single precision.
int impulseLengthFor (double rate) noexcept
{
    return int (rate * double (0.04f) + 1.5);
}

// The match-mode impulses fade out over their last 64 %.
int impulseFadeLengthFor (int impulseLength) noexcept
{
    return 16 * impulseLength / 25;
}

// The analysers' frame length: about 6 Hz per bin, 8192 up to 50 kHz and doubled per doubling.
int analyserFftSizeFor (double rate) noexcept
{
    int size = 8192;
    for (double limit = 50000.0; rate > limit; limit *= 2.0)
        size *= 2;
    return size;
}

// A track band's frame, and the match-mode impulse or the oversamplers' delay.
int longestLatencyFor (double rate) noexcept
{
    return PitchTrackLowpass::frameLengthFor (rate) + std::max (impulseLengthFor (rate) - 1, minimalPhaseLatency);
}

void copyChannels (const ChannelBlockView& from, const ChannelBlockView& to, int numChannels, int n) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        std::memcpy (to.channels[c], from.channels[c], sizeof (float) * size_t (n));
}

// Mono of a view into dest: channel 0, or the mean of two channels.
void monoInto (const ChannelBlockView& v, float* dest, int n) noexcept
{
    if (v.numChannels >= 2)
    {
        const float* l = v.channels[0];
        const float* r = v.channels[1];
        for (int k = 0; k < n; ++k)
            dest[k] = (l[k] + r[k]) * 0.5f;
    }
    else
    {
        std::memcpy (dest, v.channels[0], sizeof (float) * size_t (n));
    }
}

void addMonoInto (const ChannelBlockView& v, float* dest, int n) noexcept
{
    if (v.numChannels >= 2)
    {
        const float* l = v.channels[0];
        const float* r = v.channels[1];
        for (int k = 0; k < n; ++k)
            dest[k] += (l[k] + r[k]) * 0.5f;
    }
    else
    {
        const float* x = v.channels[0];
        for (int k = 0; k < n; ++k)
            dest[k] += x[k];
    }
}
} // namespace

//==============================================================================
BrivaneAudioProcessor::BrivaneAudioProcessor()
    : qrel::PluginProcessor (numHostSlots)
{
    for (auto& pair : oversamplers)
        for (auto& o : pair)
            o.reset (HalfbandOversampler::create());
    for (auto& h : measureHilbert)
    {
        h.reset (HilbertTransformer::create());
        h->setBand (0.1f, 0.4f); // any valid band: prepare sets the measurement's own
    }

    saveStateAsXml = true;
    undoManager->setMaxNumberOfStoredUnits (maxUndoUnits, minUndoTransactions);

    {
        const qrel::SettingsFile::AutomaticWrites automatic; // set by every construction, not by the user
        globalParams.setProperty (qrel::id::guirate, displayTicksPerSecond, nullptr);
        globalParams.setProperty (qrel::id::cycleallpresets, true, nullptr);
    }

    brivane::createParameters (*this);
    paramsTree.setTree (params, nullptr);
    displayTree.setTree (pluginData.getChildWithName (qrel::id::vd), nullptr);

    subBlockSplitter.maxSubBlockSize = maxSubBlockSize;
    initialiseState();
}

BrivaneAudioProcessor::~BrivaneAudioProcessor()
{
    // Before any member goes: the timer reads the analysers and trees.
    beginDestruction();
}

juce::AudioProcessorParameter* BrivaneAudioProcessor::getBypassParameter() const
{
    return hostParams.empty() ? nullptr : hostParams.front();
}

juce::AudioProcessorEditor* BrivaneAudioProcessor::createEditor()
{
    auto* editor = new qrel::ScalablePluginEditor (this, std::make_unique<BrivaneGUI> (this));
    updateHostDisplay (ChangeDetails().withLatencyChanged (true).withParameterInfoChanged (true).withProgramChanged (true));
    return editor;
}

bool BrivaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const int in = layouts.inputBuses.isEmpty() ? 0 : layouts.inputBuses.getReference (0).size();
    const int out = layouts.outputBuses.isEmpty() ? 0 : layouts.outputBuses.getReference (0).size();
    return (in == 1 && (out == 1 || out == 2)) || (in == 2 && out == 2);
}

float BrivaneAudioProcessor::slotValue (int slot) const noexcept
{
    if (slot < 0 || slot >= int (hostParams.size()) || hostParams[size_t (slot)] == nullptr)
        return 0.0f;
    return hostParams[size_t (slot)]->get();
}

int BrivaneAudioProcessor::numEngineChannels() const noexcept
{
    return juce::jlimit (1, 2, juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));
}

//==============================================================================
void BrivaneAudioProcessor::applyParameters()
{
    readBlockModes();

    // The generator's amplitude law: harmonic n of a band at |z| comes out at
    // min (G |z|^(1 + a (n - 1)), 1) L. The input is driven by X^a and each
    // voice gain scaled back by 1 / X^a, which raises harmonic n by
    // X^(a² (n - 1)) before the clamp: not at all at Dynamics 0, by X^(n - 1) at 1.
    const float dynamics = slotValue (slot::dynamics);
    const float drive = fastDecibelsToGain (slotValue (slot::drive));
    const float inputGain = std::pow (drive, dynamics);
    const float voiceGain = 1.0f / inputGain;

    const int highest = highestActiveBand();
    for (int band = 0; band < numBands; ++band)
    {
        setBandFilter (band, band == highest);
        setBandGenerators (band, dynamics, inputGain, voiceGain);
    }
    setHarmonicLevels();

    const float spread = slotValue (slot::spread);
    spreadA.setTarget (spread);
    spreadB.setTarget (-spread);
}

void BrivaneAudioProcessor::readBlockModes() noexcept
{
    blockPhaseMode = int (slotValue (slot::phaseMode)) == phaseMatch ? phaseMatch : phaseMinimal;
    for (int band = 0; band < numBands; ++band)
        blockBandModes[band] = int (slotValue (slot::bandMode (band)));
}

int BrivaneAudioProcessor::highestActiveBand() const noexcept
{
    int highest = -1;
    for (int band = 0; band < numBands; ++band)
        if (blockBandModes[band] != bandOff && slotValue (slot::bandFreq (band)) < unreachableBandFrequency)
            highest = band;
    return highest;
}

void BrivaneAudioProcessor::setBandFilter (int band, bool reachesTheEnds) noexcept
{
    const int mode = blockBandModes[band];
    const float frequency = slotValue (slot::bandFreq (band));
    const float width = slotValue (slot::bandWidth (band));
    const float gainDb = slotValue (slot::bandGain (band));

    // The highest active band may reach the ends of the spectrum: below the
    // lowest edge it becomes a low-pass at its upper edge, and when that edge
    // is past the highest too, a plain gain.
    auto type = BandFilterType::BandPass;
    float designFrequency = frequency;
    if (reachesTheEnds)
    {
        const float halfWidthFactor = std::exp2 (-width * 0.5f);
        if (spectrumAxis::reachesLowEnd (frequency * halfWidthFactor))
        {
            const float upperEdge = frequency / halfWidthFactor;
            if (spectrumAxis::reachesHighEnd (upperEdge))
                type = BandFilterType::GainOnly;
            else
            {
                type = BandFilterType::LowPass;
                designFrequency = upperEdge;
            }
        }
    }

    auto& filter = bandFilters[band];
    filter.setType (type);
    filter.setShape (designFrequency, width, gainDb);
    filter.setActive (mode != bandOff);
    filter.setMatchPhase (blockPhaseMode == phaseMatch);
    // Every band in track mode sets the one ramp: the highest one wins.
    if (mode == bandTrack)
        trackGain.setTarget (fastDecibelsToGain (gainDb));
}

void BrivaneAudioProcessor::setBandGenerators (int band, float dynamics, float inputGain, float voiceGain) noexcept
{
    const bool active = blockBandModes[band] != bandOff;
    for (int c = 0; c < preparedChannels; ++c)
    {
        auto& generator = generators[band][c];
        generator.setActive (active);
        generator.setDrive (dynamics, inputGain, voiceGain);
    }
}

void BrivaneAudioProcessor::setHarmonicLevels() noexcept
{
    // Solo H1 gates the dry signal; with no solo on, every gate is open.
    bool solo[numHarmonics + 1];
    bool anySolo = false;
    for (int n = 0; n <= numHarmonics; ++n)
    {
        solo[n] = slotValue (slot::soloH1 + n) > 0.5f;
        anySolo = anySolo || solo[n];
    }
    const auto level = [&] (int n)
    {
        const float dB = slotValue (slot::levelH1 + n);
        const bool open = ! anySolo || solo[n];
        return open && dB > levelFloor ? fastDecibelsToGain (dB) : 0.0f;
    };

    dryLevel.setTarget (level (0));

    const float strength = std::pow (slotValue (slot::strength) * 0.01f, strengthExponent);
    for (int voice = 0; voice < numHarmonics; ++voice)
    {
        const float voiceLevel = level (voice + 1) * strength;
        for (int band = 0; band < numBands; ++band)
            for (int c = 0; c < preparedChannels; ++c)
                generators[band][c].setVoiceLevel (voice, voiceLevel);
    }
}

void BrivaneAudioProcessor::updateLatency()
{
    bool anyTrack = false;
    for (int mode : blockBandModes)
        anyTrack = anyTrack || mode == bandTrack;

    int total = 0;
    if (anyTrack)
    {
        total = trackLowpass.frameLength;
        for (int c = 0; c < preparedChannels; ++c)
            trackInputDelays[c].setDelay (trackLowpass.frameLength);
    }
    total += blockPhaseMode == phaseMatch ? convolvers[0][0].getImpulseLength() - 1 : minimalPhaseLatency;

    for (int c = 0; c < preparedChannels; ++c)
        dryDelays[c].setDelay (total);

    reportLatency (total);
}

// The dry and track-input delays change length inside the process call; their
// rings get room at prepare for the longest delay the rate allows, so that the
// audio thread never allocates.
int BrivaneAudioProcessor::getMaxLatencySamples (double sampleRate)
{
    return longestLatencyFor (qrel::boundedSampleRate (sampleRate));
}

//==============================================================================
void BrivaneAudioProcessor::prepare (double sampleRate, int maxBlockSize)
{
    const double rate = qrel::boundedSampleRate (sampleRate);
    const int frames = std::max (maxBlockSize, 1);
    const int numChannels = numEngineChannels();

    // A new channel count at the same rate and block size must re-prepare the
    // convolvers too, or the new channel would run unprepared.
    const bool changed = frames != preparedBlockSize || rate != preparedSampleRate || numChannels != preparedChannels;
    preparedBlockSize = frames;
    preparedSampleRate = rate;
    preparedChannels = numChannels;

    applyParameters();
    prepareBuffers();
    prepareFilters();
    prepareAnalysers();
    if (changed)
        measureWetChain();
    loadBandImpulses();
    updateLatency();
}

void BrivaneAudioProcessor::prepareBuffers()
{
    const int numChannels = preparedChannels;
    const int frames = preparedBlockSize;
    band4xBuffer.setSize (4 * frames, numChannels);
    for (auto& sum : harmonicSums)
        sum.setSize (4 * frames, numChannels);
    trackInputBuffer.setSize (frames, numChannels);
    bandBuffer.setSize (frames, numChannels);
    trackBandBuffer.setSize (frames, numChannels);

    const int reservedDryDelay = int (preparedSampleRate * reservedDryDelaySeconds);
    for (int c = 0; c < numChannels; ++c)
    {
        dryDelays[c].setDelay (reservedDryDelay);
        dryDelays[c].restart();
    }
    for (int c = 0; c < 2; ++c)
    {
        dryDelays[c].reserve (std::max (longestLatencyFor (preparedSampleRate), reservedDryDelay));
        trackInputDelays[c].reserve (PitchTrackLowpass::frameLengthFor (preparedSampleRate));
    }
}

void BrivaneAudioProcessor::prepareFilters()
{
    const double rate = preparedSampleRate;
    const int numChannels = preparedChannels;

    for (auto& pair : oversamplers)
        for (int c = 0; c < numChannels; ++c)
            pair[c]->reset();
    for (auto& band : generators)
        for (int c = 0; c < numChannels; ++c)
            band[c].prepare (4.0 * rate, 4 * preparedBlockSize);

    spreadA.prepare (rate);
    spreadB.prepare (rate);
    dryLevel.prepare (rate);
    trackGain.prepare (rate);

    trackLowpass.prepare (float (rate), preparedBlockSize, numChannels);
    trackLowpass.setTracking (trackCutoffOctaves, trackMinimumConfidence);

    for (auto& filter : bandFilters)
        filter.prepare (float (rate), numChannels);

    dcBlocker.setShape (dcBlockerFrequency, 1.0f, 0.0f);
    dcBlocker.setActive (true);
    dcBlocker.prepare (float (rate), numChannels);
}

void BrivaneAudioProcessor::prepareAnalysers()
{
    const int fftSize = analyserFftSizeFor (preparedSampleRate);
    for (int k = 0; k < numAnalysers; ++k)
    {
        auto& analyser = analysers[k];
        analyser.setFftSize (fftSize);
        analyser.setSampleRate (preparedSampleRate, analyserFramesPerSecond);
        analyser.decayDbPerSecond = analyserDecayDbPerSecond;
        analyser.setSmoothingWidth (analyserSmoothingWidth);
        // All six take their frames at the same sample, so that the curves
        // of one publication compare; their transforms fall in six parts of
        // the hop, so that no small block carries all six, and the set is
        // handed over together after the last one.
        const int hop = analyser.hop;
        analyser.setFrameSchedule (k * hop / numAnalysers, (numAnalysers - 1) * hop / numAnalysers);
    }
}

// Measures the wet path's fixed filters (up-sampling, the analytic filter's
// real branch, down-sampling, DC blocker), so that "match" can cancel their
// phase along with the band filter's.
void BrivaneAudioProcessor::measureWetChain()
{
    const double rate = preparedSampleRate;
    const int numChannels = preparedChannels;
    const int impulseLength = impulseLengthFor (rate);

    chainImpulse.setSize (impulseLength);
    impulseScratch.setSize (std::max (4 * impulseLength, 2 * preparedBlockSize));
    chainImpulse.clear();

    for (int band = 0; band < numBands; ++band)
    {
        bandImpulses[band].setSize (impulseLength);
        for (int c = 0; c < numChannels; ++c)
        {
            convolvers[band][c].prepare (preparedBlockSize, chainImpulse.span());
            convolvers[band][c].setFadeTime (matchImpulseFadeMs);
        }
    }

    chainImpulse[0] = 1.0f;
    auto& oversampler = *oversamplers[0][0];
    oversampler.upsample4x (chainImpulse.data, impulseScratch.data, impulseLength);
    for (int c = 0; c < numChannels; ++c)
    {
        measureHilbert[c]->setBand (measureLowestFrequency / (4.0f * float (rate)), measureBandwidth);
        measureHilbert[c]->reset();
    }
    measureHilbert[0]->processRealBranch (FloatSpan { impulseScratch.data, 4 * impulseLength }, impulseScratch.data);
    oversampler.downsample4x (impulseScratch.data, chainImpulse.data, impulseLength);
    float* impulseChannel[1] = { chainImpulse.data };
    dcBlocker.cascade.process (impulseChannel, impulseLength, 1);

    const int fadeLength = impulseFadeLengthFor (impulseLength);
    fadeTable.setSize (fadeLength);
    fadeTable.span().fillFadeCurve (1.0f / float (fadeLength + 1));

    // Nothing of the measurement stays in the objects it ran through.
    oversampler.reset();
    measureHilbert[0]->reset();
    dcBlocker.prepare (float (rate), numChannels);
}

// Renders every band's whole impulse at once and loads it without a fade.
void BrivaneAudioProcessor::loadBandImpulses()
{
    const int impulseLength = impulseLengthFor (preparedSampleRate);
    for (int band = 0; band < numBands; ++band)
    {
        bandFilters[band].renderImpulseResponse (chainImpulse.span(), fadeTable.span(), impulseScratch.span(),
                                                 bandImpulses[band].span(), blockBandModes[band] == bandTrack, true,
                                                 impulseLength);
        auto& lead = convolvers[band][0];
        if (lead.getImpulseLength() > 0)
            lead.setImpulseResponse (bandImpulses[band].span());
        lead.reset (preparedSampleRate);
        if (preparedChannels == 2)
        {
            convolvers[band][1].reset (preparedSampleRate);
            convolvers[band][1].copyImpulseFrom (lead);
        }
    }
}

void BrivaneAudioProcessor::bypassFadeFinished()
{
    if (bypassFader.fadeRemaining <= 0.0 && bypassFader.wetGain == 0.0)
        prepare (preparedSampleRate, preparedBlockSize);
}

//==============================================================================
void BrivaneAudioProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The block wrapper hands over at most the prepared size, clean samples,
    // and a mono input already copied to both sides.
    const int total = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), preparedChannels);
    if (total <= 0 || numChannels <= 0)
        return;
    const ChannelBlockView host (buffer.getArrayOfWritePointers(), numChannels, total);

    startBlock (total, numChannels);
    const ChannelBlockView trackInput = delayTrackInput (host);
    for (int band = 0; band < numBands; ++band)
    {
        // A band switched off runs until its fade-out has ended.
        if (! generators[band][0].isFed())
            continue;
        // While a band tracks, the others wait for it: they take the delayed input.
        const bool isTrack = blockBandModes[band] == bandTrack;
        isolateBand (band, isTrack ? host : trackInput);
        raiseBand (band);
        generateHarmonics (band);
    }
    lowerHarmonicSums();
    delayDry (host);
    analyseDryInput (host);
    dryLevel.process (host);
    analyseDryAndHarmonics (host);
    mixHarmonicsInto (host);

    audioTime.store (block.startTime + double (total) / preparedSampleRate, std::memory_order_relaxed);
}

void BrivaneAudioProcessor::startBlock (int numSamples, int numChannels)
{
    block = Block {};
    block.numSamples = numSamples;
    block.numChannels = numChannels;
    block.startTime = audioTime.load (std::memory_order_relaxed);

    // Within the prepared sizes: no allocation.
    bandBuffer.setSize (numSamples, numChannels);
    trackInputBuffer.setSize (numSamples, numChannels);
    trackBandBuffer.setSize (numSamples, numChannels);
    band4xBuffer.setSize (4 * numSamples, numChannels);
    for (auto& sum : harmonicSums)
        sum.setSize (4 * numSamples, numChannels);

    applyParameters();
    updateLatency();
    for (int mode : blockBandModes)
        block.anyTrack = block.anyTrack || mode == bandTrack;
    // Read once: all six analysers must see the same answer, or their frames
    // would part.
    block.analyse = isEditorOpen();
}

// The input as the bands that do not track take it: while a band tracks,
// delayed by the tracker's frame; otherwise the host's input itself.
ChannelBlockView BrivaneAudioProcessor::delayTrackInput (const ChannelBlockView& host) noexcept
{
    if (! block.anyTrack)
        return host;
    const ChannelBlockView trackInput = view (trackInputBuffer);
    copyChannels (host, trackInput, block.numChannels, block.numSamples);
    for (int c = 0; c < block.numChannels; ++c)
        trackInputDelays[c].process (trackInput.channels[c], block.numSamples);
    return trackInput;
}

// The band's signal into bandBuffer: through the match-mode convolver, then
// the band filter or, in track mode, the pitch-following low-pass.
void BrivaneAudioProcessor::isolateBand (int band, const ChannelBlockView& input) noexcept
{
    const int n = block.numSamples;
    const int numChannels = block.numChannels;
    const bool match = blockPhaseMode == phaseMatch;
    const bool isTrack = blockBandModes[band] == bandTrack;
    const ChannelBlockView bandSignal = view (bandBuffer);
    const ChannelBlockView trackBand = view (trackBandBuffer);

    if (match)
        loadRenderedImpulse (band);

    // Every band in track mode shares the one tracker's output.
    if (isTrack && block.trackerRan)
    {
        copyChannels (trackBand, bandSignal, numChannels, n);
        return;
    }

    if (match)
        for (int c = 0; c < numChannels; ++c)
            convolvers[band][c].processZeroLatency (FloatSpan { input.channels[c], n }, FloatSpan { bandSignal.channels[c], n });
    else
        copyChannels (input, bandSignal, numChannels, n);

    if (isTrack)
    {
        trackLowpass.process (bandSignal, bandSignal);
        trackGain.process (bandSignal);
        copyChannels (bandSignal, trackBand, numChannels, n);
        block.trackerRan = true;
    }
    else
    {
        bandFilters[band].process (bandSignal.channels, n, numChannels);
    }
}

// Renders the next slice of a changed band's match impulse; a complete one is
// loaded once the convolver has finished its last fade.
void BrivaneAudioProcessor::loadRenderedImpulse (int band) noexcept
{
    auto& filter = bandFilters[band];
    const int state = filter.renderImpulseResponse (chainImpulse.span(), fadeTable.span(), impulseScratch.span(),
                                                    bandImpulses[band].span(), blockBandModes[band] == bandTrack,
                                                    false, block.numSamples);
    auto& lead = convolvers[band][0];
    if (state != 2 || lead.fading)
        return;
    lead.setImpulseResponse (bandImpulses[band].span());
    if (block.numChannels == 2)
        convolvers[band][1].copyImpulseFrom (lead);
    filter.impulseTaken();
}

void BrivaneAudioProcessor::raiseBand (int band) noexcept
{
    const int n = block.numSamples;
    const ChannelBlockView bandSignal = view (bandBuffer);
    const ChannelBlockView band4x = view (band4xBuffer);
    auto& pair = oversamplers[band + 1];
    if (block.numChannels == 2)
        HalfbandOversampler::upsample4x (*pair[0], *pair[1], bandSignal.channels[0], bandSignal.channels[1],
                                         band4x.channels[0], band4x.channels[1], n);
    else
        pair[0]->upsample4x (bandSignal.channels[0], band4x.channels[0], n);
}

void BrivaneAudioProcessor::generateHarmonics (int band) noexcept
{
    const int n4x = 4 * block.numSamples;
    const int numChannels = block.numChannels;
    FloatSpan sums[2][numHarmonics];
    for (int c = 0; c < numChannels; ++c)
        for (int j = 0; j < numHarmonics; ++j)
        {
            sums[c][j] = FloatSpan { harmonicSums[j].getChannel (c), n4x };
            if (block.sumWritten[j][c] || ! generators[band][c].voices[j].sounding())
                continue;
            std::fill_n (sums[c][j].data, n4x, 0.0f);
            block.sumWritten[j][c] = true;
        }

    const auto band4x = [&] (int c) { return FloatSpan { band4xBuffer.getChannel (c), n4x }; };
    if (numChannels == 2)
        HarmonicGenerator::processPair (generators[band][0], generators[band][1], band4x (0), band4x (1), sums[0], sums[1]);
    else
        generators[band][0].process (band4x (0), sums[0][0], sums[0][1], sums[0][2], sums[0][3]);
}

// Each channel's sums come down together, in place; a sum that nothing
// reached is left out once its down-sampler has come to rest.
void BrivaneAudioProcessor::lowerHarmonicSums() noexcept
{
    const int n = block.numSamples;
    for (int c = 0; c < block.numChannels; ++c)
    {
        HalfbandOversampler* downsamplers[numHarmonics];
        float* channelSums[numHarmonics];
        int count = 0;
        for (int j = 0; j < numHarmonics; ++j)
        {
            float* sum = harmonicSums[j].getChannel (c);
            auto& downsampler = *oversamplers[j + 1][c];
            if (! block.sumWritten[j][c])
            {
                if (downsampler.downsamplerAtRest())
                {
                    std::fill_n (sum, n, 0.0f);
                    continue;
                }
                std::fill_n (sum, 4 * n, 0.0f);
            }
            downsamplers[count] = &downsampler;
            channelSums[count++] = sum;
        }
        HalfbandOversampler::downsample4x (downsamplers, channelSums, channelSums, count, n);
    }
}

void BrivaneAudioProcessor::delayDry (const ChannelBlockView& host) noexcept
{
    for (int c = 0; c < block.numChannels; ++c)
        dryDelays[c].process (host.channels[c], block.numSamples);
}

// The display analysers see mono signals, mixed in channel 0 of bandBuffer;
// their frames are only worked out while an editor can show them.
void BrivaneAudioProcessor::analyseDryInput (const ChannelBlockView& host) noexcept
{
    float* mix[1] = { bandBuffer.getChannel (0) };
    monoInto (host, mix[0], block.numSamples);
    analysers[curveDryInput].pushSamples (ChannelBlockView (mix, 1, block.numSamples), block.startTime, block.analyse);
}

// The dry signal at its level, then the harmonics added one by one, before
// the spread and the DC blocker.
void BrivaneAudioProcessor::analyseDryAndHarmonics (const ChannelBlockView& host) noexcept
{
    const int n = block.numSamples;
    const bool analyse = block.analyse;
    float* mix[1] = { bandBuffer.getChannel (0) };
    const ChannelBlockView mono (mix, 1, n);
    monoInto (host, mix[0], n);
    analysers[curveDry].pushSamples (mono, block.startTime, analyse);
    for (int j = 0; j < numHarmonics; ++j)
    {
        addMonoInto (harmonicSum (j), mix[0], n);
        analysers[curveH2 + j].pushSamples (mono, block.startTime, analyse);
    }
    // The six hand over in the same block: the set is complete now.
    completedHandOver.store (analysers[curveDryInput].handOverCount(), std::memory_order_release);
}

// Groups H2 + H5 and H3 + H4 spread apart, the sum DC-blocked and added to the dry signal.
void BrivaneAudioProcessor::mixHarmonicsInto (const ChannelBlockView& host) noexcept
{
    const ChannelBlockView groupA = harmonicSum (0);
    const ChannelBlockView groupB = harmonicSum (1);
    groupA.add (harmonicSum (3));
    groupB.add (harmonicSum (2));
    if (block.numChannels == 2)
    {
        spreadA.process (groupA);
        spreadB.process (groupB);
    }
    groupA.add (groupB);
    dcBlocker.process (groupA.channels, block.numSamples, block.numChannels);
    host.add (groupA);
}

// Harmonic sum j (H2 + j) at the host rate, as the block's channels.
ChannelBlockView BrivaneAudioProcessor::harmonicSum (int harmonic) const noexcept
{
    return view (harmonicSums[harmonic]).firstSamples (block.numSamples);
}

ChannelBlockView BrivaneAudioProcessor::view (const MultiChannelBuffer& buffer) const noexcept
{
    ChannelBlockView v (buffer);
    v.numChannels = std::min (v.numChannels, block.numChannels);
    return v;
}

//==============================================================================
void BrivaneAudioProcessor::sanitiseState (juce::ValueTree& state)
{
    qrel::PluginProcessor::sanitiseState (state);
    auto display = state.getChildWithName (qrel::id::vd);
    if (display.isValid())
        state.removeChild (display, nullptr);
}

void BrivaneAudioProcessor::adjustMergedState (juce::ValueTree& merged)
{
    if (! presetLoading)
        return;
    auto p = merged.getChildWithName (qrel::id::params);
    if (p.isValid() && p.hasProperty (qrel::id::guiscaleinst))
        p.removeProperty (qrel::id::guiscaleinst, nullptr);
}

bool BrivaneAudioProcessor::canLoadState (const juce::ValueTree& state)
{
    const auto stored = state.isValid() ? state.getProperty (qrel::id::version).toString() : juce::String();
    return qrel::parseVersionNumber (stored) <= qrel::parseVersionNumber (newestLoadableVersion);
}

//==============================================================================
void BrivaneAudioProcessor::timerTick()
{
    qrel::PluginProcessor::timerTick();

    params.setProperty (qrel::id::timestamp, audioTime.load (std::memory_order_relaxed), nullptr);

    if (! isEditorOpen() || ! bypassFader.settledActive.load (std::memory_order_relaxed))
        return;

    publishCurves();
    publishTrackedPitch();
}

void BrivaneAudioProcessor::publishCurves()
{
    // Only a complete set of the six analysers' spectra is published.
    const uint32_t set = completedHandOver.load (std::memory_order_acquire);
    if (set == publishedHandOver)
        return;

    curveBlock.count = 0;
    int count = 0;
    double analysisTime = 0.0;
    bool sameSet = true;
    bool taken[AnalyserCurveBlock::maxCurves] = {};
    for (int k = 0; k < AnalyserCurveBlock::maxCurves; ++k)
    {
        auto& analyser = analysers[k];
        if (! analyser.takeNewData())
            continue;
        taken[k] = true;
        uint32_t handOver = 0;
        curveBlock.ids[count] = k;
        analysisTime = analyser.readDisplayCurve (FloatSpan { curveBlock.curves[count], AnalyserCurveBlock::numPoints }, &handOver);
        sameSet = sameSet && handOver == set;
        ++count;
    }

    if (! sameSet)
    {
        // The audio thread was handing over the next set meanwhile: leave
        // the flags for the tick that finds it complete.
        for (int k = 0; k < AnalyserCurveBlock::maxCurves; ++k)
            if (taken[k])
                analysers[k].keepNewData();
        return;
    }
    publishedHandOver = set;

    if (count > 0)
    {
        auto curves = displayTree.tree.getChildWithName (brivane::id::acurvesetdata);
        if (curves.isValid())
        {
            curves.setProperty (qrel::id::timestamp, analysisTime, nullptr);
            curveBlock.count = count;
            curves.setProperty (qrel::id::vd, juce::var (juce::MemoryBlock (&curveBlock, AnalyserCurveBlock::bytesFor (count))), nullptr);
        }
    }
}

void BrivaneAudioProcessor::publishTrackedPitch()
{
    auto& display = displayTree.tree;
    for (int band = 0; band < numBands; ++band)
    {
        if (int (slotValue (slot::bandMode (band))) == bandTrack)
        {
            if (display.isValid())
                display.setProperty (brivane::id::f0trackfreq, double (trackLowpass.trackedPitchHz.load (std::memory_order_relaxed)), nullptr);
            return;
        }
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Hosts build instances on their own threads; holding the message thread
    // off keeps the settings broadcast and the timer away from a half-built
    // instance.
    const juce::MessageManagerLock lock;
    return new BrivaneAudioProcessor();
}
