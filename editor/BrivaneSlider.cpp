/*
 * Implements a slider whose juce value is a normalised 0..1 position, while the bound ValueTree
 * property holds the plain value of a ParameterRange. attachWithParamRange wires both directions:
 * onValueChange writes plain values into the tree with undo, and a property callback moves the
 * slider back without notification, ignoring differences under 0.0001. The mouse, wheel and key
 * handlers compute new normalised values themselves and pass them through snapValue. Painting
 * caches the track and the thumb in two CachedImagePainters and draws the value bar between
 * barOrigin and the value directly each time.
 */
#include "editor/BrivaneSlider.h"

#include "editor/Icons.h"

#include <cmath>

namespace qrel
{
BrivaneSlider::BrivaneSlider (const juce::String& name) : juce::Slider (name)
{
    setTitle (name);
    // Tree callbacks are delivered on the message thread, where the property callback calls
    // setValue.
    dataTree.setDeliverOnMessageThread (true);
    setSize (20, 200);
    setWantsKeyboardFocus (true);
    setUpBase();
}

// onValueChange captures this, so it is cleared along with the cached images.
BrivaneSlider::~BrivaneSlider()
{
    trackPainter.image.reset();
    thumbPainter.image.reset();
    onValueChange = nullptr;
}

void BrivaneSlider::setUpBase()
{
    // The slider's own range is always 0..1 with no interval, whatever the parameter's plain
    // range; conversion happens through range.
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    setRange (0.0, 1.0, 0.0);
}

// Minimum and maximum are ordered first, so min 10 and max -10 still clamp to [-10, 10].
float BrivaneSlider::clampToRange (float plainValue) const
{
    const float lo = juce::jmin (range->getMinimum(), range->getMaximum());
    const float hi = juce::jmax (range->getMinimum(), range->getMaximum());
    return juce::jlimit (lo, hi, plainValue);
}

void BrivaneSlider::attachWithParamRange (juce::ValueTree tree, juce::Identifier id, const ParameterRange* newRange,
                                          juce::UndoManager* undoManager)
{
    // Re-binding starts from the base style and range again; the old callbacks are replaced below.
    setUpBase();
    range = newRange;
    propertyId = id;
    dataTree.setTree (tree, undoManager);

    if (range == nullptr)
        return;

    const float lo = juce::jmin (range->getMinimum(), range->getMaximum());
    const float hi = juce::jmax (range->getMinimum(), range->getMaximum());
    // The bar grows from plain 0 when 0 lies in the range, e.g. -24..12; otherwise barOrigin keeps
    // its previous value, which starts at 0, the bottom of a vertical track.
    if (lo <= 0.0f && 0.0f <= hi)
    {
        barOrigin = range->convertTo0to1 (0.0f);
        repaint();
    }

    // Snap points are stored as normalised positions so snapValue can compare them with the
    // slider's own value directly.
    snapPoints.clear();
    for (const auto& p : range->snapPoints)
        snapPoints.points.push_back ({ range->convertTo0to1 (p.value), p.level });

    hasDefaultValue = true;
    defaultValue = clampToRange (range->defaultValue);
    // The juce double-click return value is set too, though the overridden mouseDown handles
    // double and modifier clicks itself by writing the default to the tree.
    setDoubleClickReturnValue (true, range->convertTo0to1 ((float) defaultValue), juce::ModifierKeys::altModifier);

    // Every value change writes the plain value to the tree, so each edit becomes an undoable step
    // through the undo manager given here.
    onValueChange = [this]
    {
        if (range == nullptr)
            return;
        const double plain = range->convertFrom0to1 ((float) getValue());
        dataTree.tree.setProperty (propertyId, plain, dataTree.undoManager);
    };

    // Tree changes from elsewhere move the slider with dontSendNotification, so onValueChange
    // doesn't fire and nothing is written back; the 0.0001 threshold skips echoes of the slider's
    // own writes.
    dataTree.addPropertyCallback (propertyId, [this] (const juce::var& v)
    {
        if (range == nullptr)
            return;
        const float n = range->convertTo0to1 ((float) v);
        if (std::abs (getValue() - (double) n) > 0.0001)
            setValue (n, juce::dontSendNotification);
    });
    repaint();
}

void BrivaneSlider::setLook (const Look& look)
{
    isVertical = look.vertical;
    barColour = look.bar;
    backgroundColour = look.background;
    // A transparent background means the track image has to be cleared before it is redrawn.
    trackPainter.clearImage = backgroundColour.getAlpha() == 0;
    thumbText = look.thumbText;
    thumbTextOffset = look.thumbTextOffset;
    showZeroMark = look.zeroMark;
    trackPainter.image.reset();
    thumbPainter.image.reset();
    resized();
    repaint();
}

void BrivaneSlider::setBarOriginValue (float plainValue)
{
    if (range == nullptr)
        return;
    // Only values already inside the range are taken; an out-of-range value leaves the origin
    // unchanged instead of being clamped.
    if (clampToRange (plainValue) == plainValue)
    {
        barOrigin = range->convertTo0to1 (plainValue);
        repaint();
    }
}

void BrivaneSlider::resized()
{
    juce::Slider::resized();
    trackStart = 10.0f;
    // The track starts 10 px in; a vertical one loses 24 px of height, a horizontal one 20 px of
    // width. Height 200 gives a track from 10 to 186.
    trackLength = isVertical ? (float) getHeight() - 24.0f : (float) getWidth() - 20.0f;
}

float BrivaneSlider::trackPosition (double normalised) const
{
    // Vertical tracks are inverted so 1 is at the top: with start 10 and length 176, value 0.25
    // maps to 10 + 176 * 0.75 = 142.
    const double q = isVertical ? 1.0 - normalised : normalised;
    return trackStart + trackLength * (float) juce::jlimit (0.0, 1.0, q);
}

bool BrivaneSlider::isOnThumb (juce::Point<float> position) const
{
    const int x = (int) position.x, y = (int) position.y;
    // Points outside the component are never on the thumb.
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
        return false;
    const float c = isVertical ? position.y : position.x;
    // Only the distance along the track is checked; any cross-axis position inside the component
    // counts.
    return std::abs (c - trackPosition (getValue())) <= 8.0f;
}

double BrivaneSlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    // Shift snaps to the nearest stored snap point; without Shift, or with no points, the value
    // passes through unchanged.
    if (juce::ModifierKeys::currentModifiers.isShiftDown() && ! snapPoints.empty())
        return snapPoints.findNearest ((float) attemptedValue).value;
    return attemptedValue;
}

void BrivaneSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // Alt-click, Ctrl with right button, or any double click resets to the default by writing the
    // tree; the property callback then moves the slider.
    const bool modifierClick = e.mods.isAltDown() || (e.mods.isRightButtonDown() && e.mods.isCtrlDown());
    if (hasDefaultValue && (modifierClick || e.getNumberOfClicks() >= 2))
    {
        if (dataTree.tree.isValid() && range != nullptr)
            dataTree.tree.setProperty (propertyId, (double) clampToRange ((float) defaultValue), dataTree.undoManager);
        return;
    }

    const auto pos = e.position;
    const float c = isVertical ? pos.y : pos.x;
    const float t = trackPosition (getValue());
    const bool onThumb = isOnThumb (pos);

    // A press off the thumb jumps the value to the pressed position; a press on it keeps the
    // value, so the drag starts without a jump.
    if (! onThumb)
    {
        double q = juce::jlimit (0.0f, 1.0f, (c - trackStart) / trackLength);
        if (isVertical)
            q = 1.0 - q;
        setValue (snapValue (q, absoluteDrag), juce::sendNotificationAsync);
    }

    lastMousePosition = dragPosition = pos;
    // On a thumb press the drag position is moved onto the thumb's centre along the track, so
    // later deltas move the thumb from where it is drawn rather than from the pressed pixel.
    if (onThumb)
    {
        if (isVertical)
            dragPosition.y = t;
        else
            dragPosition.x = t;
    }
    isDragging = true;
}

void BrivaneSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! isDragging)
        return;

    // Drags are relative: each event adds the mouse delta to dragPosition, and Ctrl scales it by
    // 0.05, so 40 px of mouse travel moves the position 2 px.
    auto delta = e.position - lastMousePosition;
    if (e.mods.isCtrlDown())
        delta *= 0.05f;
    dragPosition += delta;

    const float c = isVertical ? dragPosition.y : dragPosition.x;
    double q = juce::jlimit (0.0f, 1.0f, (c - trackStart) / trackLength);
    if (isVertical)
        q = 1.0 - q;
    setValue (snapValue (q, absoluteDrag), juce::sendNotificationAsync);
    lastMousePosition = e.position;
}

void BrivaneSlider::mouseUp (const juce::MouseEvent&)
{
    isDragging = false;
}

void BrivaneSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The same wheel event delivered twice, with an equal timestamp, is ignored.
    if (! isEnabled() || e.eventTime == lastWheelTime)
        return;
    lastWheelTime = e.eventTime;
    // No wheel changes while a mouse button is held, for example during a drag.
    if (e.mods.isAnyMouseButtonDown())
        return;

    float a = wheel.deltaY;
    // Horizontal sliders follow a dominant horizontal scroll, negated.
    if (! isVertical && std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
        a = -wheel.deltaX;

    const double v = getValue();
    // One unit of wheel delta moves 0.15 of the slider's length, clamped at the ends, and becomes
    // a value difference so reversal and Ctrl scaling can apply. Value 0.5 with deltaY 0.5 gives
    // 0.575, a difference of 0.075.
    const double p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (v) + a * 0.15);
    double d = proportionOfLengthToValue (p) - v;
    if (wheel.isReversed)
        d = -d;
    if (e.mods.isCtrlDown())
        d *= 0.05;
    // At an end the difference is zero and nothing is sent.
    if (d != 0.0)
        setValue (snapValue (v + d, notDragging), juce::sendNotificationSync);
}

bool BrivaneSlider::keyPressed (const juce::KeyPress& key)
{
    if (range == nullptr)
        return false;

    // Step in plain units depends on the span: 50 or more steps by 1, 5 or more by 0.1, smaller by
    // 0.01; Ctrl sets 0.1.
    const float span = std::abs (range->getMaximum() - range->getMinimum());
    float step = span >= 50.0f ? 1.0f : span >= 5.0f ? 0.1f : 0.01f;
    if (key.getModifiers().isCtrlDown())
        step = 0.1f;

    const int code = key.getKeyCode();
    float direction = 0.0f;
    // Up and down work in both orientations, left and right only on horizontal sliders; other keys
    // return false so other handlers can take them.
    if (code == juce::KeyPress::downKey)
        direction = -1.0f;
    else if (code == juce::KeyPress::upKey)
        direction = 1.0f;
    else if (! isVertical && code == juce::KeyPress::leftKey)
        direction = -1.0f;
    else if (! isVertical && code == juce::KeyPress::rightKey)
        direction = 1.0f;
    else
        return false;

    // The step is added to the plain value and converted back; the notification runs
    // onValueChange, which writes the tree.
    const float plain = range->convertFrom0to1 ((float) getValue()) + direction * step;
    setValue (range->convertTo0to1 (plain), juce::sendNotification);
    return true;
}

void BrivaneSlider::paintTrack (juce::Graphics& g, bool enabled)
{
    const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    // An opaque background fills the whole image; a transparent one leaves only the groove drawn.
    if (backgroundColour.getAlpha() != 0)
        g.fillAll (backgroundColour);

    juce::Path groove;
    if (isVertical)
        groove.addLineSegment ({ cx, trackPosition (0.0), cx, trackPosition (1.0) }, 0.0f);
    else
        groove.addLineSegment ({ trackPosition (0.0), cy, trackPosition (1.0), cy }, 0.0f);
    juce::Path outline;
    // The groove is a zero-width line stroked into a 2 px outline with rounded ends, which
    // drawInnerShadow then sinks.
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded).createStrokedPath (outline, groove);

    if (showZeroMark)
    {
        // Vertical sliders mark the plain value 0 and need a range for it; horizontal sliders mark
        // the component's centre.
        if (isVertical && range != nullptr)
        {
            const float z = trackPosition (range->convertTo0to1 (0.0f));
            outline.addLineSegment ({ cx - 2.0f, z, cx + 2.0f, z }, 1.25f);
        }
        else if (! isVertical)
        {
            outline.addLineSegment ({ cx, cy - 2.0f, cx, cy + 2.0f }, 1.25f);
        }
    }

    // Disabled sliders get a fainter shadow, alpha 76 instead of 153.
    drawInnerShadow (g, outline, juce::Colours::black.withAlpha ((juce::uint8) (enabled ? 153 : 76)));
}

void BrivaneSlider::paintThumb (juce::Graphics& g)
{
    // The thumb image is 32 by 32 with the circle centred at 16, 16.
    const float r = isVertical ? 8.0f : 6.5f;
    juce::Path circle;
    circle.addEllipse (16.0f - r, 16.0f - r, 2.0f * r, 2.0f * r);
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 102), 3, { 0, 2 }).drawForPath (g, circle);
    g.setColour (barColour);
    g.fillPath (circle);

    if (thumbText.isEmpty())
        return;

    auto text = createTextPath (thumbText, juce::Font::bold);
    const auto bounds = text.getBounds();
    // The text fits a square 4 px inside the circle: for r 8 that is 8 by 8 at 12, 12. Text with
    // empty bounds is not scaled.
    const float side = juce::jmax (0.0f, 2.0f * r - 8.0f);
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        text.applyTransform (text.getTransformToScaleToFit ({ 16.0f - r + 4.0f, 16.0f - r + 4.0f, side, side }, true));
    text.applyTransform (juce::AffineTransform::translation (thumbTextOffset));
    drawInnerShadow (g, text, juce::Colours::black.withAlpha ((juce::uint8) 102));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 26));
    g.fillPath (text);
}

void BrivaneSlider::paint (juce::Graphics& g)
{
    const bool enabled = isEnabled();
    const double v = getValue();

    juce::Rectangle<int> area;
    // With a transparent background the painter gets the groove's rectangle plus a 2 px margin;
    // otherwise the area stays empty.
    if (backgroundColour.getAlpha() == 0)
        area = isVertical ? juce::Rectangle<int> (getWidth() / 2 - 2, (int) (trackStart - 2.0f), 4, (int) (trackLength + 4.0f))
                          : juce::Rectangle<int> ((int) (trackStart - 2.0f), getHeight() / 2 - 5, (int) (trackLength + 4.0f), 10);
    trackPainter.draw (*this, g, [this, enabled] (juce::Graphics& ig) { paintTrack (ig, enabled); }, enabled ? 1 : 0, area);

    // The value bar: a capsule from the bar origin to the value.
    const float a = trackPosition (v), o = trackPosition (barOrigin);
    // No bar when the value sits on the origin; otherwise a capsule runs from origin to value,
    // reaching 2 px past each end.
    if (a != o)
    {
        const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
        const float lo = juce::jmin (a, o), hi = juce::jmax (a, o);
        juce::Path bar;
        if (isVertical)
            bar.addRoundedRectangle (cx - 2.0f, lo - 2.0f, 4.0f, hi - lo + 4.0f, 2.0f);
        else
            bar.addRoundedRectangle (lo - 2.0f, cy - 2.0f, hi - lo + 4.0f, 4.0f, 2.0f);
        // A disabled bar is blended halfway toward the background colour.
        g.setColour (enabled ? barColour : barColour.interpolatedWith (backgroundColour, 0.5f));
        g.fillPath (bar);
    }

    // The thumb is drawn only when enabled; its cached 32 by 32 image is offset so its centre lies
    // on the value.
    if (enabled)
    {
        const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
        const juce::Point<float> centre = isVertical ? juce::Point<float> (cx, a) : juce::Point<float> (a, cy);
        thumbPainter.drawAt (g, { 32.0f, 32.0f }, centre - juce::Point<float> (16.0f, 16.0f),
                             [this] (juce::Graphics& ig) { paintThumb (ig); });
    }
}

void drawInnerShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    juce::Graphics::ScopedSaveState state (g);
    // The frame is the path plus a rectangle 10 px larger; with even-odd winding it covers what
    // lies outside the path inside that rectangle. Clipped to the path, the frame's shadow shifted
    // 1 px down shows only along the path's upper inner edges.
    juce::Path frame (path);
    frame.addRectangle (path.getBounds().expanded (10.0f));
    frame.setUsingNonZeroWinding (false);
    g.reduceClipRegion (path);
    juce::DropShadow (colour, 1, { 0, 1 }).drawForPath (g, frame);
}
} // namespace qrel
