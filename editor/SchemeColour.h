#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qrel
{
// Whatever owns an editor's colour scheme (the editor window) answers colour
// look-ups for every component inside it.
class ColourSchemeOwner
{
public:
    virtual ~ColourSchemeOwner() = default;
    virtual juce::Colour getColour (const juce::Identifier& id, const juce::Identifier& fallbackId) const = 0;
};
} // namespace qrel

// The scheme colour for a component: asks the nearest scheme owner among the
// component and its parents; transparent black outside any editor.
juce::Colour getSchemeColour (const juce::Component* component, const juce::Identifier& id,
                              const juce::Identifier& fallbackId = {});
