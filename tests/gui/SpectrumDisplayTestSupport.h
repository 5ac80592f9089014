/*
 * Provides a fixture that opens the product editor over the test processor and exposes its
 * spectrum display. Band settings are written straight into the parameter tree without undo.
 * Analyser curves travel the processor's route: publish packs an AnalyserCurveBlock, and
 * publishBytes stores its bytes as a binary property on the acurvesetdata child of the vd tree.
 * Mouse helpers need showOnDesktop to have run first, since events enter through the editor's
 * peer, and mouseAt asserts that a peer exists.
 */
#pragma once

#include "editor/ColourIds.h"
#include "engine/BrivaneParameters.h"
#include "gui/BrivaneGUI.h"
#include "gui/SpectrumDisplay.h"
#include "tests/editor/EditorTestSupport.h"

#include <cstring>
#include <vector>

// An open product editor and its spectrum display.
struct WithDisplay : WithProcessor
{
    // Owns the editor; gui and display point into it and are only valid until TearDown resets it.
    std::unique_ptr<qrel::ScalablePluginEditor> editor;
    BrivaneGUI* gui = nullptr;
    qrel::SpectrumDisplay* display = nullptr;

    void SetUp() override
    {
        editor = openEditor();
        // The cast gives null when the inner editor is not a BrivaneGUI, and the ASSERT then stops
        // the test.
        gui = dynamic_cast<BrivaneGUI*> (editor->getInnerEditor());
        ASSERT_NE (gui, nullptr);
        display = gui->spectrumDisplay.get();
        ASSERT_NE (display, nullptr);
    }

    void TearDown() override { editor.reset(); }

    void setBand (int band, int mode, double freq, double bw, double gain = 0.0)
    {
        // Writes mode, centre, width and gain in one call, with no undo manager.
        qrel::BandSettings { mode, freq, bw, gain }.writeToTree (params(), band, nullptr);
    }

    void allBandsOff()
    {
        // Mode 0 turns each of the four bands off and leaves their other settings as they are.
        for (int b = 0; b < 4; ++b)
            params().setProperty (brivane::id::bandmode[b], 0, nullptr);
    }

    // Publishes curves as the processor's timer does.
    void publish (const std::vector<std::pair<int, float>>& flatCurves)
    {
        AnalyserCurveBlock block;
        // Only the first count ids and curves are filled; the rest of the block is left unset.
        block.count = (int32_t) flatCurves.size();
        for (size_t i = 0; i < flatCurves.size(); ++i)
        {
            block.ids[i] = flatCurves[i].first;
            // Each listed curve gets the same level at all 640 points.
            std::fill (block.curves[i], block.curves[i] + 640, flatCurves[i].second);
        }
        // bytesFor sizes the payload to the curves in use, so a two-curve block is sent shorter
        // than the whole struct.
        publishBytes (&block, AnalyserCurveBlock::bytesFor (block.count));
    }

    juce::ValueTree vdTree() const { return processor->pluginData.getChildWithName (qrel::id::vd); }

    void publishBytes (const void* data, size_t size)
    {
        auto curves = vdTree().getChildWithName (brivane::id::acurvesetdata);
        curves.setProperty (qrel::id::vd, juce::var (juce::MemoryBlock (data, size)), nullptr);
    }

    // Shows the editor in a window of its own, so input can be injected
    // through its peer.
    juce::ComponentPeer* showOnDesktop()
    {
        // Putting the editor on the desktop gives it the peer that mouseAt injects through.
        editor->addToDesktop (0);
        editor->setVisible (true);
        return editor->getPeer();
    }

    // A mouse event at a point of the display, as the window system sends it.
    void mouseAt (juce::Point<float> onDisplay, juce::ModifierKeys mods = {})
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        // Set before the event so that code reading the current modifiers while handling it sees
        // the same buttons.
        juce::ModifierKeys::currentModifiers = mods;
        // The point is converted from display coordinates to the editor's, which are the peer's
        // coordinates.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, editor->getLocalPoint (display, onDisplay),
                                mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void clickAt (juce::Point<float> onDisplay)
    {
        // A move, a press with the left button, then an event with no buttons, which the peer
        // takes as the release.
        mouseAt (onDisplay);
        mouseAt (onDisplay, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        mouseAt (onDisplay);
    }

    // The x position comes from the frequency axis; y defaults to row 80 of the display.
    juce::Point<float> at (double hz, float y = 80.0f) const { return { display->frequencyAxis.toPixel (hz), y }; }

    juce::Image snapshot (juce::Component& c, float scale = 1.0f)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }
};
