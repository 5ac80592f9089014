/*
 * Implements a host automation slot that links host values to one bound state-tree property
 * through a range. In setValue, a host write is clamped and stored as a plain value in the atomic
 * the engine reads, and the slot is queued in its owner's HostParameterQueue under queueLock. Tree
 * changes come back through valueTreePropertyChanged and syncFromTree, which store the value and
 * notify the host. Until bind supplies an owner and queue, setValue drops its input. Values for
 * host and engine pass through clamp01 or boundPlain, so NaN and out-of-range input end up inside
 * 0..1 or the range.
 */
#include "framework/HostParam.h"

#include "framework/ParameterRangeKinds.h"
#include "framework/PluginProcessor.h"

#include <cmath>

namespace qrel
{
namespace
{
float clamp01 (float x) noexcept
{
    // Comparisons with NaN are false, so !(x >= 0) catches NaN along with the negatives: -0.2 and
    // NaN give 0, and 1.7 gives 1.
    if (! (x >= 0.0f)) // also NaN
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

bool isOnOffRange (const ParameterRange* range)
{
    // Tested by dynamic type, so any kind derived from ParameterRangeOnOff also reports boolean.
    return dynamic_cast<const ParameterRangeOnOff*> (range) != nullptr;
}
} // namespace

HostParam::HostParam (int slotIndex)
    : juce::AudioProcessorParameter (1),
      name ("reserve" + juce::String (slotIndex)),
      shortName (name),
      slot (slotIndex),
      unboundRange (std::make_unique<ParameterRange>())
{
    // range is never null: while unbound, it points at the slot's own 0..1 range.
    range = unboundRange.get();
}

HostParam::~HostParam()
{
    tree.removeListener (this);
}

float HostParam::boundPlain (double plain) const noexcept
{
    if (! std::isfinite (plain))
        return defaultValue;

    // jmin and jmax order the ends, so even a range given high-to-low clamps correctly; on 0..100,
    // 150 gives 100 and NaN gives defaultValue.
    const auto lo = juce::jmin (range->getMinimum(), range->getMaximum());
    const auto hi = juce::jmax (range->getMinimum(), range->getMaximum());
    return (float) juce::jlimit ((double) lo, (double) hi, plain);
}

float HostParam::toNormalised (float plain) const noexcept
{
    // The base mapping is unclamped (150 on 0..100 maps to 1.5), so clamping here keeps the host
    // within 0..1.
    return clamp01 (range->convertTo0to1 (plain));
}

float HostParam::normalisedFromPlainDouble (double plain) const noexcept
{
    return toNormalised (boundPlain (plain));
}

float HostParam::getValue() const
{
    return toNormalised (get());
}

void HostParam::setValue (float normalised)
{
    // While unbound, the value is dropped and get() keeps returning the last stored value.
    if (owner == nullptr || queue == nullptr)
        return;

    // A host may send anything: NaN gives the default, the rest is clamped on
    // both scales so the engine never sees a value outside the range.
    const auto plain = std::isfinite (normalised)
                           ? boundPlain ((double) range->convertFrom0to1 (clamp01 (normalised)))
                           : defaultValue;
    // For example, on 0..200 a normalised 0.25 stores 50. The atomic store lets the audio thread
    // read the value without a lock.
    value.store (plain, std::memory_order_relaxed);

    const juce::ScopedLock sl (queue->queueLock);
    // Being a set, it keeps one entry per slot however often the host writes before the next push.
    queue->pendingHostValues.insert (this);
}

float HostParam::getDefaultValue() const
{
    const auto n = range->convertTo0to1 (defaultValue);
    // If a subclass mapping gives NaN or infinity for the default, 0 is reported instead.
    return std::isfinite (n) ? clamp01 (n) : 0.0f;
}

juce::String HostParam::getName (int maximumStringLength) const
{
    if (name.isEmpty())
        return "reserve";
    if (maximumStringLength <= 0 || name.length() <= maximumStringLength)
        return name;
    // Over the limit, the short name is cut: a limit of 4 and the short name "Cutoff" give "Cuto".
    return shortName.substring (0, maximumStringLength);
}

juce::String HostParam::getLabel() const
{
    // A value-dependent unit ("Hz" or "kHz") travels inside the value text.
    if (range->hasValueDependentUnit())
        return {};
    // The base getUnit ignores its argument, so the 0 only fills the parameter.
    return range->getUnit (0.0f);
}

int HostParam::getNumSteps() const
{
    const auto steps = range->getNumSteps();
    // Continuous (0) becomes the largest int, which is JUCE's default step count for a continuous
    // parameter.
    return steps == 0 ? 0x7fffffff : steps;
}

bool HostParam::isDiscrete() const
{
    return range->isDiscrete();
}

bool HostParam::isBoolean() const
{
    return isOnOffRange (range);
}

juce::String HostParam::getText (float normalised, int maximumStringLength) const
{
    // A host may ask about any value: outside 0..1 the range has no plain value.
    const auto plain = range->convertFrom0to1 (clamp01 (normalised));
    // A value-dependent unit ("Hz" or "kHz") goes into the text, so that the
    // text reads back as the same value.
    auto text = range->getTextWithUnit (plain);
    // A limit of 0 or less means no limit.
    if (maximumStringLength > 0)
        text = text.substring (0, maximumStringLength);
    return text;
}

float HostParam::getValueForText (const juce::String& text) const
{
    // The text goes through boundPlain, so a number beyond float's range, read as infinity, gives
    // the default's position, and any other number is clamped into the range.
    return normalisedFromPlainDouble ((double) range->getValueForText (text));
}

void HostParam::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& changedProperty)
{
    // Only the bound property of the bound node counts, and nothing counts while isPushing is set.
    if (changed != tree || changedProperty != property || isPushing)
        return;

    syncFromTree();
}

void HostParam::syncFromTree()
{
    // The host is notified even when the value is unchanged.
    const auto plain = boundPlain ((double) tree.getProperty (property, 0.0));
    value.store (plain, std::memory_order_relaxed);
    if (owner != nullptr)
        owner->notifyHostOfParameterChange (slot, toNormalised (plain));
}

void HostParam::bind (PluginProcessor* newOwner, const juce::ValueTree& node, const juce::Identifier& newProperty,
                      const ParameterRange* newRange, const juce::String& newName, const juce::String& newShortName,
                      int newSlot, float newDefault)
{
    // Detaches from the old node first; the listener is added back only after every field is set,
    // so no callback sees a half-bound slot.
    tree.removeListener (this);

    owner = newOwner;
    queue = newOwner != nullptr ? newOwner->hostParameterQueue.get() : nullptr;
    tree = node;
    property = newProperty;
    // A null range falls back to the slot's own 0..1 range, which keeps range non-null.
    range = newRange != nullptr ? newRange : unboundRange.get();
    name = newName;
    shortName = newShortName.isNotEmpty() ? newShortName : newName;
    slot = newSlot;
    defaultValue = std::isfinite (newDefault) ? newDefault : 0.0f;
    // The default is made finite before boundPlain, which would return the old default for a
    // non-finite input, and is then clamped, so a default of 5 on a 0..1 range becomes 1.
    defaultValue = boundPlain (defaultValue);
    // The value is taken from the tree without notifying the host; only the two cases below report
    // it.
    value.store (boundPlain ((double) tree.getProperty (property, 0.0)), std::memory_order_relaxed);

    if (owner != nullptr)
    {
        const auto isVst3 = owner->wrapperType == juce::AudioProcessor::wrapperType_VST3;
        const auto isAax = owner->wrapperType == juce::AudioProcessor::wrapperType_AAX;
        // Only VST3 outside JUCE's own plugin host, and AAX, are told the new value here.
        if (isVst3 && ! juce::PluginHostType().isJUCEPluginHost())
            owner->notifyHostOfParameterChange (slot, getValue());
        if (isAax)
            owner->notifyHostOfParameterChange (slot, getValue());
    }

    tree.addListener (this);
}

void HostParam::unbind()
{
    tree.removeListener (this);
    // tree, range and names stay as they were; only listening and the owner links end, so setValue
    // drops input from now on.
    owner = nullptr;
    queue = nullptr;
}

HostParameterQueue::HostParameterQueue (int numSlots)
{
    openGestures.reserve (32);
    // There is room for every slot, so inserting each slot once never grows these containers.
    pendingHostValues.reserve ((size_t) numSlots);
    handOverList.reserve ((size_t) numSlots);
}
} // namespace qrel
