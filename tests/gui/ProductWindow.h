#pragma once

#include "editor/ColourIds.h"
#include "engine/BrivaneParameters.h"
#include "gui/BrivaneGUI.h"
#include "gui/SpectrumDisplay.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerMouse.h"

#include <algorithm>
#include <array>
#include <vector>

namespace brivane::test
{
// A band as the state holds it: mode, centre, width in octaves, gain.
using Band = qrel::BandSettings;

// Writes band b (0..3) as a host or a preset would, without undo: frequency,
// width and gain first, the mode last, as the editor writes a new band.
inline void writeBand (juce::ValueTree params, int b, const Band& band)
{
    band.writeToTree (params, b, nullptr);
}

inline Band readBand (const juce::ValueTree& params, int b)
{
    return { (BandMode) (int) params.getProperty (brivane::id::bandmode[b]), (double) params.getProperty (brivane::id::bandfreq[b]),
             (double) params.getProperty (brivane::id::bandbw[b]), (double) params.getProperty (brivane::id::bandgain[b]) };
}
} // namespace brivane::test

// The editor a host gets with the product window inside it: the one way a
// test opens the window. showOnDesktop() gives it a peer, through which
// mouse input is injected.
struct WithProductWindow : WithProcessor
{
    std::unique_ptr<qrel::ScalablePluginEditor> editor;
    BrivaneGUI* gui = nullptr;
    qrel::SpectrumDisplay* display = nullptr;
    std::unique_ptr<PeerMouse> mouse;

    void SetUp() override
    {
        undo().clearUndoHistory();
        openWindow();
    }

    void TearDown() override { closeWindow(); }

    // A fresh window in place of the open one (for tests that open several
    // in turn).
    void openWindow()
    {
        closeWindow();
        editor = openEditor();
        ASSERT_NE (editor, nullptr);
        gui = dynamic_cast<BrivaneGUI*> (editor->getInnerEditor());
        ASSERT_NE (gui, nullptr);
        display = gui->spectrumDisplay.get();
        mouse = std::make_unique<PeerMouse> (*editor);
    }

    void closeWindow()
    {
        mouse.reset();
        juce::ModifierKeys::currentModifiers = {};
        editor.reset();
        gui = nullptr;
        display = nullptr;
    }

    // The editor in a window of its own, away from the screen's edges.
    juce::ComponentPeer& showOnDesktop()
    {
        editor->setTopLeftPosition (100, 100);
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (brivane::test::pumpUntil ([this] { return editor->isShowing(); }));
        return *editor->getPeer();
    }

    void setBand (int b, const brivane::test::Band& band) { brivane::test::writeBand (params(), b, band); }
    brivane::test::Band band (int b) const { return brivane::test::readBand (params(), b); }

    void allBandsOff()
    {
        for (int b = 0; b < 4; ++b)
            params().setProperty (brivane::id::bandmode[b], bandOff, nullptr);
    }

    juce::ValueTree vdTree() const { return processor->pluginData.getChildWithName (qrel::id::vd); }

    // Curves as the processor's timer publishes them: each id with one level
    // at every point.
    void publish (const std::vector<std::pair<int, float>>& flatCurves)
    {
        AnalyserCurveBlock block;
        block.count = (int32_t) flatCurves.size();
        for (size_t i = 0; i < flatCurves.size(); ++i)
        {
            block.ids[i] = flatCurves[i].first;
            std::fill (block.curves[i], block.curves[i] + AnalyserCurveBlock::numPoints, flatCurves[i].second);
        }
        publishBytes (&block, AnalyserCurveBlock::bytesFor (block.count));
    }

    void publishBytes (const void* data, size_t size)
    {
        auto curves = vdTree().getChildWithName (brivane::id::acurvesetdata);
        curves.setProperty (qrel::id::vd, juce::var (juce::MemoryBlock (data, size)), nullptr);
    }

    static juce::Image snapshot (juce::Component& c, float scale = 1.0f)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }

    // Keys reach the window through a control that has the focus.
    void focusAControl()
    {
        gui->levelSliders[0]->grabKeyboardFocus();
        ASSERT_TRUE (gui->levelSliders[0]->hasKeyboardFocus (false));
    }

    // A key as the window system hands it to the focused component.
    bool key (int code, int modifiers)
    {
        const juce::KeyPress press (code, juce::ModifierKeys (modifiers), 0);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (modifiers);
        const bool used = editor->getPeer()->handleKeyPress (press);
        juce::ModifierKeys::currentModifiers = {};
        return used;
    }

    std::array<bool, 5> solos() const
    {
        std::array<bool, 5> s {};
        for (int i = 0; i < 5; ++i)
            s[(size_t) i] = (bool) params().getProperty (brivane::id::solo_h[i], false);
        return s;
    }

    void setSolos (std::array<bool, 5> s)
    {
        for (int i = 0; i < 5; ++i)
            params().setProperty (brivane::id::solo_h[i], s[(size_t) i], nullptr);
    }
};
