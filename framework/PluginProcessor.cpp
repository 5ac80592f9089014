#include "framework/PluginProcessor.h"

#include "framework/PresetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qrel
{
namespace
{
// Limits of the two settings the processor applies itself (clamped before
// narrowing: a huge double does not fit a float).
float limitedSetting (const juce::var& v, double lo, double hi)
{
    const auto x = (double) v;
    if (! (x >= lo)) // also NaN
        return (float) lo;
    return (float) (x > hi ? hi : x);
}

// An integer property that may have arrived as text or as a huge number.
int clampedInt (const juce::var& v)
{
    if (v.isString())
    {
        const auto text = v.toString().toStdString();
        const auto n = std::strtoll (text.c_str(), nullptr, 10);
        return (int) juce::jlimit<long long> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), n);
    }
    const auto d = (double) v;
    if (! std::isfinite (d))
        return 0;
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
}
} // namespace

PluginProcessor::PluginProcessor (const int& numHostParams)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    hostParameterQueue = std::make_unique<HostParameterQueue> (juce::jmax (0, numHostParams));
    undoManager = std::make_unique<juce::UndoManager> (1, 1);

    pluginData = juce::ValueTree (id::plugindata);
    pluginData.addListener (this);

    createStateTrees();

    for (int i = 0; i < numHostParams; ++i)
    {
        auto* slot = new HostParam (i);
        addParameter (slot);
        hostParams.push_back (slot);
    }

    applyTimerRate();
}

void PluginProcessor::beginDestruction()
{
    if (destructionLock != nullptr)
        return;

    // The message thread may be a thread of its own (a host without an open
    // editor): hold it off while timer, posted pushes and trees go away.
    destructionLock = std::make_unique<juce::MessageManagerLock>();
    stopTimer();
    asyncPush.cancelPendingUpdate();
    pluginData.removeListener (this);
}

PluginProcessor::~PluginProcessor()
{
    beginDestruction();

    if (hostParameterQueue != nullptr)
    {
        const juce::ScopedLock sl (hostParameterQueue->gestureLock);
        for (auto slot : hostParameterQueue->openGestures)
            if (slot >= 0 && slot < (int) hostParams.size())
                hostParams[(size_t) slot]->endChangeGesture();
        hostParameterQueue->openGestures.clear();
    }

    // Slots outlive this body (the JUCE base deletes them): detach them from
    // the processor and the tree first.
    for (auto* slot : hostParams)
        slot->unbind();

    hostParameterQueue.reset();
    hostParams.clear();

    factoryDefaults = {};
    stateSnapshot = {};
    params = {};
    globalParams = {};
    guiEvents = {};
    pluginData = {};

    undoManager.reset();
    globalSettings.reset();
    destructionLock.reset();
}

void PluginProcessor::createStateTrees()
{
    guiEvents = juce::ValueTree (id::guievents);
    pluginData.appendChild (guiEvents, nullptr);

    params = juce::ValueTree (id::params);
    pluginData.appendChild (params, nullptr);
    params.setProperty (id::wrappertype, (int) wrapperType, nullptr);
    params.setProperty (id::presetdesc, juce::String(), nullptr);

    globalParams = juce::ValueTree (id::globalparams);
    pluginData.appendChild (globalParams, nullptr);

    globalSettings = std::make_unique<GlobalSettings> (pluginData);

    // Filling in defaults is no choice of the user's: alone it never replaces
    // a settings file that could not be read.
    const SettingsFile::AutomaticWrites automatic;
    const auto setDefault = [this] (const juce::Identifier& key, const juce::var& value)
    {
        if (! globalParams.hasProperty (key))
            globalParams.setProperty (key, value, nullptr);
    };
    setDefault (id::tooltips, true);
    setDefault (id::cycleallpresets, false);
    setDefault (id::guiscale, 125.0);
    setDefault (id::tuning, 440.0);
    setDefault (id::guicolorscheme, "bright");
    setDefault (id::guirate, 30.0);

    valueTreePropertyChanged (globalParams, id::tuning);
}

//==============================================================================
void PluginProcessor::prepare (double, int) {}
void PluginProcessor::process (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}
void PluginProcessor::process (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void PluginProcessor::bypassFadeFinished() {}
bool PluginProcessor::isReadyToProcess() { return true; }
void PluginProcessor::adjustMergedState (juce::ValueTree&) {}
void PluginProcessor::stateLoaded() {}
bool PluginProcessor::canLoadState (const juce::ValueTree&) { return true; }

//==============================================================================
int PluginProcessor::getNumPrograms()
{
    return wrapperType == wrapperType_AudioUnit ? 0 : 1;
}

const juce::String PluginProcessor::getProgramName (int)
{
    // Host calls may come from a thread other than the message thread.
    const juce::MessageManagerLock lock;
    return programNameForHost (params.getProperty (id::progname).toString());
}

void PluginProcessor::changeProgramName (int, const juce::String& name)
{
    const juce::MessageManagerLock lock;
    params.setProperty (id::progname, name.replaceCharacter ('|', '\\'), nullptr);
}

bool PluginProcessor::isEditorOpen() const
{
    return editorsOpen.load (std::memory_order_relaxed) > 0;
}

//==============================================================================
void PluginProcessor::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed == globalParams)
    {
        if (property == id::tuning)
        {
            const auto pitch = (double) limitedSetting (globalParams.getProperty (id::tuning), 400.0, 500.0);
            referencePitch = pitch;
            referencePitchLog2 = std::log2 (pitch);
        }
        else if (property == id::guirate)
        {
            applyTimerRate();
        }
    }
    else if (changed == params && property == id::progname)
    {
        programChanged = true;
    }
    else if (changed == params && property == id::editorsopen)
    {
        editorsOpen.store (clampedInt (params.getProperty (id::editorsopen)), std::memory_order_relaxed);
    }
}

void PluginProcessor::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Only this processor's own command node runs commands: a node of the
    // same type elsewhere in the tree (say, inside a restored state) does not.
    if (parent != guiEvents || ! guiEvents.isValid())
        return;

    handleGuiEvent (child);
    parent.removeChild (child, nullptr);
}

void PluginProcessor::applyTimerRate()
{
    if (! constructionComplete)
        return;

    const auto rate = limitedSetting (globalParams.getProperty (id::guirate), 1.0, 250.0);
    startTimer (juce::jmax (1, (int) (1000.0f / rate)));
}

void PluginProcessor::constructionFinished()
{
    // The name the Init preset gave is there before any host connects: no host
    // needs telling, and a tick doing so would meet the host still wiring up
    // its listeners on its own thread.
    programChanged = false;
    constructionComplete = true;
    applyTimerRate();
}

void PluginProcessor::timerCallback()
{
    timerTick();
    timerClock += getTimerInterval() * 0.001;
}

//==============================================================================
HostParam* PluginProcessor::attachHostParameter (const juce::ValueTree& tree, const juce::Identifier& property,
                                                 const ParameterRange* range, const juce::String& name,
                                                 const juce::String& shortName, int slot)
{
    if (slot < 0 || slot >= (int) hostParams.size())
        return nullptr;

    auto* param = hostParams[(size_t) slot];
    // Narrowed only once inside the range: a huge double does not fit a float.
    auto current = (double) tree.getProperty (property, 0.0);
    if (! std::isfinite (current))
        current = 0.0;
    if (range != nullptr)
        current = juce::jlimit ((double) juce::jmin (range->getMinimum(), range->getMaximum()),
                                (double) juce::jmax (range->getMinimum(), range->getMaximum()), current);
    param->bind (this, tree, property, range, name, shortName, slot, (float) current);
    return param;
}

void PluginProcessor::notifyHostOfParameterChange (int slot, float normalisedValue)
{
    if (slot < 0 || slot >= (int) hostParams.size())
        return;

    auto* param = hostParams[(size_t) slot];
    if (stateSnapshot.isValid() && ! presetLoading && ! restoringState)
    {
        {
            const juce::ScopedLock sl (hostParameterQueue->gestureLock);
            if (hostParameterQueue->openGestures.count (slot) == 0)
            {
                hostParameterQueue->openGestures.insert (slot);
                param->beginChangeGesture();
            }
        }
        lastHostChangeTime = timerClock;
    }

    param->sendValueChangedMessageToListeners (normalisedValue);
}

void PluginProcessor::pushHostParameterChangesToPluginData (bool async)
{
    auto& q = *hostParameterQueue;
    {
        const juce::ScopedLock sl (q.queueLock);
        if (! q.handOverList.empty() || q.pendingHostValues.empty())
            return;
        q.handOverList.assign (q.pendingHostValues.begin(), q.pendingHostValues.end());
        q.pendingHostValues.clear();
    }

    // The tree belongs to the message thread: other threads hand the writes
    // over. The posted update dies with the processor, so it never runs late.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (async || mm == nullptr || ! mm->isThisTheMessageThread())
        asyncPush.triggerAsyncUpdate();
    else
        writeHandedOverValues();
}

std::vector<HostParam*> PluginProcessor::getQueuedHostValues() const
{
    auto& q = *hostParameterQueue;
    const juce::ScopedLock sl (q.queueLock);
    std::vector<HostParam*> queued (q.pendingHostValues.begin(), q.pendingHostValues.end());
    for (auto* slot : q.handOverList)
        if (q.pendingHostValues.count (slot) == 0)
            queued.push_back (slot);
    return queued;
}

void PluginProcessor::dropQueuedHostValues (HostParam* keep)
{
    auto& q = *hostParameterQueue;
    bool kept = false;
    {
        const juce::ScopedLock sl (q.queueLock);
        kept = keep != nullptr
               && (q.pendingHostValues.count (keep) != 0
                   || std::find (q.handOverList.begin(), q.handOverList.end(), keep) != q.handOverList.end());
        q.pendingHostValues.clear();
        // A push posted earlier finds nothing left to write.
        q.handOverList.clear();
    }

    if (kept && keep->isBound() && keep->tree.isValid())
    {
        keep->isPushing = true;
        keep->tree.setProperty (keep->property, (double) keep->get(), nullptr);
        keep->isPushing = false;
    }
}

void PluginProcessor::writeHandedOverValues()
{
    auto& q = *hostParameterQueue;
    for (auto* slot : q.handOverList)
    {
        if (slot->owner == nullptr || ! slot->tree.isValid())
            continue;
        slot->isPushing = true;
        slot->tree.setProperty (slot->property, (double) slot->get(), nullptr);
        slot->isPushing = false;
    }

    const juce::ScopedLock sl (q.queueLock);
    q.handOverList.clear();
}

void PluginProcessor::timerTick()
{
    // The audio thread's latency reaches JUCE's field (and so the host) here,
    // on the message thread.
    if (getEngineLatency() != getLatencySamples())
        setLatencySamples (getEngineLatency());

    if (presetLoading)
        return;

    pushHostParameterChangesToPluginData (false);

    auto& q = *hostParameterQueue;
    if (! q.openGestures.empty()
        && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        && timerClock - lastHostChangeTime >= 0.1)
    {
        const juce::ScopedLock sl (q.gestureLock);
        for (auto slot : q.openGestures)
            if (slot >= 0 && slot < (int) hostParams.size())
                hostParams[(size_t) slot]->endChangeGesture();
        q.openGestures.clear();
    }

    if (programChanged)
    {
        programChanged = false;
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }
}
} // namespace qrel
