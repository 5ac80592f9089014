#pragma once

#include "gui/DisplayAxis.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qrel
{
class GraphDragHandle;
class ParameterRange;

// Receives what happens to a drag handle; the owner writes the new values
// back and repositions the handle. Every operation does nothing by default.
class GraphHandleListener
{
public:
    virtual ~GraphHandleListener() = default;

    // x and y: the mouse position in the handle's parent.
    virtual void handleMouseDown (GraphDragHandle*, int /*x*/, int /*y*/) {}
    // A drag step, or a reset to the default pair.
    virtual void handleMoved (GraphDragHandle*, double /*x*/, double /*y*/) {}
    virtual void handleMouseUp (GraphDragHandle*, const juce::MouseEvent&) {}
    virtual void handleDoubleClick (GraphDragHandle*, const juce::MouseEvent&) {}
    virtual void handleRightClick (GraphDragHandle*, const juce::MouseEvent&) {}
    // Asked on every drag event; the answer is not used.
    virtual bool handleAutoScroll (GraphDragHandle*, int /*x*/, int /*y*/, int /*border*/, int /*speed*/) { return false; }
    virtual void handleMouseEnter (GraphDragHandle*, const juce::MouseEvent&) {}
    virtual void handleMouseExit (GraphDragHandle*, const juce::MouseEvent&) {}
    virtual void handleMouseMove (GraphDragHandle*, const juce::MouseEvent&) {}
    virtual void handleMouseWheel (GraphDragHandle*, const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
};

// One point of a graph as a small child component: it places itself at the
// pixels of its value pair through two axes and turns drags into new pairs.
// Drags accumulate pixels and map them through the axes, so a logarithmic
// axis moves by equal ratios per pixel and Ctrl divides the steps by 20.
// With a listener (or onMove) the handle reports instead of moving itself.
//
// handleType decides bounds and drawing. The product uses 0 invisible area,
// 1 dot and 2 / 3 horizontal / vertical bar (and the derived kinds below).
// The rest are library drawings no product display reaches, kept in
// GraphDragHandleLibrary.cpp: 4 threshold flag, 5 / 6 level / frequency
// readout, 7 invisible bar, 8 / 9 value box above / below, 10 small ring,
// 11 dot with brackets, 12 disc, 13 / 14 filled / open pointer, 15 square,
// 16 small square, 17 / 18 numbered marker (with brackets), 19 flag marker,
// 20 ring, 21 twin arcs, 22 outline shape.
class GraphDragHandle : public juce::Component, public juce::SettableTooltipClient
{
public:
    GraphDragHandle (const DisplayAxis* xAxis, const DisplayAxis* yAxis, int handleType);
    ~GraphDragHandle() override;

    void setValues (double x, double y);
    void setClampToRange (bool shouldClamp);
    void setAxesEnabled (bool x, bool y);
    void setListener (GraphHandleListener* newListener) { listener = newListener; }
    void setColour (juce::Colour newColour);
    // Recomputes the pixel positions and the bounds from the values.
    virtual void updatePosition();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void (double x, double y)> onMove;
    std::function<void (const juce::MouseEvent&)> onDoubleClick;
    const DisplayAxis* xAxis;
    const DisplayAxis* yAxis;
    double valueX = 0.0, valueY = 0.0;
    bool selected = false;
    bool xEnabled = true, yEnabled = true;
    float fixedPixelX = 0.0f, fixedPixelY = 0.0f;
    bool useFixedPixels = false;
    bool clampToRange = true;
    bool insideRange = true;
    float clampedPixelX = 0.0f, clampedPixelY = 0.0f; // bounds and drawing, parent coordinates
    float pixelX = 0.0f, pixelY = 0.0f;               // unclamped
    float pixelOffsetX = 0.0f, pixelOffsetY = 0.0f;
    float angle = 0.0f, arrowInset = 0.0f, outlineShape = 0.0f;
    juce::Colour colour { 0xff000000 };
    juce::Colour secondColour { 0x00000000 };
    juce::String text;
    juce::Colour textColour { 0xffffffff };
    int handleType;
    GraphHandleListener* listener = nullptr;
    juce::Point<int> lastMousePosition;
    juce::Point<float> lastDelta;
    bool mouseOver = false, dragging = false;
    double dragStartValueX = 0.0, dragStartValueY = 0.0;
    float dragStartPixelX = 0.0f, dragStartPixelY = 0.0f;
    bool shiftAxisLock = false;
    bool rightClickOnMouseDown = false;
    int axisLock = 0; // 0 free, 1 horizontal only, 2 vertical only
    bool flagPointsLeft = true, flagFlipsAtEdges = false;
    float dragPixelX = 0.0f, dragPixelY = 0.0f;
    bool hasDefaultValue = false;
    double defaultValueX = 0.0, defaultValueY = 0.0;
    const ParameterRange* displayRange = nullptr;
    float handleSize = 6.0f;

protected:
    // Whether a type 4 flag lies to the left of its line after the flip rule.
    bool flagIsLeft() const;
    juce::Colour scheme (const juce::Identifier& id) const;

private:
    void deliverMove (double x, double y);
    // Types 4 to 22, which no product display uses.
    void paintLibraryType (juce::Graphics& g);
    void paintReadout (juce::Graphics& g, float cx, float cy);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDragHandle)
};

// Band edges (type 3) and the band's gain bar (type 2): thin lines that
// thicken under the mouse.
class GraphHandleBandWidthGain : public GraphDragHandle
{
public:
    using GraphDragHandle::GraphDragHandle;
    void paint (juce::Graphics& g) override;
};

// A small icon (type 1) whose click removes a band.
class GraphHandleRemoveBand : public GraphDragHandle
{
public:
    GraphHandleRemoveBand (const DisplayAxis* xAxis, const DisplayAxis* yAxis);
    ~GraphHandleRemoveBand() override;
    void paint (juce::Graphics& g) override;

    juce::Path icon;
};

// A tuning-fork icon (type 0, 20 x 20) whose click switches a band to pitch
// tracking; drawn at full opacity while the band tracks.
class GraphHandleTrackPitch : public GraphDragHandle
{
public:
    GraphHandleTrackPitch (const DisplayAxis* xAxis, const DisplayAxis* yAxis);
    ~GraphHandleTrackPitch() override;
    void paint (juce::Graphics& g) override;

    // The fork as a disc with the fork cut out, in units of about 17..373.
    static juce::Path createIconPath();

    juce::Image iconImage;
    bool active = false;
};

// Drawing helpers of the handle types.
void drawHandleDot (juce::Graphics& g, juce::Point<float> centre, bool large, bool outlineOnly, juce::Colour colour);
void drawCornerBrackets (juce::Graphics& g, juce::Rectangle<float> r);
void drawNumberedHandle (juce::Graphics& g, juce::Point<float> centre, const juce::String& text, juce::Colour textColour);
void fillRoundedRectangleRing (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness);
void addRoundedRectangleWithCorners (juce::Path& path, float x, float y, float w, float h, float cornerX, float cornerY,
                                     bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);
// Corners at radius from centre at angle, angle + pi/2 and angle + 3pi/2,
// angles clockwise from straight up.
void addArrowTriangle (juce::Path& path, juce::Point<float> centre, float radius, float angle);
void createHandleOutlinePath (juce::Path& path, juce::Point<float> centre, float shape, float angle, float grow);
// Readout text of a value: two decimals below 10, one below 100, none below
// 1000, then thousands with two decimals and "k".
juce::String readoutText (float v);
} // namespace qrel
