#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace qrel
{
// One undo step that sets several properties together (a band's frequency
// and gain from one drag event). Successive actions on the same nodes and
// properties, in the same order, merge into one inside a transaction.
class ValueTreeSetMultiPropertyUndoableAction : public juce::UndoableAction
{
public:
    struct PropertyChange
    {
        juce::ValueTree tree;
        juce::Identifier property;
        juce::var newValue;
        juce::var oldValue; // void when the property did not exist
    };

    ValueTreeSetMultiPropertyUndoableAction();

    // Records the property's current value as the old one; changes nothing yet.
    void addPropertyChange (juce::ValueTree tree, const juce::Identifier& property, const juce::var& newValue);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override;

    std::vector<PropertyChange> changes;
};
} // namespace qrel
