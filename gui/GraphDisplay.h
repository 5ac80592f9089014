#pragma once

#include "gui/DisplayAxis.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace qrel
{
// One text of a graph's grid, in component coordinates.
struct GridLabel
{
    juce::Rectangle<float> area;
    juce::String text;
    int justification = juce::Justification::left;
    juce::Colour colour;
};

// One grid line or tick: a filled rectangle.
struct GridFill
{
    juce::Rectangle<float> area;
    juce::Colour colour;
};

// Base of the value graphs: collects grid lines and labels from paintGrid()
// and draws them, optionally through an image of the grid at device
// resolution, so that a display repainting 30 times a second blits its grid.
//
// The grid building (paintCached and what it calls, GraphDisplayGrid.cpp) is
// general graph code the product does not reach: the spectrum display takes
// only the set-up, the axes and the colours from here and paints itself.
class GraphDisplay : public juce::Component
{
public:
    GraphDisplay();
    ~GraphDisplay() override;

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    virtual void paintBackground (juce::Graphics& g);
    // Hook: a derived display appends its grid items here.
    virtual void paintGrid (juce::Graphics& g);

    // Grid building, not reached by the product (GraphDisplayGrid.cpp).
    // Builds the grid and draws it, through the image cache when it is on.
    void paintCached (juce::Graphics& g);
    // Background, border strips, fills and then labels.
    void paintItems (juce::Graphics& g);
    // Appends the line (and a label for a non-empty text) for one value of the
    // axis in one of the styles 0..13; values outside the axis, and lines
    // within a pixel of the area's ends, add nothing.
    void addGridLine (juce::Graphics& g, const DisplayAxis& axis, float value, const juce::String& text,
                      float extent, int style, juce::Colour colour);

    std::vector<GridLabel> gridLabels;
    std::vector<GridFill> gridFills;
    juce::WeakReference<juce::Component> horizontalWheelTarget;
    juce::WeakReference<juce::Component> verticalWheelTarget;
    bool useImageCache = true;
    std::unique_ptr<juce::Image> cachedImage;
    float labelWidth = 15.0f;
    bool borderLeft = false, borderTop = false, borderRight = false, borderBottom = false;
    DisplayAxis* xAxis = nullptr;
    DisplayAxis* yAxis = nullptr;
    juce::Rectangle<float> gridArea;
    juce::Colour backgroundColour { 0xffffffff };
    juce::Colour gridColour { 0xff000000 };
};

// A graph over a logarithmic frequency axis with two level axes, and the rules
// that choose and label its grid lines.
class FreqDisplay : public GraphDisplay
{
public:
    FreqDisplay();
    ~FreqDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintGrid (juce::Graphics& g) override;

    // Grid building, not reached by the product (GraphDisplayGrid.cpp).
    // Level lines of one axis: a major step chosen so that a major line comes
    // at most every 24 pixels, with minor lines between.
    void paintLevelGrid (juce::Graphics& g, const DisplayAxisLinear& axis, int style, bool majorOnly);
    // Lines at d x 10^k Hz, denser and more labelled as octaves get wider.
    void paintFrequencyGrid (juce::Graphics& g);
    void addFrequencyGridLine (juce::Graphics& g, float value, bool labelled);

    DisplayAxisLinear primaryLevelAxis;
    DisplayAxisLinear secondaryLevelAxis;
    DisplayAxisLogarithmic frequencyAxis;
    bool drawFullGridLines = false;
    bool keepClearOfLevelLabels = true;
};
} // namespace qrel
