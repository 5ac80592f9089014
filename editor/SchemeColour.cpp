#include "editor/SchemeColour.h"

juce::Colour getSchemeColour (const juce::Component* component, const juce::Identifier& id,
                              const juce::Identifier& fallbackId)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* owner = dynamic_cast<const qrel::ColourSchemeOwner*> (c))
            return owner->getColour (id, fallbackId);
    return juce::Colour (0x00000000);
}
