/*
 * Resolves a scheme colour by walking from the component up through its parents. The first
 * PluginComponent answers through its editor; otherwise the first ColourSchemeOwner answers.
 */
#include "editor/SchemeColour.h"

#include "editor/PluginEditor.h"

juce::Colour getSchemeColour (const juce::Component* component, const juce::Identifier& id,
                              const juce::Identifier& fallbackId)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        // A component of an editor asks its (cached) editor, found or not.
        if (auto* pc = dynamic_cast<const qrel::PluginComponent*> (c))
        {
            auto* editor = const_cast<qrel::PluginComponent*> (pc)->getPluginEditor();
            // A PluginComponent without an editor ends the search with transparent black; owners
            // further up are not asked.
            return editor != nullptr ? editor->getColour (id, fallbackId) : juce::Colour (0x00000000);
        }
        if (auto* owner = dynamic_cast<const qrel::ColourSchemeOwner*> (c))
            return owner->getColour (id, fallbackId);
    }
    return juce::Colour (0x00000000);
}
