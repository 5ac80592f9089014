/*
 * Places a child component at the pixels of a value pair and turns mouse gestures back into value
 * pairs. updatePosition maps the values through the two axes, clamps them to the axis ranges when
 * asked, adds the pixel offsets and then sets the bounds by handleType. The constructor,
 * setValues, setClampToRange and resized all go through it. A drag accumulates pixel deltas from
 * the mouse-down position and maps them back with toValue, and deliverMove passes the new pair to
 * onMove, the listener or the handle itself. mouseDrag reads both axes, so they must be non-null
 * while dragging.
 */
#include "gui/GraphDragHandle.h"

#include <cmath>

namespace qrel
{
namespace
{
    // The pixel-to-int conversion truncates toward zero, as C++ does.
    // A display with no size can map values to infinities or NaN: keep the
    // position a finite, far-off pixel instead of an undefined conversion.
    int toInt (float pixel)
    {
        // Positions at or beyond 1e6 pixels, and infinities, become ±1e6; NaN becomes 0. Otherwise
        // 0.5 is added before conversion, so 3.6 gives 4 and -3.6 gives -3.
        constexpr float farOff = 1.0e6f;
        if (! (std::abs (pixel) < farOff))
            return pixel > 0.0f ? (int) farOff : (pixel < 0.0f ? -(int) farOff : 0);
        return (int) (pixel + 0.5f);
    }

    bool isResetGesture (const juce::ModifierKeys& mods)
    {
        // Alt, or Ctrl together with the right button, resets the handle to its default pair.
        return mods.isAltDown() || (mods.isRightButtonDown() && mods.isCtrlDown());
    }
} // namespace

GraphDragHandle::GraphDragHandle (const DisplayAxis* x, const DisplayAxis* y, int type)
    : xAxis (x), yAxis (y), handleType (type)
{
    // With a null axis, updatePosition returns at once and the bounds stay as they are.
    updatePosition();
}

GraphDragHandle::~GraphDragHandle() = default;

void GraphDragHandle::setValues (double x, double y)
{
    valueX = x;
    valueY = y;
    updatePosition();
}

void GraphDragHandle::setClampToRange (bool shouldClamp)
{
    if (clampToRange == shouldClamp)
        return;
    clampToRange = shouldClamp;
    updatePosition();
}

void GraphDragHandle::setAxesEnabled (bool x, bool y)
{
    // Affects later drags only; the current position is not recomputed.
    xEnabled = x;
    yEnabled = y;
}

void GraphDragHandle::setColour (juce::Colour newColour)
{
    if (colour == newColour)
        return;
    colour = newColour;
    repaint();
}

bool GraphDragHandle::flagIsLeft() const
{
    // A left-pointing flag flips right when it is within 12 pixels of the left edge; a
    // right-pointing flag flips left within 12 pixels of the x axis's pixelEnd.
    if (! flagFlipsAtEdges)
        return flagPointsLeft;
    if (flagPointsLeft)
        return clampedPixelX > 12.0f;
    return xAxis != nullptr && clampedPixelX >= xAxis->pixelEnd - 12.0f;
}

void GraphDragHandle::updatePosition()
{
    if (xAxis == nullptr || yAxis == nullptr)
        return;

    pixelX = xAxis->toPixel (valueX);
    pixelY = yAxis->toPixel (valueY);
    if (clampToRange)
    {
        // min and max are ordered here, so reversed ranges clamp correctly too.
        auto inside = [] (const DisplayAxis& a, double v) { return std::min (a.min, a.max) <= v && v <= std::max (a.min, a.max); };
        auto clamp = [] (const DisplayAxis& a, double v) { return juce::jlimit (std::min (a.min, a.max), std::max (a.min, a.max), v); };
        // insideRange describes the unclamped values, so a clamped handle can still show that it
        // lies outside.
        insideRange = inside (*xAxis, valueX) && inside (*yAxis, valueY);
        clampedPixelX = xAxis->toPixel (clamp (*xAxis, valueX));
        clampedPixelY = yAxis->toPixel (clamp (*yAxis, valueY));
    }
    else
    {
        insideRange = true;
        clampedPixelX = pixelX;
        clampedPixelY = pixelY;
    }
    // Offsets are added after clamping, so both position pairs shift by the same amount.
    pixelX += pixelOffsetX;
    pixelY += pixelOffsetY;
    clampedPixelX += pixelOffsetX;
    clampedPixelY += pixelOffsetY;
    // Fixed pixels replace only the unclamped position on a disabled axis; the bounds below still
    // follow the clamped one.
    if (useFixedPixels)
    {
        if (! xEnabled)
            pixelX = fixedPixelX;
        if (! yEnabled)
            pixelY = fixedPixelY;
    }

    const int X = toInt (clampedPixelX), Y = toInt (clampedPixelY);
    auto b = getBounds();
    const int w = b.getWidth(), h = b.getHeight();
    switch (handleType)
    {
        // Types 0, 20 and 21 keep their current size and centre it on the point.
        case 0: case 20: case 21: b.setPosition (X - w / 2, Y - h / 2); break;
        case 1: case 11: case 17: b = { X - 7, Y - 7, 15, 15 }; break;
        case 2: case 7:
        {
            // The bar is 2 × handleSize thick, for example 12 pixels; a horizontal bar keeps its x
            // and width.
            const int bar = (int) (2.0f * handleSize);
            b = { b.getX(), Y - bar / 2, w, bar };
            break;
        }
        case 3:
        {
            const int bar = (int) (2.0f * handleSize);
            b = { X - bar / 2, b.getY(), bar, h };
            break;
        }
        case 4: b = { flagIsLeft() ? X - 12 : X, b.getY(), 13, h }; break;
        case 5: b.setY (Y - h / 2); break;
        case 6: b.setX (X - w / 2); break;
        // Type 8 puts its top at about clampedPixelY - h, so the box sits above the point; type 9
        // puts its top at the point, so the box sits below it.
        case 8: b.setY ((int) (clampedPixelY - 0.5f * (float) h + 0.5f) - h / 2); break;
        case 9: b.setY ((int) (clampedPixelY + 0.5f * (float) h + 0.5f) - h / 2); break;
        case 10: case 16:
        {
            // Example: a handleSize of 6 gives a 13 × 13 square.
            const int n = (int) (handleSize + 7.0f);
            b = { X - n / 2, Y - n / 2, n, n };
            break;
        }
        case 12: case 13: case 14: case 15: case 18: case 22: b = { X - 8, Y - 8, 16, 16 }; break;
        case 19: b = { (int) (clampedPixelX - 5.5f), b.getY(), 13, h }; break;
        default: break;
    }
    setBounds (b);
}

void GraphDragHandle::resized()
{
    updatePosition();
}

//==============================================================================
void GraphDragHandle::deliverMove (double x, double y)
{
    // onMove takes precedence over the listener; only a handle with neither moves itself.
    if (onMove)
        onMove (x, y);
    else if (listener != nullptr)
        listener->handleMoved (this, x, y);
    else
        setValues (x, y);
}

void GraphDragHandle::mouseDown (const juce::MouseEvent& e)
{
    dragStartValueX = valueX;
    dragStartValueY = valueY;
    axisLock = 0;
    // Mouse positions are kept in parent coordinates, so they stay comparable while the handle
    // moves.
    lastMousePosition = e.getPosition() + getPosition();
    dragging = true;

    if (onMouseDown)
        onMouseDown (e);
    else if (listener != nullptr)
        listener->handleMouseDown (this, lastMousePosition.x, lastMousePosition.y);

    // The reset happens before the start pixels are read, so a handle that is moved at once begins
    // its drag from the default position.
    if (hasDefaultValue && isResetGesture (e.mods))
        deliverMove (defaultValueX, defaultValueY);

    // Pixel offsets are removed, so that the drag pixels convert back through the axes unchanged.
    dragStartPixelX = dragPixelX = pixelX - pixelOffsetX;
    dragStartPixelY = dragPixelY = pixelY - pixelOffsetY;
    repaint();

    if (rightClickOnMouseDown && e.mods.isRightButtonDown() && ! e.mods.isCtrlDown() && listener != nullptr)
        listener->handleRightClick (this, e);
}

void GraphDragHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (handleType == 2 || handleType == 3)
        repaint();
    if (listener != nullptr)
    {
        // Auto-repeat every 16 ms keeps drag events coming while the mouse rests near an edge.
        juce::Desktop::getInstance().beginDragAutoRepeat (16);
        listener->handleAutoScroll (this, (int) pixelX, (int) pixelY, 16, 10);
    }

    const auto p = e.getPosition() + getPosition();
    // Disabled axes contribute no movement; an event that moves neither axis changes nothing, and
    // lastMousePosition is left as it was.
    const int dx = xEnabled ? p.x - lastMousePosition.x : 0;
    const int dy = yEnabled ? p.y - lastMousePosition.y : 0;
    if (dx == 0 && dy == 0)
        return;
    lastDelta = { (float) dx, (float) dy };

    if (shiftAxisLock)
    {
        if (! e.mods.isShiftDown())
            axisLock = 0;
        else if (axisLock == 0)
        {
            // The lock axis is chosen only after more than 2 pixels of travel from the press. A
            // tie leaves the drag free, and the choice is tried again on the next event.
            const auto down = getParentComponent() != nullptr
                                  ? getParentComponent()->getLocalPoint (nullptr, e.getMouseDownScreenPosition())
                                  : e.getMouseDownPosition() + getPosition();
            const auto travel = p - down;
            if (juce::roundToInt (travel.toFloat().getDistanceFromOrigin()) > 2)
            {
                const int ax = std::abs (travel.x), ay = std::abs (travel.y);
                axisLock = ax > ay ? 1 : (ay > ax ? 2 : 0);
            }
        }
    }

    // With Ctrl held, each pixel counts as 0.05, so 10 pixels of mouse travel move the handle 0.5
    // pixels. The float accumulator keeps the fractions.
    const float factor = e.mods.isCtrlDown() ? 0.05f : 1.0f;
    dragPixelX += (float) dx * factor;
    dragPixelY += (float) dy * factor;
    // A lock holds the other coordinate at its starting pixel.
    if (axisLock == 1)
        dragPixelY = dragStartPixelY;
    else if (axisLock == 2)
        dragPixelX = dragStartPixelX;

    double x, y;
    if (hasDefaultValue && isResetGesture (e.mods))
    {
        x = defaultValueX;
        y = defaultValueY;
    }
    else
    {
        // Mapping through the axes makes a logarithmic axis change by equal ratios per pixel.
        y = yAxis->toValue (dragPixelY);
        x = xAxis->toValue (dragPixelX);
    }
    deliverMove (x, y);
    lastMousePosition = p;
}

void GraphDragHandle::mouseUp (const juce::MouseEvent& e)
{
    if (dragging && listener != nullptr)
    {
        listener->handleMouseUp (this, e);
        // On release, a right click is reported only when it was not already reported on press and
        // the mouse did not drag.
        if (! rightClickOnMouseDown && e.mods.isRightButtonDown() && ! e.mods.isCtrlDown() && ! e.mouseWasDraggedSinceMouseDown())
            listener->handleRightClick (this, e);
    }
    dragging = false;
    axisLock = 0;
}

void GraphDragHandle::mouseEnter (const juce::MouseEvent& e)
{
    mouseOver = true;
    if (listener != nullptr)
        listener->handleMouseEnter (this, e);
    repaint();
}

void GraphDragHandle::mouseExit (const juce::MouseEvent& e)
{
    mouseOver = false;
    if (listener != nullptr)
        listener->handleMouseExit (this, e);
    repaint();
}

void GraphDragHandle::mouseMove (const juce::MouseEvent& e)
{
    // Bar types repaint on hover movement, since their drawing follows the mouse.
    if (handleType == 2 || handleType == 3)
        repaint();
    if (listener != nullptr)
        listener->handleMouseMove (this, e);
}

void GraphDragHandle::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (onDoubleClick)
        onDoubleClick (e);
    else if (listener != nullptr)
        listener->handleDoubleClick (this, e);
}

void GraphDragHandle::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (listener != nullptr)
        listener->handleMouseWheel (this, e, wheel);
}
} // namespace qrel
