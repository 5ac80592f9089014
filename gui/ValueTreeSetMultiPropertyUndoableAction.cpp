/*
 * Holds a list of property changes and applies them in list order in perform and in reverse order
 * in undo. Each change goes through apply, which sets the value without an undo manager, so the
 * UndoManager holding this action keeps the only record. createCoalescedAction merges a following
 * action over the same nodes and properties, in the same order, into one that keeps this action's
 * old values and the next action's new values.
 */
#include "gui/ValueTreeSetMultiPropertyUndoableAction.h"

namespace qrel
{
namespace
{
// Without an undo manager the node stores the value itself (no second undo
// record) and tells every listener only when the value really changed.
void apply (juce::ValueTree& tree, const juce::Identifier& property, const juce::var& value)
{
    if (tree.isValid())
        tree.setProperty (property, value, nullptr);
}
} // namespace

ValueTreeSetMultiPropertyUndoableAction::ValueTreeSetMultiPropertyUndoableAction()
{
    changes.reserve (8);
}

void ValueTreeSetMultiPropertyUndoableAction::addPropertyChange (juce::ValueTree tree, const juce::Identifier& property,
                                                                 const juce::var& newValue)
{
    // An invalid tree records a void old value.
    const juce::var oldValue = tree.isValid() ? tree.getProperty (property) : juce::var();
    changes.push_back ({ std::move (tree), property, newValue, oldValue });
}

bool ValueTreeSetMultiPropertyUndoableAction::perform()
{
    for (auto& c : changes)
        apply (c.tree, c.property, c.newValue);
    return true;
}

bool ValueTreeSetMultiPropertyUndoableAction::undo()
{
    // Going in reverse means a property listed twice ends at its first old value.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        apply (it->tree, it->property, it->oldValue);
    return true;
}

int ValueTreeSetMultiPropertyUndoableAction::getSizeInUnits()
{
    // The reported size grows with the number of changes, 72 units each.
    return 72 * (int) changes.size();
}

juce::UndoableAction* ValueTreeSetMultiPropertyUndoableAction::createCoalescedAction (juce::UndoableAction* nextAction)
{
    auto* next = dynamic_cast<ValueTreeSetMultiPropertyUndoableAction*> (nextAction);
    if (next == nullptr || next->changes.size() != changes.size())
        return nullptr;

    for (size_t i = 0; i < changes.size(); ++i)
        if (next->changes[i].tree != changes[i].tree || next->changes[i].property != changes[i].property)
            return nullptr;

    auto* merged = new ValueTreeSetMultiPropertyUndoableAction();
    for (size_t i = 0; i < changes.size(); ++i)
        merged->changes.push_back ({ changes[i].tree, changes[i].property, next->changes[i].newValue, changes[i].oldValue });
    return merged;
}
} // namespace qrel
