#include "engine/BrivaneAudioProcessor.h"

#include "engine/BrivaneParameters.h"
#include "engine/FastMath.h"
#include "framework/StateChunk.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

using brivane::fastmath::fastDecibelsToGain;
namespace slot = brivane::slot;

namespace
{
constexpr float levelFloor = -80.0f; // the level range's minimum: silence

int nextPowerOfTwo (int n) noexcept
{
    int c = 1;
    while (c < n)
        c *= 2;
    return c;
}

// Impulse length of the match-mode filters, 40 ms.
int impulseLengthFor (double rate) noexcept
{
    return int (rate * double (0.04f) + 1.5);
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

// True once the down-sampler's states are all zero: it then turns silence
// into exact silence, and can be left out.
bool downsamplerAtRest (const HalfbandOversampler& o) noexcept
{
    for (const auto& p : o.down.step1States)
        if (p.a != 0.0 || p.b != 0.0)
            return false;
    for (const auto& p : o.down.step2States)
        if (p.a != 0.0 || p.b != 0.0)
            return false;
    return true;
}

ChannelBlockView firstChannels (const MultiChannelBuffer& buffer, int numChannels, int numSamples) noexcept
{
    ChannelBlockView v (buffer);
    v.numChannels = std::min (v.numChannels, numChannels);
    v.numSamples = numSamples;
    return v;
}
} // namespace

//==============================================================================
BrivaneAudioProcessor::BrivaneAudioProcessor()
    : qrel::PluginProcessor (32)
{
    for (auto& pair : oversamplers)
        for (auto& o : pair)
            o.reset (HalfbandOversampler::create());
    for (auto& h : measureHilbert)
    {
        h.reset (HilbertTransformer::create());
        h->setBand (0.1f, 0.4f);
    }
    dcBlocker.type = int (BandFilterType::HighPass);

    saveStateAsXml = true;
    undoManager->setMaxNumberOfStoredUnits (100000000, 1000);

    globalParams.setProperty (qrel::id::guirate, 30.0, nullptr);
    globalParams.setProperty (qrel::id::cycleallpresets, true, nullptr);

    brivane::createParameters (*this);
    paramsTree.setTree (params, nullptr);
    displayTree.setTree (pluginData.getChildWithName (qrel::id::vd), nullptr);

    subBlockSplitter.maxSubBlockSize = 512;
    initialiseState();
}

BrivaneAudioProcessor::~BrivaneAudioProcessor() = default;

juce::AudioProcessorParameter* BrivaneAudioProcessor::getBypassParameter() const
{
    return hostParams.empty() ? nullptr : hostParams.front();
}

namespace
{
// An editor counts itself in "editorsopen" while it exists: the display
// analysers only work while one is open. Hosts may make and delete editors
// off the message thread, where the timer reads the tree.
class CountedEditor final : public juce::GenericAudioProcessorEditor
{
public:
    explicit CountedEditor (qrel::PluginProcessor& p) : juce::GenericAudioProcessorEditor (p), owner (p) { count (1); }
    ~CountedEditor() override { count (-1); }

private:
    void count (int change)
    {
        const juce::MessageManagerLock lock;
        const int open = std::max (0, int (owner.params.getProperty (qrel::id::editorsopen, 0)) + change);
        owner.params.setProperty (qrel::id::editorsopen, open, nullptr);
    }

    qrel::PluginProcessor& owner;
};
} // namespace

juce::AudioProcessorEditor* BrivaneAudioProcessor::createEditor()
{
    auto* editor = new CountedEditor (*this);
    updateHostDisplay();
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
    const int numChannels = preparedChannels;

    // Modes are taken once per block; every later step of the block uses these.
    blockPhaseMode = int (slotValue (slot::phaseMode)) == 1 ? phaseMatch : phaseMinimal;
    for (int k = 0; k < 4; ++k)
        blockBandModes[k] = int (slotValue (slot::bandMode (k)));

    const float a = slotValue (slot::dynamics);
    const float x = fastDecibelsToGain (slotValue (slot::drive));
    const bool match = blockPhaseMode == phaseMatch;

    int widest = -1;
    for (int k = 0; k < 4; ++k)
        if (blockBandModes[k] != bandOff && slotValue (slot::bandFreq (k)) < 100000000.0f)
            widest = k;

    const float p = std::pow (x, a);
    const float v = 1.0f / p;

    for (int k = 0; k < 4; ++k)
    {
        const int m = blockBandModes[k];
        const float f = slotValue (slot::bandFreq (k));
        const float w = slotValue (slot::bandWidth (k));
        const float g = slotValue (slot::bandGain (k));
        const bool active = m != bandOff;
        auto& band = bandFilters[k];

        // The highest active band may reach the ends of the spectrum: below
        // 15.1 Hz it becomes a low-pass at its upper edge, and when that edge
        // is past 21999.9 Hz a plain gain.
        int type = int (BandFilterType::BandPass);
        float designFrequency = f;
        if (k == widest)
        {
            const float half = std::exp2 (-w * 0.5f);
            const float lower = f * half;
            if (lower < 15.1f)
            {
                const float upper = f / half;
                if (upper > 21999.9f)
                    type = int (BandFilterType::GainOnly);
                else
                {
                    type = int (BandFilterType::LowPass);
                    designFrequency = upper;
                }
            }
        }

        if (type != int (band.type))
        {
            band.type = decltype (band.type) (type);
            band.design();
            band.cascade.reset (band.channelCount);
        }
        if (designFrequency != band.frequency || w != band.width || g != band.gain)
        {
            band.frequency = designFrequency;
            band.width = w;
            band.gain = g;
            band.design();
        }
        if (active != band.active)
        {
            if (active)
                band.cascade.reset (band.channelCount);
            band.active = active;
        }
        if (match != band.matchPhase)
        {
            band.matchPhase = match;
            band.design();
        }
        if (m == bandTrack)
            trackGain.setTarget (fastDecibelsToGain (g));

        for (int c = 0; c < numChannels; ++c)
        {
            auto& gen = generators[k][c];
            if (active != gen.active)
            {
                if (active)
                    gen.reset();
                gen.active = active;
            }
            gen.exponentRamp.setTarget (a);
            gen.inputGain.setTarget (gen.active ? p : 0.0f);
            for (auto& voice : gen.voices)
                voice.voiceGain.setTarget (v);
        }
    }

    bool solo[5];
    bool anySolo = false;
    for (int n = 0; n < 5; ++n)
    {
        solo[n] = slotValue (slot::soloH1 + n) > 0.5f;
        anySolo = anySolo || solo[n];
    }
    auto gateOpen = [&] (int n) { return ! anySolo || solo[n]; };

    auto levelGain = [&] (int n)
    {
        const float dB = slotValue (slot::levelH1 + n);
        return dB > levelFloor ? fastDecibelsToGain (dB) : 0.0f;
    };

    dryLevel.setTarget (gateOpen (0) ? levelGain (0) : 0.0f);

    const float strength = std::pow (slotValue (slot::strength) * 0.01f, 1.660964f);
    for (int n = 1; n < 5; ++n)
    {
        const float level = gateOpen (n) ? levelGain (n) * strength : 0.0f;
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < numChannels; ++c)
            {
                auto& gen = generators[k][c];
                gen.voices[n - 1].level.setTarget (gen.active ? level : 0.0f);
            }
    }

    const float spread = slotValue (slot::spread);
    spreadA.setTarget (spread);
    spreadB.setTarget (-spread);
}

void BrivaneAudioProcessor::updateLatency()
{
    const int numChannels = preparedChannels;
    const int frame = trackLowpass.frameLength;

    bool anyTrack = false;
    for (int m : blockBandModes)
        anyTrack = anyTrack || m == bandTrack;

    int total = 0;
    if (anyTrack)
    {
        total = frame;
        for (int c = 0; c < numChannels; ++c)
            trackInputDelays[c].setDelay (frame);
    }
    total += blockPhaseMode == phaseMatch ? convolvers[0][0].getImpulseLength() - 1 : 5;

    for (int c = 0; c < numChannels; ++c)
        dryDelays[c].setDelay (total);

    if (total != getLatencySamples())
        setLatencySamples (total);
}

// The dry and track-input delays change length inside the process call; their
// rings get room here for the longest delay the rate allows, so that the audio
// thread never allocates.
int BrivaneAudioProcessor::getMaxLatencySamples (double sampleRate)
{
    const double r = std::max (sampleRate, 1.0);
    int frame = 2048;
    for (double limit = 50000.0; limit < r; limit *= 2.0)
        frame *= 2;
    return frame + std::max (impulseLengthFor (r) - 1, 5);
}

void BrivaneAudioProcessor::prepareDelayRoom()
{
    const int frame = trackLowpass.frameLength;
    const int longest = frame + std::max (impulseLengthFor (preparedSampleRate) - 1, 5);
    for (int c = 0; c < 2; ++c)
    {
        dryDelays[c].ring.reserve (size_t (nextPowerOfTwo (std::max (longest, int (preparedSampleRate * 0.1)))));
        trackInputDelays[c].ring.reserve (size_t (nextPowerOfTwo (frame)));
    }
}

void BrivaneAudioProcessor::prepare (double sampleRate, int maxBlockSize)
{
    const double r = std::max (sampleRate, 1.0);
    const int b = std::max (maxBlockSize, 1);
    const int numChannels = numEngineChannels();

    // A new channel count at the same rate and block size must re-prepare the
    // convolvers too, or the new channel would run unprepared.
    const bool changed = b != preparedBlockSize || r != preparedSampleRate || numChannels != preparedChannels;
    preparedBlockSize = b;
    preparedSampleRate = r;
    preparedChannels = numChannels;

    applyParameters();

    for (auto& pair : oversamplers)
        for (int c = 0; c < numChannels; ++c)
            pair[c]->reset();

    for (auto& band : generators)
        for (int c = 0; c < numChannels; ++c)
            band[c].prepare (4.0 * r, 4 * b);

    spreadA.prepare (r);
    spreadB.prepare (r);

    for (int c = 0; c < numChannels; ++c)
    {
        dryDelays[c].setDelay (int (r * 0.1));
        dryDelays[c].restart();
    }

    band4xBuffer.setSize (4 * b, numChannels);
    for (auto& sum : harmonicSums)
        sum.setSize (4 * b, numChannels);
    trackInputBuffer.setSize (b, numChannels);
    bandBuffer.setSize (b, numChannels);
    trackBandBuffer.setSize (b, numChannels);

    trackLowpass.prepare (float (r), b, numChannels);
    if (trackLowpass.octaveOffset != 0.5f)
    {
        trackLowpass.octaveOffset = 0.5f;
        trackLowpass.cutoffFactor = std::exp2 (0.5f);
    }
    trackLowpass.confidenceThreshold = 0.85f;

    prepareDelayRoom();

    auto setUpFilter = [&] (BandFilter& filter)
    {
        filter.channelCount = numChannels;
        if (float (r) != filter.sampleRate)
        {
            filter.sampleRate = float (r);
            filter.inverseSampleRate = 1.0f / float (r);
            filter.design();
        }
        const int rampLength = int (float (r) * 0.05f + 0.5f);
        filter.cascade.rampLength = rampLength;
        filter.cascade.rampStep = 1.0 / double (float (rampLength));
        filter.cascade.reset (numChannels);
    };
    for (auto& filter : bandFilters)
        setUpFilter (filter);

    int fftSize = 8192;
    for (double limit = 50000.0; r > limit; limit *= 2.0)
        fftSize *= 2;
    const int numAnalysers = int (std::size (analysers));
    for (int k = 0; k < numAnalysers; ++k)
    {
        auto& analyser = analysers[k];
        analyser.setFftSize (fftSize);
        if (analyser.sampleRate != r || analyser.frameRate != 30.0)
        {
            analyser.setSampleRate (r, 30.0);
            analyser.hop = int (r * 0.03333333333333333);
        }
        analyser.decayDbPerSecond = 60.0f;
        // The message thread reads the width as it builds a curve; prepare
        // may run on the audio thread (after a fade into bypass), so it is
        // written only when it changes.
        if (analyser.smoothingWidth != 0.166666f)
            analyser.smoothingWidth = 0.166666f;
        // All six take their frames at the same sample, so that the curves
        // of one publication compare; their transforms fall in six parts of
        // the hop, so that no small block carries all six, and the set is
        // handed over together after the last one.
        analyser.setFrameSchedule (k * analyser.hop / numAnalysers, (numAnalysers - 1) * analyser.hop / numAnalysers);
    }

    dryLevel.prepare (r);
    trackGain.prepare (r);

    if (dcBlocker.frequency != 5.0f || dcBlocker.width != 1.0f || dcBlocker.gain != 0.0f)
    {
        dcBlocker.frequency = 5.0f;
        dcBlocker.width = 1.0f;
        dcBlocker.gain = 0.0f;
        dcBlocker.design();
    }
    if (! dcBlocker.active)
    {
        dcBlocker.cascade.reset (numChannels);
        dcBlocker.active = true;
    }
    setUpFilter (dcBlocker);

    const int impulseLength = impulseLengthFor (r);
    if (changed)
    {
        // Measure the wet path's fixed filters (up-sampling, the analytic
        // filter's real branch, down-sampling, DC blocker) so that "match" can
        // cancel their phase along with the band filter's.
        chainImpulse.setSize (impulseLength);
        impulseScratch.setSize (std::max (4 * impulseLength, 2 * b));
        chainImpulse.clear();

        for (int k = 0; k < 4; ++k)
        {
            bandImpulses[k].setSize (impulseLength);
            for (int c = 0; c < numChannels; ++c)
            {
                convolvers[k][c].prepare (b, chainImpulse.span());
                convolvers[k][c].setFadeTime (20.0f);
            }
        }

        chainImpulse[0] = 1.0f;
        auto& measureOversampler = *oversamplers[0][0];
        measureOversampler.upsample4x (chainImpulse.data, impulseScratch.data, impulseLength);
        for (int c = 0; c < numChannels; ++c)
        {
            measureHilbert[c]->setBand (20.0f / (4.0f * float (r)), 0.125f);
            measureHilbert[c]->reset();
        }
        measureHilbert[0]->processRealBranch (FloatSpan { impulseScratch.data, 4 * impulseLength }, impulseScratch.data);
        measureOversampler.downsample4x (impulseScratch.data, chainImpulse.data, impulseLength);
        float* impulseChannel[1] = { chainImpulse.data };
        dcBlocker.cascade.process (impulseChannel, impulseLength, 1);

        const int fadeLength = 16 * impulseLength / 25;
        fadeTable.setSize (fadeLength);
        fadeTable.span().fillFadeCurve (1.0f / float (fadeLength + 1));

        measureOversampler.reset();
        measureHilbert[0]->reset();
        setUpFilter (dcBlocker);
    }

    for (int k = 0; k < 4; ++k)
    {
        auto& band = bandFilters[k];
        band.renderImpulseResponse (chainImpulse.span(), fadeTable.span(), impulseScratch.span(),
                                    bandImpulses[k].span(), blockBandModes[k] == bandTrack, true, impulseLength);
        if (convolvers[k][0].getImpulseLength() > 0)
            convolvers[k][0].setImpulseResponse (bandImpulses[k].span());
        convolvers[k][0].reset (r);
        if (numChannels == 2)
        {
            convolvers[k][1].reset (r);
            convolvers[k][1].copyImpulseFrom (convolvers[k][0]);
        }
    }

    updateLatency();
}

void BrivaneAudioProcessor::bypassFadeFinished()
{
    if (bypassFader.fadeRemaining <= 0.0 && bypassFader.wetGain == 0.0)
        prepare (preparedSampleRate, preparedBlockSize);
}

//==============================================================================
void BrivaneAudioProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int total = buffer.getNumSamples();
    if (total <= 0)
        return;

    // The block wrapper never hands over more than the prepared size; should a
    // caller do so anyway, the engine works through it in prepared slices.
    if (total > preparedBlockSize)
    {
        for (int start = 0; start < total; start += preparedBlockSize)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (preparedBlockSize, total - start));
            process (slice, midi);
        }
        return;
    }

    const int n = total;
    if (getMainBusNumInputChannels() == 1 && getMainBusNumOutputChannels() == 2 && buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    const int t = std::min (buffer.getNumChannels(), preparedChannels);
    if (t <= 0)
        return;
    ChannelBlockView host (buffer.getArrayOfWritePointers(), t, n);

    bandBuffer.setSize (n, t);
    trackInputBuffer.setSize (n, t);
    trackBandBuffer.setSize (n, t);
    band4xBuffer.setSize (4 * n, t);
    for (auto& sum : harmonicSums)
        sum.setSize (4 * n, t);

    applyParameters();
    updateLatency();

    bool anyTrack = false;
    for (int m : blockBandModes)
        anyTrack = anyTrack || m == bandTrack;

    const ChannelBlockView trackInput (trackInputBuffer);
    if (anyTrack)
    {
        copyChannels (host, trackInput, t, n);
        for (int c = 0; c < t; ++c)
            trackInputDelays[c].process (trackInput.channels[c], n);
    }

    // Each harmonic sum is cleared when a voice first adds into it; sums no
    // voice reaches stay untouched this block.
    bool sumWritten[4][2] = {};

    const ChannelBlockView band (bandBuffer);
    const ChannelBlockView band4x (band4xBuffer);
    const ChannelBlockView trackBand (trackBandBuffer);
    const bool match = blockPhaseMode == phaseMatch;
    bool trackerRan = false;

    for (int k = 0; k < 4; ++k)
    {
        const auto& lead = generators[k][0];
        if (lead.inputGain.current == 0.0f && ! lead.inputGain.isRunning())
            continue;

        const bool isTrack = blockBandModes[k] == bandTrack;
        const ChannelBlockView& input = (anyTrack && ! isTrack) ? trackInput : host;
        auto& filter = bandFilters[k];

        if (match)
        {
            const int state = filter.renderImpulseResponse (chainImpulse.span(), fadeTable.span(), impulseScratch.span(),
                                                            bandImpulses[k].span(), isTrack, false, n);
            if (state == 2 && ! convolvers[k][0].fading)
            {
                convolvers[k][0].setImpulseResponse (bandImpulses[k].span());
                if (t == 2)
                    convolvers[k][1].copyImpulseFrom (convolvers[k][0]);
                filter.renderState = 0;
            }
        }

        if (isTrack && trackerRan)
        {
            // Every band in track mode shares the one tracker's output.
            copyChannels (trackBand, band, t, n);
        }
        else
        {
            if (match)
                for (int c = 0; c < t; ++c)
                    convolvers[k][c].processZeroLatency (FloatSpan { input.channels[c], n }, FloatSpan { band.channels[c], n });
            else
                copyChannels (input, band, t, n);

            if (isTrack)
            {
                trackLowpass.process (band, band);
                trackGain.process (band);
                copyChannels (band, trackBand, t, n);
                trackerRan = true;
            }
            else
            {
                filter.cascade.process (const_cast<float**> (band.channels), n, std::min (filter.channelCount, t));
            }
        }

        if (t == 2)
            HalfbandOversampler::upsample4x (*oversamplers[k + 1][0], *oversamplers[k + 1][1], band.channels[0],
                                             band.channels[1], band4x.channels[0], band4x.channels[1], n);
        else
            for (int c = 0; c < t; ++c)
                oversamplers[k + 1][c]->upsample4x (band.channels[c], band4x.channels[c], n);

        FloatSpan sumSpans[2][4];
        for (int c = 0; c < t; ++c)
            for (int j = 0; j < 4; ++j)
            {
                sumSpans[c][j] = FloatSpan { harmonicSums[j].getChannel (c), 4 * n };
                if (sumWritten[j][c] || ! generators[k][c].voices[j].sounding())
                    continue;
                std::fill_n (sumSpans[c][j].data, 4 * n, 0.0f);
                sumWritten[j][c] = true;
            }
        auto bandSpan = [&] (int c) { return FloatSpan { band4xBuffer.getChannel (c), 4 * n }; };
        if (t == 2)
            HarmonicGenerator::processPair (generators[k][0], generators[k][1], bandSpan (0), bandSpan (1), sumSpans[0],
                                            sumSpans[1]);
        else
            for (int c = 0; c < t; ++c)
                generators[k][c].process (bandSpan (c), sumSpans[c][0], sumSpans[c][1], sumSpans[c][2], sumSpans[c][3]);
    }

    // A channel's sums come down together, in place.
    for (int c = 0; c < t; ++c)
    {
        HalfbandOversampler* downsamplers[4];
        float* channelSums[4];
        int count = 0;
        for (int j = 0; j < 4; ++j)
        {
            float* sum = harmonicSums[j].getChannel (c);
            auto& downsampler = *oversamplers[j + 1][c];
            if (! sumWritten[j][c])
            {
                if (downsamplerAtRest (downsampler))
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

    for (int c = 0; c < t; ++c)
        dryDelays[c].process (host.channels[c], n);

    ChannelBlockView sums[4];
    for (int j = 0; j < 4; ++j)
        sums[j] = firstChannels (harmonicSums[j], t, n);

    // Display analysers: the dry input, the dry signal at its level, then the
    // harmonics added one by one (before spread and DC blocker).
    // Their frames are only worked out while an editor can show them.
    const bool analyse = isEditorOpen();
    float* mix = bandBuffer.getChannel (0);
    float* mixChannel[1] = { mix };
    const ChannelBlockView mono (mixChannel, 1, n);
    monoInto (host, mix, n);
    analysers[curveDryInput].pushSamples (mono, audioTime, analyse);
    dryLevel.process (host);
    monoInto (host, mix, n);
    analysers[curveDry].pushSamples (mono, audioTime, analyse);
    for (int j = 0; j < 4; ++j)
    {
        addMonoInto (sums[j], mix, n);
        analysers[curveH2 + j].pushSamples (mono, audioTime, analyse);
    }
    // The six hand over in the same block: the set is complete now.
    completedHandOver.store (analysers[curveDryInput].framesHandedOver, std::memory_order_release);

    sums[0].add (sums[3]);
    sums[1].add (sums[2]);
    if (t == 2)
    {
        spreadA.process (sums[0]);
        spreadB.process (sums[1]);
    }
    sums[0].add (sums[1]);
    dcBlocker.cascade.process (sums[0].channels, n, std::min (dcBlocker.channelCount, t));
    host.add (sums[0]);

    audioTime += double (n) / preparedSampleRate;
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
    return qrel::parseVersionNumber (stored) <= qrel::parseVersionNumber ("1.1.2");
}

//==============================================================================
void BrivaneAudioProcessor::timerTick()
{
    qrel::PluginProcessor::timerTick();

    params.setProperty (qrel::id::timestamp, audioTime, nullptr);

    if (! isEditorOpen() || bypassFader.fadeRemaining > 0.0 || bypassFader.wetGain == 0.0)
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
                analysers[k].hasNewData.store (true, std::memory_order_release);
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
    for (int k = 0; k < 4; ++k)
    {
        if (int (slotValue (slot::bandMode (k))) == bandTrack)
        {
            if (display.isValid())
                display.setProperty (brivane::id::f0trackfreq, double (trackLowpass.trackedPitch * trackLowpass.sampleRate), nullptr);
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
