#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

// Both sets of keys and buttons held together.
inline juce::ModifierKeys with (juce::ModifierKeys a, juce::ModifierKeys b)
{
    return a.withFlags (b.getRawFlags());
}

// Real input for a window on the desktop, injected through its peer as the
// windowing system would deliver it. Points are given in a target
// component's own coordinates; JUCE's current modifier keys are set to match
// each event, since editor code reads them. Events are 20 ms apart (never
// earlier than the real clock): two clicks on one spot make a double click,
// as a user's would, unless pause() lies between them.
struct PeerMouse
{
    explicit PeerMouse (juce::Component& w) : window (w) {}
    ~PeerMouse() { juce::ModifierKeys::currentModifiers = {}; }

    juce::ComponentPeer& peer() const { return *window.getPeer(); }

    juce::int64 nextTime() { return clock = std::max (clock + 20, juce::Time::currentTimeMillis()); }

    void send (juce::Component& target, juce::Point<float> p, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        last = window.getLocalPoint (&target, p);
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, last, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 nextTime());
    }

    void move (juce::Component& target, juce::Point<float> p, juce::ModifierKeys keys = {}) { send (target, p, keys); }

    void press (juce::Component& target, juce::Point<float> p, juce::ModifierKeys keys = {},
                int button = juce::ModifierKeys::leftButtonModifier)
    {
        send (target, p, keys);
        send (target, p, keys.withFlags (button));
    }

    void release (juce::Component& target, juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        send (target, p, keys.withoutMouseButtons());
    }

    void click (juce::Component& target, juce::Point<float> p, juce::ModifierKeys keys = {},
                int button = juce::ModifierKeys::leftButtonModifier)
    {
        press (target, p, keys, button);
        release (target, p, keys);
    }

    // At the centre of a component.
    void click (juce::Component& c, juce::ModifierKeys keys = {})
    {
        click (c, c.getLocalBounds().getCentre().toFloat(), keys);
    }

    void doubleClick (juce::Component& target, juce::Point<float> p)
    {
        click (target, p);
        click (target, p);
    }

    // Press at from, move to to in steps of about 3 pixels, release there.
    void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys keys = {})
    {
        press (target, from, keys);
        const int steps = std::max (1, juce::roundToInt (from.getDistanceFrom (to) / 3.0f));
        for (int i = 1; i <= steps; ++i)
            send (target, from + (to - from) * ((float) i / (float) steps), keys.withFlags (juce::ModifierKeys::leftButtonModifier));
        release (target, to, keys);
    }

    // A wheel turn where the pointer is; twice with one time stamp when asked
    // (as some systems repeat events).
    void wheel (juce::Component& target, juce::Point<float> p, float deltaY, juce::ModifierKeys keys = {},
                float deltaX = 0.0f, bool sameTimeTwice = false)
    {
        juce::ModifierKeys::currentModifiers = keys;
        const juce::MouseWheelDetails details { deltaX, deltaY, false, false, false };
        const auto at = window.getLocalPoint (&target, p);
        const auto time = nextTime();
        for (int i = 0; i < (sameTimeTwice ? 2 : 1); ++i)
            peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, time, details);
    }

    // Lets the double-click time pass between separate gestures.
    void pause() { clock += 1000; }

    juce::Component& window;
    juce::int64 clock = juce::Time::currentTimeMillis();
    juce::Point<float> last;
};
