/*
 * Keeps a toggle button and one boolean tree property in step: property changes set the button
 * without a click notification, and a click writes the button's state back. Both directions apply
 * inversion the same way.
 */
#include "editor/ToggleBinding.h"

namespace qrel
{
ToggleBinding::ToggleBinding (juce::Button& b, juce::ValueTree tree, const juce::Identifier& id,
                              juce::UndoManager* undoManager, bool invert)
    : button (b), property (id), inverted (invert)
{
    data.setDeliverOnMessageThread (true);
    data.setTree (std::move (tree), undoManager);
    data.setPropertyCallback (property, [this] (const juce::var& v) { follow (v); });
    button.addListener (this);
}

ToggleBinding::~ToggleBinding()
{
    button.removeListener (this);
}

void ToggleBinding::sendInitialUpdate()
{
    follow (data.tree.getProperty (property));
}

void ToggleBinding::follow (const juce::var& value)
{
    // With inverted true, a true property shows the button off.
    button.setToggleState ((bool) value != inverted, juce::dontSendNotification);
    if (onChange)
        onChange();
}

void ToggleBinding::buttonClicked (juce::Button*)
{
    // A set onClick takes precedence, so the property is then left unwritten.
    if (onClick)
        onClick();
    else if (data.tree.isValid())
        data.tree.setProperty (property, button.getToggleState() != inverted, data.undoManager);
}
} // namespace qrel
