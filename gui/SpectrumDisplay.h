#pragma once

#include "dsp/AlignedBuffer.h"
#include "editor/PluginEditor.h"
#include "engine/BrivaneTypes.h"
#include "framework/DataTree.h"
#include "gui/BandViewer.h"
#include "gui/GraphDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace qrel
{
// The free frequency range around a point between the other active bands.
struct FreeBandRange
{
    float low = spectrumAxis::lowestFrequency;
    float high = spectrumAxis::highestFrequency;
    float maxBandwidth = 0.0f; // octaves of the widest band centred on the point that fits
    int32_t activeBands = 0;
};

// A band written in one go.
struct BandSettings
{
    BandMode mode = bandOff;
    double freq = 0.0;
    double bw = 0.0;
    double gain = 0.0;

    // Writes frequency, bandwidth, gain and then mode of band 0..3 through
    // the undo manager; nothing when the tree is invalid.
    void writeToTree (juce::ValueTree params, int bandIndex, juce::UndoManager* undoManager) const;
};

// The frequency graph: the live spectrum of the dry signal with the layers the
// four harmonics add on top of it, each in its harmonic's colour, the band
// editors over it and the ghost band that adds a band where the mouse points.
// The curves arrive through the state tree from the processor's timer.
//
// Drawing: paint draws the whole display (curves, then frequency labels),
// paintOverChildren the shadows; the bands draw themselves on top
// (BandViewer::paint, the handles in GraphDragHandlePaint.cpp). The graph
// base's cached grid is not used.
class SpectrumDisplay : public FreqDisplay, public PluginComponent
{
public:
    explicit SpectrumDisplay (PluginEditor* editor);
    ~SpectrumDisplay() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    // The graph base's grid hook (the frequency grid only); not reached,
    // since paint draws the display without the base's grid.
    void paintGrid (juce::Graphics& g) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // The free range around freq among the active bands other than exclude;
    // all zero when freq lies on or inside one of them.
    FreeBandRange findFreeRange (float freq, const BandViewer* exclude) const;
    // Turns the ghost into the first band that is off.
    void addBand();
    void attachBandViewers();
    void paintCurve (juce::Graphics& g, const AlignedBuffer<float>& pixels, juce::Colour colour, bool outlineOnly);
    // Fills where the upper curve lies more than a quarter pixel above the
    // lower one, reaching 2 pixels under the lower curve so layers meet.
    void paintCurveBand (juce::Graphics& g, const AlignedBuffer<float>& lower, const AlignedBuffer<float>& upper,
                         juce::Colour colour);
    // Adds (i * slope + offset) * scale to value i.
    static void addLinearRamp (AlignedBuffer<float>& pixels, float slope, float offset, float scale);
    static juce::ValueTree getGrandchildTree (const juce::ValueTree& tree, const juce::Identifier& child,
                                              const juce::Identifier& grandchild);

    juce::OwnedArray<BandViewer> bandViewers;
    std::unique_ptr<BandViewer> ghostBand;
    DataTree paramsData;
    DataTree displayData;
    juce::ValueTree curveTree;
    juce::SpinLock curveLock;
    AnalyserCurveBlock incomingCurves;
    AnalyserCurveBlock displayCurves;
    bool screenshotMode = false;
    AlignedBuffer<float> curvePixels[AnalyserCurveBlock::maxCurves];
    juce::Path scratchPath;
    std::vector<juce::Point<float>> lowerEdgePoints;

private:
    void clearCurves();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumDisplay)
};
} // namespace qrel
