/*
 * Paints graph drag handles: GraphDragHandle::paint draws the types the product's displays use, 1
 * as a dot, 2 as a horizontal line and 3 as a vertical line, and passes every other type to
 * paintLibraryType. Three derived handles replace paint: band width and gain lines that thicken
 * while hovered or dragged, a remove-band icon scaled from a path, and a pitch-tracking icon
 * rendered once into a cached image. Positions come from clampedPixelX and clampedPixelY, made
 * local by subtracting the component's own position, and colours from the scheme through scheme().
 */
#include "gui/GraphDragHandle.h"

#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"
#include "editor/SchemeColour.h"

#include <cmath>

namespace qrel
{
namespace
{
    // Scales the alpha by factor and rounds, capped at 255, e.g. alpha 200 times 0.35 gives 70.
    juce::Colour alphaTimes (juce::Colour c, float factor)
    {
        return c.withAlpha ((juce::uint8) std::min (255, juce::roundToInt ((float) c.getAlpha() * factor)));
    }
} // namespace

juce::Colour GraphDragHandle::scheme (const juce::Identifier& id) const
{
    return getSchemeColour (this, id);
}

//==============================================================================
void drawHandleDot (juce::Graphics& g, juce::Point<float> centre, bool large, bool outlineOnly, juce::Colour colour)
{
    // Callers pass whether the mouse is down as large and whether the value is outside its range
    // as outlineOnly.
    const float d = large ? 7.0f : 6.0f;
    const auto r = juce::Rectangle<float> (d, d).withCentre (centre);
    g.setColour (colour);
    if (outlineOnly)
        g.drawEllipse (r, 0.75f);
    else
        g.fillEllipse (r);
}

//==============================================================================
void GraphDragHandle::paint (juce::Graphics& g)
{
    const float cx = clampedPixelX - (float) getX(), cy = clampedPixelY - (float) getY();
    const juce::Point<float> c (cx, cy);
    const bool pressed = isMouseButtonDown();
    const float w = (float) getWidth(), h = (float) getHeight();

    switch (handleType)
    {
        case 1:
            drawHandleDot (g, c, pressed, ! insideRange, colour);
            break;
        case 2:
            g.setColour (colour);
            // Full-width line at the handle's height, 1.25 thick while hovered, 0.75 otherwise.
            g.drawLine (0.0f, cy, w, cy, mouseOver ? 1.25f : 0.75f);
            break;
        case 3:
            g.setColour (colour);
            g.drawLine (cx, 0.0f, cx, h, mouseOver ? 1.25f : 0.75f);
            break;
        default:
            // The other types are library drawings that no product display uses.
            paintLibraryType (g);
            break;
    }
}

//==============================================================================
void GraphHandleBandWidthGain::paint (juce::Graphics& g)
{
    const bool strong = mouseOver || dragging;
    g.setColour (colour);
    // Types other than 2 and 3 draw nothing for this handle.
    if (handleType == 2)
    {
        const float cy = clampedPixelY - (float) getY();
        g.drawLine (0.0f, cy, (float) getWidth(), cy, strong ? 1.5f : 0.5f);
    }
    else if (handleType == 3)
    {
        const float thickness = strong ? 1.5f : 0.75f;
        const auto clip = g.getClipBounds().toFloat();
        // Keeps the line's centre half a thickness inside the clip bounds so the whole stroke
        // stays visible, e.g. a clip from 0 to 100 with thickness 1.5 gives 0.75 to 99.25; the max
        // keeps the upper limit from falling below the lower one when the clip is narrower than
        // the stroke.
        const float cx = juce::jlimit (clip.getX() + thickness * 0.5f, std::max (clip.getX() + thickness * 0.5f, clip.getRight() - thickness * 0.5f),
                                       clampedPixelX - (float) getX());
        g.drawLine (cx, 0.0f, cx, (float) getHeight(), thickness);
    }
}

//==============================================================================
GraphHandleRemoveBand::GraphHandleRemoveBand (const DisplayAxis* x, const DisplayAxis* y)
    : GraphDragHandle (x, y, 1)
{
    // The remove handle may sit outside the axis range.
    setClampToRange (false);
}

GraphHandleRemoveBand::~GraphHandleRemoveBand() = default;

void GraphHandleRemoveBand::paint (juce::Graphics& g)
{
    // Nothing is drawn until an icon path has been set.
    if (icon.isEmpty())
        return;
    const float e = dragging ? 4.25f : 4.5f;
    const juce::Point<float> c (clampedPixelX - (float) getX(), clampedPixelY - (float) getY());
    auto shape = icon;
    // The icon is scaled, keeping its proportions, into a 9-pixel box, 8.5 while dragging, centred
    // on the handle point, with a 2-pixel black shadow under it.
    shape.applyTransform (shape.getTransformToScaleToFit (juce::Rectangle<float> (2.0f * e, 2.0f * e).withCentre (c), true));
    juce::DropShadow (juce::Colours::black, 2, {}).drawForPath (g, shape);
    // Drawn in textColour at 60 percent of its alpha while hovered or dragged, 35 percent
    // otherwise.
    g.setColour (alphaTimes (textColour, mouseOver || dragging ? 0.6f : 0.35f));
    g.fillPath (shape);
}

//==============================================================================
GraphHandleTrackPitch::GraphHandleTrackPitch (const DisplayAxis* x, const DisplayAxis* y)
    : GraphDragHandle (x, y, 0)
{
    setClampToRange (false);
    setSize (20, 20);
}

GraphHandleTrackPitch::~GraphHandleTrackPitch() = default;

juce::Path GraphHandleTrackPitch::createIconPath()
{
    // Disc centred on (195, 194), radius 178; the fork is cut out with the
    // even-odd rule: two prongs on a yoke, a stem and a knob at its end.
    juce::Path p;
    p.addEllipse (17.0f, 16.0f, 356.0f, 356.0f);
    juce::Path fork;
    fork.startNewSubPath (130.0f, 70.0f);
    fork.lineTo (162.0f, 70.0f);
    fork.lineTo (162.0f, 200.0f);
    fork.quadraticTo (162.0f, 222.0f, 195.0f, 222.0f);
    fork.quadraticTo (228.0f, 222.0f, 228.0f, 200.0f);
    fork.lineTo (228.0f, 70.0f);
    fork.lineTo (260.0f, 70.0f);
    fork.lineTo (260.0f, 205.0f);
    fork.quadraticTo (260.0f, 250.0f, 211.0f, 254.0f);
    fork.lineTo (211.0f, 300.0f);
    fork.lineTo (179.0f, 300.0f);
    fork.lineTo (179.0f, 254.0f);
    fork.quadraticTo (130.0f, 250.0f, 130.0f, 205.0f);
    fork.closeSubPath();
    p.addPath (fork);
    p.addEllipse (177.0f, 302.0f, 36.0f, 36.0f);
    // With even-odd filling, the fork cut-out and the knob inside it become holes in the disc and
    // the gap between them stays filled; non-zero winding would fill it all solid.
    p.setUsingNonZeroWinding (false);
    return p;
}

void GraphHandleTrackPitch::paint (juce::Graphics& g)
{
    // The icon image is built on first paint and then reused, so the scheme colour read here is
    // fixed into it from then on.
    if (! iconImage.isValid())
    {
        iconImage = juce::Image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics ig (iconImage);
        auto path = createIconPath();
        // The icon fills 36 of the image's 48 pixels, leaving a margin for the 4-pixel shadow.
        path.applyTransform (path.getTransformToScaleToFit (juce::Rectangle<float> (36.0f, 36.0f).withCentre ({ 24.0f, 24.0f }), true));
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 191), 4, {}).drawForPath (ig, path);
        ig.setColour (scheme (cid::harmonic1graph));
        ig.fillPath (path);
    }

    // The 48-pixel image is drawn scaled into a 20-pixel box, 18 while dragging.
    const float s = dragging ? 9.0f : 10.0f;
    const juce::Point<float> c (clampedPixelX - (float) getX(), clampedPixelY - (float) getY());
    juce::Graphics::ScopedSaveState state (g);
    // Fully opaque while active, otherwise 0.6 when hovered or dragged and 0.4 at rest; the saved
    // state restores the opacity afterwards.
    g.setOpacity (active ? 1.0f : (mouseOver || dragging ? 0.6f : 0.4f));
    g.drawImage (iconImage, juce::Rectangle<float> (2.0f * s, 2.0f * s).withCentre (c), juce::RectanglePlacement::centred);
}
} // namespace qrel
