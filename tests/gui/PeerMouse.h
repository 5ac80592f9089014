#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Both sets of keys and buttons held together.
inline juce::ModifierKeys with (juce::ModifierKeys a, juce::ModifierKeys b)
{
    return a.withFlags (b.getRawFlags());
}

// Real input for a window on the desktop, injected through its peer as the
// windowing system would deliver it. Points are given in a target
// component's own coordinates; JUCE's current modifier keys are set to match
// each event, since editor code reads them. Events are spaced 20 ms apart on
// a clock of their own, so double clicks happen only where asked for.
struct PeerMouse
{
    explicit PeerMouse (juce::Component& w) : window (w) {}
    ~PeerMouse() { juce::ModifierKeys::currentModifiers = {}; }

    juce::ComponentPeer& peer() const { return *window.getPeer(); }

    void send (juce::Component& target, juce::Point<float> p, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        last = window.getLocalPoint (&target, p);
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, last, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 clock += 20);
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

    // Press at from, move to to in steps of at most 3 pixels, release there.
    void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys keys = {})
    {
        press (target, from, keys);
        const int steps = std::max (1, juce::roundToInt (from.getDistanceFrom (to) / 3.0f));
        for (int i = 1; i <= steps; ++i)
            send (target, from + (to - from) * ((float) i / (float) steps), keys.withFlags (juce::ModifierKeys::leftButtonModifier));
        release (target, to, keys);
    }

    void click (juce::Component& target, juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        press (target, p, keys);
        release (target, p, keys);
    }

    void doubleClick (juce::Component& target, juce::Point<float> p)
    {
        click (target, p);
        click (target, p);
    }

    void wheel (juce::Component& target, juce::Point<float> p, float deltaY, juce::ModifierKeys keys = {})
    {
        juce::ModifierKeys::currentModifiers = keys;
        const juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (&target, p),
                                 clock += 20, details);
    }

    // Lets the double-click window pass between separate gestures.
    void pause() { clock += 1000; }

    juce::Component& window;
    juce::int64 clock = juce::Time::currentTimeMillis();
    juce::Point<float> last;
};
