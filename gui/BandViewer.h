#pragma once

#include "engine/BrivaneTypes.h"
#include "framework/DataTree.h"
#include "gui/GraphDragHandle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qrel
{
class SpectrumDisplay;

// A track band spans the graph's low end up to at least 50 Hz, the lowest
// pitch the engine tracks; above that its drawn top follows the tracked pitch.
constexpr float trackBandTop = 50.0f;

// One frequency band on the spectrum display: follows its four properties of
// "params" and draws the band as a shaded column over the spectrum, strongest
// at its edges, with a soft strip under its gain level. The ghost band is never
// bound: it shows where a click would add a band and keeps its width itself.
class BandViewer : public juce::Component, public GraphHandleListener
{
public:
    BandViewer (SpectrumDisplay* display, int bandIndex, bool isGhost);
    ~BandViewer() override;

    // Binds the band to its properties of tree; replaces an earlier binding.
    void attachToVT (const juce::ValueTree& tree, juce::Identifier freq, juce::Identifier bw,
                     juce::Identifier gain, juce::Identifier mode);
    // Derives the look (track, low-pass, full range) and counts active bands.
    void updateLayout();
    void setSelected (bool shouldBeSelected);

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // The handles' gestures: drags move, widen and re-gain the band (each
    // step one undoable change that merges with the previous one of the same
    // drag), clicks remove it or toggle pitch tracking.
    void handleMouseDown (GraphDragHandle* handle, int x, int y) override;
    void handleMoved (GraphDragHandle* handle, double x, double y) override;
    void handleMouseUp (GraphDragHandle* handle, const juce::MouseEvent& e) override;
    void handleDoubleClick (GraphDragHandle* handle, const juce::MouseEvent& e) override;
    void handleMouseExit (GraphDragHandle* handle, const juce::MouseEvent& e) override;
    void handleMouseMove (GraphDragHandle* handle, const juce::MouseEvent& e) override;
    void handleMouseWheel (GraphDragHandle* handle, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // The wheel widens or narrows the band by 9.35 octaves per unit of wheel
    // travel, within the free room around it: the ghost keeps the width as its
    // preferred one, a bound band writes it.
    void wheelBandwidth (const juce::MouseWheelDetails& wheel);
    // The ghost's area with a plus cut out of it near the top.
    void paintGhostArea (juce::Graphics& g, juce::Rectangle<float> area, const juce::Path& plus);
    // One property change through the band tree's undo manager; nothing
    // while unbound.
    void write (const juce::Identifier& id, const juce::var& value);

    SpectrumDisplay* display;
    int bandIndex;
    bool isGhost;
    bool selected = false;
    bool lowPassLook = false;
    bool fullRange = false;
    bool isTrack = false;
    DataTree bandTree;
    juce::Identifier freqId, bwId, gainId, modeId;
    float freq = 200.0f;
    float trackUpperFreq = trackBandTop;
    float bw = 1.0f;
    float preferredBw = 1.0f;
    float gain = 0.0f;
    BandMode mode = bandOff;
    int activeBandCount = 0;

    std::unique_ptr<GraphDragHandle> gainCentreHandle;
    std::unique_ptr<GraphHandleBandWidthGain> lowEdgeHandle;
    std::unique_ptr<GraphHandleBandWidthGain> highEdgeHandle;
    std::unique_ptr<GraphHandleBandWidthGain> gainHandle;
    std::unique_ptr<GraphDragHandle> centreHandle;
    std::unique_ptr<GraphHandleRemoveBand> removeHandle;
    std::unique_ptr<GraphHandleTrackPitch> trackPitchHandle;

private:
    void createHandles();
    // Places, shows and colours the handles; lowest is the active band with
    // the smallest frequency (-1 when none).
    void layoutHandles (int lowest);
    void centreMoved (GraphDragHandle* handle, double x, double y);
    void edgeMoved (bool lowEdge, double x);
    // Performs one multi-property action through the display's undo manager.
    void writeTogether (std::initializer_list<std::pair<juce::Identifier, juce::var>> changes);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandViewer)
};
} // namespace qrel
