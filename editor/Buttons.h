#pragma once

#include "editor/CachedImagePainter.h"
#include "editor/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qrel
{
// A button showing a vector icon fitted into it, coloured by its toggle
// state; its look is cached per hover/press/toggle state.
class PathButton : public juce::Button
{
public:
    explicit PathButton (const juce::String& name);
    ~PathButton() override;

    // Colours and icon are fixed before the first paint: the cache does not
    // notice later changes. Does not repaint.
    void setPath (const juce::Path& path, const juce::Colour& normal, const juce::Colour& toggled);
    void setPadding (float px);

    // 1 hovered + 2 pressed + 4 toggled.
    static int stateKeyFor (bool highlighted, bool down, bool toggled)
    {
        return (highlighted ? 1 : 0) + (down ? 2 : 0) + (toggled ? 4 : 0);
    }

    juce::Path icon;
    juce::Rectangle<float> iconBounds;
    juce::Colour normalColour;
    juce::Colour toggledColour;
    juce::Colour glowColour;
    float padding = 0.0f; // the icon keeps 3 + padding pixels from every edge
    CachedImagePainter painter;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// A solo switch: a softly shadowed box that glows in the toggled colour with
// the icon cut out of it when on.
class BrivaneSoloButton : public PathButton
{
public:
    explicit BrivaneSoloButton (const juce::String& name);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// A drawable button whose image sits on the look-and-feel's button
// background, with its own image margins.
class IconButtonVT : public juce::DrawableButton, public PluginComponent, public juce::Button::Listener
{
public:
    explicit IconButtonVT (const juce::String& name);
    ~IconButtonVT() override;

    juce::Rectangle<float> getImageBounds() const override;
    // Insets the image further by px and places it again.
    void setPadding (float px);

    float padding = 0.0f;
    juce::Point<float> imageOffset;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}
    // The listener's hook above would otherwise hide the button's own.
    using juce::DrawableButton::buttonStateChanged;
};

// A translucent layer over the editor behind an overlay panel; a click on it
// closes the panel.
class GUIBlocker : public juce::Component
{
public:
    GUIBlocker();
    ~GUIBlocker() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

    std::function<void()> onClick;
};
} // namespace qrel
