#pragma once

#include "editor/CachedImagePainter.h"
#include "framework/DataTree.h"
#include "framework/ParameterRange.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qrel
{
// The product's slider: vertical level slider or horizontal bar slider,
// bound to one state property through a parameter range. Its own value is
// the normalised position; the property holds the plain value and is written
// through the binding's undo manager on every edit. Changes of the property
// from elsewhere move the slider without writing back.
class BrivaneSlider : public juce::Slider
{
public:
    explicit BrivaneSlider (const juce::String& name);
    ~BrivaneSlider() override;

    // Binds (or re-binds) the slider to a property of the tree.
    void attachWithParamRange (juce::ValueTree tree, juce::Identifier id, const ParameterRange* range,
                               juce::UndoManager* undoManager);

    // What the slider looks like, apart from its value and its bar's origin.
    struct Look
    {
        bool vertical = true;
        juce::Colour bar;
        // Transparent: only the track is drawn, on a cleared image.
        juce::Colour background;
        juce::String thumbText;
        juce::Point<float> thumbTextOffset;
        bool zeroMark = false;
    };
    // Takes the look and drops the cached track and thumb images, which the
    // next paint draws in it.
    void setLook (const Look& look);

    // The bar starts at this plain value when it lies in the range.
    void setBarOriginValue (float plainValue);

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    double snapValue (double attemptedValue, juce::Slider::DragMode) override;

    // Coordinate on the track axis for a normalised value.
    float trackPosition (double normalised) const;
    // A press within 8 px of the thumb's centre along the track.
    bool isOnThumb (juce::Point<float> position) const;

    CachedImagePainter trackPainter;
    CachedImagePainter thumbPainter;
    bool isVertical = true;
    float trackLength = 100.0f;
    float trackStart = 0.0f;
    bool isDragging = false;
    juce::Point<float> lastMousePosition;
    juce::Point<float> dragPosition;
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour barColour { 0x00000000 };
    juce::Time lastWheelTime;
    float barOrigin = 0.0f;
    juce::String thumbText;
    juce::Point<float> thumbTextOffset;
    SnapPointList snapPoints;
    bool showZeroMark = false;
    bool hasDefaultValue = false;
    double defaultValue = 0.0;
    DataTree dataTree;
    juce::Identifier propertyId;
    const ParameterRange* range = nullptr;

private:
    void setUpBase();
    float clampToRange (float plainValue) const;
    void paintTrack (juce::Graphics& g, bool enabled);
    void paintThumb (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivaneSlider)
};

// A sunken look: the shadow of a frame around the path falls into it.
void drawInnerShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour);
} // namespace qrel
