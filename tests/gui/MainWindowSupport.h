#pragma once

#include "engine/BrivaneParameters.h"
#include "gui/BrivaneGUI.h"
#include "tests/editor/EditorTestSupport.h"

// The editor a host gets, with the product window inside it, and input
// injected through the window system's peer.
struct WithMainWindow : WithProcessor
{
    std::unique_ptr<qrel::ScalablePluginEditor> editor;
    BrivaneGUI* gui = nullptr;

    void SetUp() override
    {
        undo().clearUndoHistory();
        editor = openEditor();
        gui = dynamic_cast<BrivaneGUI*> (editor->getInnerEditor());
        ASSERT_NE (gui, nullptr);
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        editor.reset();
    }

    // The editor in a window of its own, away from the screen's edges.
    juce::ComponentPeer& showOnDesktop()
    {
        editor->setTopLeftPosition (100, 100);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (20);
        return *editor->getPeer();
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Runs the message loop until the condition holds, for at most two seconds.
    template <typename Condition>
    static bool pumpUntil (Condition&& condition)
    {
        for (int i = 0; i < 200 && ! condition(); ++i)
            pump (10);
        return condition();
    }

    void mouse (juce::Point<float> inEditor, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inEditor, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Press and release at the centre of a component of the window.
    void click (juce::Component& c, juce::ModifierKeys keys = {})
    {
        const auto at = editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        mouse (at, keys);
        mouse (at, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
        mouse (at, keys);
        juce::ModifierKeys::currentModifiers = {};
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
