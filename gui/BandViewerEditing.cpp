/*
 * Builds, places and drives the drag handles of one band. createHandles makes them once: a ghost
 * gets only the column and the gain-and-centre dot, a bound band also gets the edges, the gain
 * bar, the remove cross and the pitch-track button. layoutHandles places them from the cached
 * values after every updateLayout, and handleMoved routes each drag to centreMoved, edgeMoved or a
 * gain write. Edits go through write, one property, or writeTogether, one multi-property undoable
 * action; both do nothing while unbound, and the property callbacks then refresh the cache.
 * Clicks, hovering and keys handle selection, removal while another band stays active, and
 * toggling pitch tracking.
 */
#include "gui/BandViewer.h"

#include "editor/ColourIds.h"
#include "editor/Icons.h"
#include "editor/PluginEditor.h"
#include "editor/SchemeColour.h"
#include "engine/BrivaneParameters.h"
#include "gui/HelpTexts.h"
#include "gui/SpectrumDisplay.h"
#include "gui/ValueTreeSetMultiPropertyUndoableAction.h"

#include <cmath>

namespace qrel
{
namespace
{
    // The band a click on the track handle sets: 15..50 Hz.
    constexpr float trackFreq = 27.386127f, trackBw = 1.7369655f;

    // A band reaching below the graph keeps its top at or above that of the
    // band centred on the lowest centre frequency (20 Hz) whose low edge is
    // the graph's end (15 Hz): 20 * 20 / 15 = 26.7 Hz. A lower top would put
    // the centre below the frequency range.
    constexpr float lowPassLowestTop = 20.0f * 0.06666667f * 20.0f;

    // Values within the product's parameter ranges.
    template <typename Value>
    Value limited (const ParameterRange& range, Value value)
    {
        // Both bounds and the value are cast to Value, so the same helper clamps floats and
        // doubles.
        return juce::jlimit ((Value) range.getMinimum(), (Value) range.getMaximum(), value);
    }
} // namespace

void BandViewer::createHandles()
{
    // Without a display the handles get null axes.
    const DisplayAxis* fAxis = display != nullptr ? &display->frequencyAxis : nullptr;
    const DisplayAxis* lAxis = display != nullptr ? &display->primaryLevelAxis : nullptr;
    namespace slot = brivane::slot;
    const int b = bandIndex;

    // The parameter id is attached only for a bound band and a slot of 0 or more; the remove cross
    // passes -1 as it maps to no parameter.
    auto setUp = [this] (GraphDragHandle& h, const juce::String& tip, int parameter, bool visible)
    {
        h.setListener (this);
        h.setTooltip (tip);
        if (! isGhost && parameter >= 0)
            setParameterId (h, parameter);
        addChildComponent (h);
        h.setVisible (visible);
    };

    centreHandle = std::make_unique<GraphDragHandle> (fAxis, lAxis, 0);
    // The ghost shows no column handle.
    setUp (*centreHandle, helpBandCentre, slot::bandFreq (b), ! isGhost);

    gainCentreHandle = std::make_unique<GraphDragHandle> (fAxis, lAxis, 1);
    // Starts hidden; layoutHandles shows it for narrow selected bands.
    setUp (*gainCentreHandle, helpBandGainCentre, slot::bandFreq (b), false);

    // The whole column sits lowest so the edges, the gain bar and the small
    // gain-and-centre dot stay reachable over it.
    centreHandle->toBehind (gainCentreHandle.get());

    // The ghost stops here, so its remaining handles stay null; layoutHandles and resized test for
    // that.
    if (isGhost)
        return;

    removeHandle = std::make_unique<GraphHandleRemoveBand> (fAxis, lAxis);
    // The icon is used only if one is created; the drawable is freed once its path is copied.
    if (std::unique_ptr<juce::DrawablePath> cross { createRemoveBandIcon() })
        removeHandle->icon = cross->getPath();
    setUp (*removeHandle, helpBandRemove, -1, false);

    trackPitchHandle = std::make_unique<GraphHandleTrackPitch> (fAxis, lAxis);
    setUp (*trackPitchHandle, helpBandTrackPitch, slot::bandMode (b), false);

    const juce::Colour halfWhite (0x80ffffff);
    // Edges drag along frequency only, the gain bar along level only.
    lowEdgeHandle = std::make_unique<GraphHandleBandWidthGain> (fAxis, lAxis, 3);
    highEdgeHandle = std::make_unique<GraphHandleBandWidthGain> (fAxis, lAxis, 3);
    gainHandle = std::make_unique<GraphHandleBandWidthGain> (fAxis, lAxis, 2);
    for (auto* edge : { lowEdgeHandle.get(), highEdgeHandle.get() })
    {
        edge->setAxesEnabled (true, false);
        edge->setSize (8, getHeight());
    }
    gainHandle->setAxesEnabled (false, true);
    // The viewer may still have no width here; layoutHandles sets the gain bar's real bounds.
    gainHandle->setSize (getWidth(), 8);
    setUp (*lowEdgeHandle, helpBandLowEdge, slot::bandWidth (b), true);
    setUp (*highEdgeHandle, helpBandHighEdge, slot::bandWidth (b), true);
    setUp (*gainHandle, helpBandGain, slot::bandGain (b), true);
    for (auto* h : { static_cast<GraphDragHandle*> (lowEdgeHandle.get()), static_cast<GraphDragHandle*> (highEdgeHandle.get()),
                     static_cast<GraphDragHandle*> (gainHandle.get()) })
    {
        h->setColour (halfWhite);
        // Each goes directly behind the gain-and-centre dot, so all three end above the column,
        // which was placed behind the dot first.
        h->toBehind (gainCentreHandle.get());
    }
}

void BandViewer::layoutHandles (int lowest)
{
    // Nothing to place before the handles exist or without a display to supply the axes.
    if (centreHandle == nullptr || display == nullptr)
        return;

    const bool on = mode != bandOff;
    const auto handleColour = getSchemeColour (this, cid::handle);

    gainCentreHandle->setColour (handleColour);
    gainCentreHandle->setAxesEnabled (true, true);
    gainCentreHandle->setValues (freq, gain);
    // The dot shows only for a band that is on, selected and at most half an octave wide.
    gainCentreHandle->setVisible (on && bw <= 0.5f && selected);

    if (isGhost)
        return;

    const auto edges = bandEdges (freq, bw);
    // Edges take only a frequency; their level value is 0.
    lowEdgeHandle->setValues (edges.low, 0.0);
    highEdgeHandle->setValues (edges.high, 0.0);
    // Handle alpha is 191 while the band is on; when off it drops to 64 for the edges and 32 for
    // the gain bar.
    lowEdgeHandle->setColour (handleColour.withAlpha ((juce::uint8) (on ? 191 : 64)));
    highEdgeHandle->setColour (handleColour.withAlpha ((juce::uint8) (on ? 191 : 64)));
    gainHandle->setValues (freq, gain);
    gainHandle->setColour (handleColour.withAlpha ((juce::uint8) (on ? 191 : 32)));

    const auto& fAxis = display->frequencyAxis;
    // The left end is truncated and the right one rounded up, so partly covered pixels stay
    // inside: 100.3 and 180.2 give 100 and 181.
    int left = (int) lowEdgeHandle->pixelX;
    int right = (int) (highEdgeHandle->pixelX + 0.99f);
    // A track band's column spans from 0 to the pixel of trackBandTop, rounded to the nearest.
    if (isTrack)
    {
        left = 0;
        right = (int) (fAxis.toPixel (trackBandTop) + 0.5f);
    }

    // Only the gain bar's x and width change here; its y and height stay as they are.
    gainHandle->setBounds (left, gainHandle->getY(), right - left, gainHandle->getHeight());
    centreHandle->setValues (freq, gain);
    // Size first: a resize places a handle on its point again, and the
    // column must keep the band's span from top to bottom.
    centreHandle->setSize (right - left, getHeight());
    centreHandle->setBounds (left, 0, right - left, getHeight());

    // A track band has no draggable edges; the gain bar shows only while selected.
    lowEdgeHandle->setVisible (on && ! isTrack);
    highEdgeHandle->setVisible (on && ! isTrack);
    gainHandle->setVisible (on && selected);
    centreHandle->setVisible (on);

    // The frequency at the middle pixel of the span places the remove cross 14 px from the top and
    // the track button 24 px above the bottom, both converted back to axis values.
    const double middleFreq = fAxis.toValue ((float) (left + right) / 2.0f);
    const auto& lAxis = display->primaryLevelAxis;
    removeHandle->setValues (middleFreq, lAxis.toValue (14.0f));
    // Removal is offered only while at least one other band is active.
    removeHandle->setVisible (on && selected && activeBandCount > 1);
    removeHandle->textColour = juce::Colours::white;

    trackPitchHandle->setValues (middleFreq, lAxis.toValue ((float) getHeight() - 24.0f));
    // The track button belongs to the lowest active band and shows while it is selected or already
    // tracking.
    trackPitchHandle->setVisible (on && bandIndex == lowest && (selected || isTrack));
    // Repaints only when the state changes.
    if (trackPitchHandle->active != isTrack)
    {
        trackPitchHandle->active = isTrack;
        trackPitchHandle->repaint();
    }
}

//==============================================================================
void BandViewer::writeTogether (std::initializer_list<std::pair<juce::Identifier, juce::var>> changes)
{
    // Unlike write, this needs an undo manager too: without one nothing is written. The
    // UndoManager takes ownership of the released action.
    auto* undoManager = display != nullptr ? display->getUndoManager() : nullptr;
    if (! bandTree.tree.isValid() || undoManager == nullptr)
        return;
    auto action = std::make_unique<ValueTreeSetMultiPropertyUndoableAction>();
    for (const auto& [property, value] : changes)
        action->addPropertyChange (bandTree.tree, property, value);
    undoManager->perform (action.release());
}

void BandViewer::handleMoved (GraphDragHandle* handle, double x, double y)
{
    // Both the column and the dot move the centre; the edges change the width; the gain bar writes
    // only the gain.
    if (handle == centreHandle.get() || handle == gainCentreHandle.get())
        centreMoved (handle, x, y);
    else if (handle == lowEdgeHandle.get() || handle == highEdgeHandle.get())
        edgeMoved (handle == lowEdgeHandle.get(), x);
    else if (handle == gainHandle.get())
        write (gainId, (double) limited (brivane::bandGainRange, (float) y));
}

void BandViewer::centreMoved (GraphDragHandle* handle, double x, double y)
{
    if (display == nullptr)
        return;
    // The free room is measured at the handle's dragStartValueX rather than at the band's current
    // centre.
    const auto r = display->findFreeRange ((float) handle->dragStartValueX, this);
    // The band started inside another one: there is no room to move or
    // widen it into, so it keeps its values.
    const bool blocked = r.maxBandwidth <= 0.0f;

    // Shift widens instead of moving. m is how many octaves the pointer lies from the handle's
    // value, each adding 2 octaves of width; the level offset d is turned into octaves by the
    // ratio of the axis scales. Example: x at twice valueX with d 0 adds 2 octaves.
    if (juce::ModifierKeys::currentModifiers.isShiftDown())
    {
        if (! blocked)
        {
            const auto& fAxis = display->frequencyAxis;
            const auto& lAxis = display->primaryLevelAxis;
            const double m = std::log2 (x / handle->valueX);
            const double d = y - handle->valueY;
            double newBw = (double) bw + 2.0 * m - 2.0 * d * lAxis.scale / fAxis.scale;
            // Of the range only the 1/6-octave floor can bind here: the free
            // room lies within the graph's 15 Hz .. 22 kHz, at most
            // log2 (22000 / 15) = 10.5 octaves, below the range's 12.
            newBw = std::min ((double) r.maxBandwidth, limited (brivane::bandWidthRange, newBw));
            // A zero or negative ratio makes log2 infinite or NaN; such a width is not written.
            if (std::isfinite (newBw))
                write (bwId, newBw);
        }
        // The handle's drag position is set back to the dot's pixel, less the handle's offset.
        handle->dragPixelX = gainCentreHandle->pixelX - handle->pixelOffsetX;
        handle->dragPixelY = gainCentreHandle->pixelY - handle->pixelOffsetY;
    }
    else if (! blocked)
    {
        // The centre is limited so both edges stay in the free range: a width of 2 octaves gives a
        // factor of 2, so with room from 100 Hz to 1 kHz the centre stays within 200..500 Hz. The
        // width is read from the tree, not the cache.
        float f = limited (brivane::bandFreqRange, (float) x);
        // The centre keeps both edges inside the free range.
        const float halfWidthFactor = std::exp2 ((float) (double) bandTree.tree.getProperty (bwId) / 2.0f);
        f = std::min (std::max (r.low * halfWidthFactor, f), r.high / halfWidthFactor);

        // Dragging a tracking band with a positive lastDelta.x switches it to a plain band before
        // the frequency is written.
        if ((int) bandTree.tree.getProperty (modeId) == bandTrack && handle->lastDelta.x > 0.0f)
            write (modeId, bandOn);

        // The dot writes centre and gain as one action; the column writes only the frequency,
        // skipping 0.
        if (handle == gainCentreHandle.get())
            writeTogether ({ { freqId, (double) f }, { gainId, (double) limited (brivane::bandGainRange, (float) y) } });
        else if (f != 0.0f)
            write (freqId, (double) f);
    }
    // Also runs when blocked, so the handles return to the band's unchanged values.
    updateLayout();
}

void BandViewer::edgeMoved (bool lowEdge, double x)
{
    if (display == nullptr)
        return;
    // The room is taken around the current centre; with none the edges do not move.
    const auto r = display->findFreeRange (freq, this);
    if (r.maxBandwidth <= 0.0f)
        return;

    const auto [lo, hi] = bandEdges (freq, bw);
    // 2^0.01, about 1.0069, keeps the edges at least 0.01 octave apart; the low edge also stops at
    // the room's low end, the high one at its top.
    const float gap = std::exp2 (0.01f);
    const float newX = (float) x;
    float newLo = lo, newHi = hi;
    if (lowEdge)
        newLo = newX > hi / gap ? hi / gap : std::max (newX, r.low);
    else
    {
        newHi = newX > r.high ? r.high : std::max (newX, lo * gap);
        // A band reaching the low end cannot be narrowed below lowPassLowestTop, about 26.7 Hz.
        if (spectrumAxis::reachesLowEnd (lo))
            newHi = std::max (newHi, lowPassLowestTop);
    }

    // The edge not dragged stays put: with edges at 100 and 400 Hz, dragging the low one to 200 Hz
    // gives a width of 1 octave and a centre of 400 * 2^-0.5, about 283 Hz.
    const float newBw = limited (brivane::bandWidthRange, std::log2 (newHi / newLo));
    const float centre = limited (brivane::bandFreqRange, lowEdge ? newHi * std::exp2 (-newBw / 2.0f)
                                                                  : newLo * std::exp2 (newBw / 2.0f));
    // The width comes first only when the high edge widens the band; otherwise the centre comes
    // first.
    if (! lowEdge && newBw > bw)
        writeTogether ({ { bwId, (double) newBw }, { freqId, (double) centre } });
    else
        writeTogether ({ { freqId, (double) centre }, { bwId, (double) newBw } });
}

//==============================================================================
void BandViewer::handleMouseUp (GraphDragHandle* handle, const juce::MouseEvent& e)
{
    // A release counts as a click only inside the handle's bounds; releasing outside does nothing.
    const bool stillOver = handle->getLocalBounds().contains (e.getEventRelativeTo (handle).getPosition());
    if (handle == removeHandle.get())
    {
        // Removal switches the band off, only while another band is active and this one is bound.
        if (activeBandCount > 1 && stillOver && bandTree.tree.isValid())
            write (modeId, bandOff);
    }
    else if (handle == trackPitchHandle.get() && stillOver)
    {
        // Toggles between tracking and on, and either way resets the band to the fixed 15..50 Hz
        // band, as three separate writes.
        write (modeId, (int) bandTree.tree.getProperty (modeId) == bandTrack ? bandOn : bandTrack);
        write (freqId, (double) trackFreq);
        write (bwId, (double) trackBw);
    }
}

void BandViewer::handleDoubleClick (GraphDragHandle* handle, const juce::MouseEvent&)
{
    // A double-click on the gain bar or the dot resets the gain to 0.
    if (handle == gainHandle.get() || handle == gainCentreHandle.get())
    {
        write (gainId, 0.0);
        updateLayout();
    }
}

void BandViewer::handleMouseDown (GraphDragHandle*, int, int)
{
    // Selection is exclusive: every other viewer is deselected before this one is selected.
    if (display != nullptr)
        for (auto* other : display->bandViewers)
            if (other != this)
                other->setSelected (false);
    setSelected (true);
}

void BandViewer::handleMouseMove (GraphDragHandle*, const juce::MouseEvent&)
{
    // Hovering a handle selects the band.
    setSelected (true);
}

void BandViewer::handleMouseExit (GraphDragHandle*, const juce::MouseEvent& e)
{
    if (lowEdgeHandle == nullptr)
        return;
    // In this viewer's coordinates: leaving a handle towards the band's
    // inside keeps the band selected, leaving beyond an edge does not.
    const int x = e.getEventRelativeTo (this).getPosition().x;
    // Example: with the low edge handle at x 100 and the high one ending at 180, leaving at x 90
    // deselects, leaving at x 140 does not.
    if (x < lowEdgeHandle->getX() || x > highEdgeHandle->getRight())
        setSelected (false);
}

void BandViewer::handleMouseWheel (GraphDragHandle*, const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    wheelBandwidth (wheel);
}

bool BandViewer::keyPressed (const juce::KeyPress& key)
{
    const bool removeKey = key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey;
    const auto mods = key.getModifiers();
    // Delete or Backspace with no Shift, Ctrl or Alt turns the band off while at least two bands
    // are active, and the key is consumed even if the band is unbound.
    if (removeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && activeBandCount >= 2)
    {
        write (modeId, bandOff);
        return true;
    }
    return false;
}
} // namespace qrel
