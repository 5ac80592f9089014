#pragma once

#include "framework/ParameterRange.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <boost/container/flat_set.hpp>

#include <atomic>
#include <memory>
#include <vector>

namespace qrel
{
class PluginProcessor;
struct HostParameterQueue;

// One host automation slot, bound at run time to one property of the state
// tree and to the range that converts it. The engine reads `value` (the plain
// value) on the audio thread without a lock.
class HostParam : public juce::AudioProcessorParameter,
                  public juce::ValueTree::Listener
{
public:
    // An unbound slot: "reserve" plus the index as names, a 0..1 range, value 0.
    explicit HostParam (int slotIndex);
    ~HostParam() override;

    float getValue() const override;
    void setValue (float normalised) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalised, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override { return false; }
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return true; }
    Category getCategory() const override { return genericParameter; }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    // Binds (or re-targets) the slot to a property; tells the host the value.
    // The slot takes from its owner, here, the queue its host values wait in.
    void bind (PluginProcessor* owner, const juce::ValueTree& tree, const juce::Identifier& property,
               const ParameterRange* range, const juce::String& name, const juce::String& shortName,
               int slot, float defaultValue);

    // Takes the bound property's value (a missing one reads as 0) and tells the
    // host, whether or not it differs from the slot's value.
    void syncFromTree();

    bool isBound() const noexcept { return owner != nullptr; }

    // Stops listening and forgets the owner: the owner is going away.
    void unbind();

    // The plain value for the engine.
    float get() const noexcept { return value.load (std::memory_order_relaxed); }

    // A plain value made safe for the engine: non-finite gives the default,
    // anything else is clamped into the range.
    float boundPlain (double plain) const noexcept;

    std::atomic<float> value { 0.0f };
    float defaultValue = 0.0f;
    bool isPushing = false;
    PluginProcessor* owner = nullptr;
    HostParameterQueue* queue = nullptr; // the owner's, while bound
    juce::ValueTree tree;
    juce::Identifier property;
    juce::String name;
    juce::String shortName;
    int slot = 0;
    const ParameterRange* range = nullptr;
    std::unique_ptr<ParameterRange> unboundRange;

private:
    float toNormalised (float plain) const noexcept;
    float normalisedFromPlainDouble (double plain) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (HostParam)
};

// Host values waiting for the next push into the tree, and the slots whose
// host gesture is open. Containers are reserved at construction so the host
// setter never allocates.
struct HostParameterQueue
{
    HostParameterQueue (int numSlots);

    juce::CriticalSection gestureLock;
    boost::container::flat_set<int> openGestures;
    juce::CriticalSection queueLock;
    boost::container::flat_set<HostParam*> pendingHostValues;
    std::vector<HostParam*> handOverList;
};
} // namespace qrel
