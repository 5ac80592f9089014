#pragma once

#include "framework/BlockWrapper.h"
#include "framework/GlobalSettings.h"
#include "framework/HostParam.h"
#include "framework/Identifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace qrel
{
// Base of a product's audio processor: the state tree "plugindata" with its
// undo manager, the settings binding, a fixed set of host slots bound to
// tree properties, the block wrapper and a timer that syncs host and tree.
// A product overrides the hooks and ends its constructor with initialiseState.
class PluginProcessor : public juce::AudioProcessor,
                        public juce::ValueTree::Listener,
                        public juce::Timer
{
public:
    explicit PluginProcessor (const int& numHostParams);
    ~PluginProcessor() override;

    //==========================================================================
    // Hooks for the product.

    // Last step of prepareToPlay, with the block size capped at maxSubBlockSize.
    virtual void prepare (double sampleRate, int maxBlockSize);
    // One sub-block: clean samples, at most the prepared size, denormals off.
    virtual void process (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi);
    virtual void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // Applies a preset file so that the load is undoable and names the program.
    virtual void loadPresetFile (const juce::File& file);
    // Runs one command appended to "guievents".
    virtual void handleGuiEvent (const juce::ValueTree& event);
    // Called on the audio thread when a bypass cross-fade has ended.
    virtual void bypassFadeFinished();
    virtual bool isReadyToProcess();
    // Strips per-instance values from a state about to be saved or merged.
    virtual void sanitiseState (juce::ValueTree& state);
    // Between the two merges of a restore.
    virtual void adjustMergedState (juce::ValueTree& merged);
    // After a restore has reached the live tree.
    virtual void stateLoaded();
    virtual bool canLoadState (const juce::ValueTree& state);
    // Host synchronisation; an override calls the base first.
    virtual void timerTick();
    // The largest latency the product can report at this rate; the bypass path
    // reserves its dry delays for it at prepare, so the audio thread never grows them.
    virtual int getMaxLatencySamples (double sampleRate);

    //==========================================================================
    // juce::AudioProcessor
    const juce::String getName() const override { return "Brivane"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override;
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

    // juce::ValueTree::Listener
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

    // juce::Timer
    void timerCallback() override;

    //==========================================================================
    // True while at least one editor is open ("editorsopen" of "params" > 0).
    bool isEditorOpen() const;

    // The latency the engine runs with, from any thread (the audio thread
    // included). The host hears of it at prepare and on the next timer tick:
    // JUCE's own latency field is a plain int that the host's threads read.
    void reportLatency (int samples) noexcept { engineLatency.store (samples, std::memory_order_relaxed); }
    int getEngineLatency() const noexcept { return engineLatency.load (std::memory_order_relaxed); }

    // Binds slot `slot` to the property of the node; null when the slot does
    // not exist.
    HostParam* attachHostParameter (const juce::ValueTree& tree, const juce::Identifier& property,
                                    const ParameterRange* range, const juce::String& name,
                                    const juce::String& shortName, int slot);
    // A tree change of a bound slot: opens its host gesture when needed and
    // sends the value to the host.
    void notifyHostOfParameterChange (int slot, float normalisedValue);
    // Writes queued host values into the tree, here or (async) on the message
    // thread; off the message thread it always hands the writes over.
    void pushHostParameterChangesToPluginData (bool async);

    // Slots whose host value has not reached the tree yet (queued or handed over
    // to a push), each once.
    std::vector<HostParam*> getQueuedHostValues() const;
    // Forgets every queued host value: a restore wins over them. When keep is
    // one of them, its value is written into the tree first, without undo.
    void dropQueuedHostValues (HostParam* keep);

    // Captures the factory defaults, provides and loads the Init preset,
    // clears the undo history and starts the timer. Last step of a product's
    // constructor.
    void initialiseState();

    //==========================================================================
    std::unique_ptr<GlobalSettings> globalSettings;
    std::unique_ptr<juce::UndoManager> undoManager;
    BypassFader bypassFader;
    SubBlockSplitter subBlockSplitter;
    juce::ValueTree pluginData;
    juce::ValueTree guiEvents;
    juce::ValueTree globalParams;
    juce::ValueTree params;
    juce::ValueTree stateSnapshot;
    juce::ValueTree factoryDefaults;
    bool programChanged = false;
    std::atomic<bool> presetLoading { false }; // also read by the audio thread
    bool saveStateAsXml = false;
    std::vector<HostParam*> hostParams;
    double timerClock = 0.0;
    double lastHostChangeTime = 0.0;
    std::unique_ptr<HostParameterQueue> hostParameterQueue;

protected:
    void createStateTrees();
    // First step of a product's destructor: takes the message thread's lock
    // (held until the base is gone), stops the timer and posted pushes and
    // detaches the tree listener, so that no tick meets a member already
    // destroyed. The base destructor does it too; a second call does nothing.
    void beginDestruction();
    // Marks construction complete and starts the timer; initialiseState ends
    // with it.
    void constructionFinished();

private:
    // Restores a chunk; false when it was refused (unreadable, foreign or too new).
    bool applyStateChunk (const void* data, int sizeInBytes);
    // The block path, one definition for both sample types.
    // The block path, one pass: the host block is cut into sub-blocks of at
    // most the prepared size; each is cross-faded against bypass, and the
    // process hook sees clean samples only.
    template <typename T>
    void processBlockOfType (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi);
    template <typename T>
    void processSubBlock (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi);
    template <typename T>
    void processClean (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi);
    // Writes the hand-over list into the tree (message thread).
    void writeHandedOverValues();
    // Applies "guirate"; the timer only runs once construction is complete,
    // so a tick never meets a half-built product.
    void applyTimerRate();

    struct AsyncPush : juce::AsyncUpdater
    {
        explicit AsyncPush (PluginProcessor& p) : owner (p) {}
        void handleAsyncUpdate() override { owner.writeHandedOverValues(); }
        PluginProcessor& owner;
    };

    AsyncPush asyncPush { *this };
    bool constructionComplete = false;
    // Held from beginDestruction to the end of the base's destructor.
    std::unique_ptr<juce::MessageManagerLock> destructionLock;
    // True while a host's state is merged into the live tree (under the message
    // manager lock): its changes open no host gestures, since VST3 clients
    // drop gesture starts during a restore but not the ends that would follow.
    bool restoringState = false;
    // "editorsopen" as the listener last saw it, for readers on any thread.
    std::atomic<int> editorsOpen { 0 };
    std::atomic<int> engineLatency { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
} // namespace qrel
