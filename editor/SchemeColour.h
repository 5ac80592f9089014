#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qrel
{
// Whatever owns an editor's colour scheme (the editor window) answers colour
// look-ups for every component inside it.
//
// A colour reaches a widget in one of two ways. Pushed: the code that builds
// the widget reads the scheme once and stores the colour in it (a JUCE colour
// id, BrivaneSlider::setLook, PathButton::setPath); this is the way for JUCE's
// own widgets, for widgets drawn through a cached image, and wherever the
// builder knows the editor. Pulled: drawing code asks getSchemeColour (this,
// id) as it paints; this is the way for code that no builder configures
// (look-and-feel methods, graph displays, drag handles, band viewers). Both
// read the same scheme, and a scheme change rebuilds the whole window
// (BrivaneGUI::rebuildForScheme), so neither has to follow later changes.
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
