#pragma once

#include "framework/DataTree.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qrel
{
// Binds a toggle button to a boolean property of a state node, as JUCE's
// ButtonParameterAttachment binds one to a parameter. The button follows the
// property (on the message thread, without a click notification, inverted
// when asked); a click writes the button's new state through the undo
// manager, or runs onClick instead when one is set. Call sendInitialUpdate
// once the hooks are in place.
class ToggleBinding : private juce::Button::Listener
{
public:
    ToggleBinding (juce::Button& button, juce::ValueTree tree, const juce::Identifier& property,
                   juce::UndoManager* undoManager, bool inverted = false);
    ~ToggleBinding() override;

    // Sets the button from the property's current value.
    void sendInitialUpdate();

    // Replaces the write of a click (a rule that changes more than this property).
    std::function<void()> onClick;
    // Called after the button has followed a change of the property.
    std::function<void()> onChange;

private:
    void buttonClicked (juce::Button*) override;
    void follow (const juce::var& value);

    juce::Button& button;
    DataTree data;
    juce::Identifier property;
    bool inverted;

    JUCE_DECLARE_NON_COPYABLE (ToggleBinding)
};
} // namespace qrel
