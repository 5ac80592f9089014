// The slider as a user drives it: input injected through the window's peer
// under Xvfb, values and undo steps read from the bound state.
#include "editor/BrivaneSlider.h"
#include "tests/editor/KitTestSupport.h"
#include "tests/host/TestHost.h"
#include "tests/support/PeerMouse.h"

#include <cmath>

namespace
{
using juce::ModifierKeys;

// The property that every slider in these tests binds to in its tree.
const juce::Identifier prop { "x" };

// A window holding one bound slider, with a linear 0..100 range (default 50,
// snap points 0, 25, 50, 100) so positions are easy to work out.
struct SliderWindow : WithLookNFeel
{
    qrel::ParameterRange range { { 0.0f, 100.0f }, "" };
    juce::ValueTree tree { "params" };
    juce::UndoManager undo;
    juce::Component window;
    qrel::BrivaneSlider slider { "s" };
    std::unique_ptr<PeerMouse> pointer;

    void SetUp() override
    {
        WithLookNFeel::SetUp();
        range.defaultValue = 50.0f;
        // Full snap points at 0, 50 and 100 and one more at 25; the Shift gestures below move to
        // these.
        range.setSnapPoints (false, { 0.0f, 50.0f, 100.0f }, { 25.0f }, {});
        // The start value is written without the undo manager, so no undo step exists before a
        // gesture.
        tree.setProperty (prop, 50.0, nullptr);

        window.setSize (300, 220);
        window.addAndMakeVisible (slider);
        window.setVisible (true);
        // Mouse and key input is delivered through the window's desktop peer, so the fixture stops
        // here when none exists.
        window.addToDesktop (0);
        ASSERT_NE (window.getPeer(), nullptr);
        pointer = std::make_unique<PeerMouse> (window);
    }

    void TearDown() override
    {
        // The pointer works through the window's peer, so it is released before the window leaves
        // the desktop.
        pointer.reset();
        window.removeFromDesktop();
        WithLookNFeel::TearDown();
    }

    void bind (bool vertical)
    {
        slider.isVertical = vertical;
        // Vertical sliders sit at the window's left edge and horizontal ones start at x 50; at()
        // relies on these bounds.
        slider.setBounds (vertical ? juce::Rectangle<int> (0, 0, 40, 200) : juce::Rectangle<int> (50, 0, 220, 40));
        slider.attachWithParamRange (tree, prop, &range, &undo);
    }

    // Pixel position on the slider of a value (0..100) along its track.
    juce::Point<float> at (float value, float offset = 0.0f) const
    {
        // The vertical track runs 176 px, from y 186 for value 0 up to y 10 for value 100. The
        // horizontal track runs 200 px, from window x 60 to 260. For example, at (75) on a
        // vertical slider is y 10 + 176 * 0.25 = 54, and offset moves the point along the track.
        const float p = value / 100.0f;
        if (slider.isVertical)
            return { 20.0f, 10.0f + 176.0f * (1.0f - p) + offset };
        return { 50.0f + 10.0f + 200.0f * p + offset, 20.0f };
    }

    // Positions in the window's coordinates.
    void mouse (juce::Point<float> pos, ModifierKeys mods) { pointer->send (window, pos, mods); }

    void click (juce::Point<float> pos, ModifierKeys mods, int button = ModifierKeys::leftButtonModifier)
    {
        pointer->click (window, pos, mods, button);
    }

    // One jump from the press to the release point.
    void drag (juce::Point<float> from, juce::Point<float> by, ModifierKeys mods)
    {
        pointer->press (window, from, mods);
        // The move carries the left-button flag, so it arrives as a drag rather than a hover.
        pointer->send (window, from + by, mods.withFlags (ModifierKeys::leftButtonModifier));
        pointer->release (window, from + by, mods);
    }

    void wheel (juce::Point<float> pos, float dx, float dy, ModifierKeys mods, bool sameTimeTwice = false)
    {
        // The pointer is first moved over the slider so the wheel event lands on it.
        pointer->move (window, pos, mods);
        pointer->wheel (window, pos, dy, mods, dx, sameTimeTwice);
    }

    void key (int code, ModifierKeys mods)
    {
        slider.grabKeyboardFocus();
        // The global modifiers are set as well, so code that reads currentModifiers sees the same
        // keys as the KeyPress.
        ModifierKeys::currentModifiers = mods;
        if (! pointer->peer().handleKeyPress (juce::KeyPress (code, mods, 0)))
            slider.keyPressed (juce::KeyPress (code, mods, 0)); // no focus without a window manager
    }

    double value() const { return (double) tree[prop]; }

    // The slider and the state agree: the slider's asynchronous write, or the
    // state's change reaching the slider, has happened.
    bool inStep() const { return std::abs (value() - 100.0 * slider.getValue()) < 1e-3; }
};

TEST_F (SliderWindow, GesturesSetTheValueAndLeaveOneUndoStepAtMost)
{
    const ModifierKeys none, shift (ModifierKeys::shiftModifier), ctrl (ModifierKeys::ctrlModifier),
        alt (ModifierKeys::altModifier);

    // Drags are in pixels along at()'s track. A -44 px vertical drag is a quarter of 176 px,
    // giving +25, and a +50 px horizontal drag is a quarter of 200 px, giving the same.
    const struct
    {
        const char* name;
        bool vertical;
        double start;
        std::function<void (SliderWindow&)> gesture;
        // A Ctrl drag moves a twentieth as far: -176 px gives +5. A wheel step of 0.1 moves 1.5,
        // and a Ctrl wheel of 0.2 moves 0.15. Keys step by 1, or by 0.1 with Ctrl. Shift moves to
        // the next snap point, so the wheel from 40 goes to 50.
        double expected;
        // Zero where the gesture leaves the value unchanged, as with a press on the thumb or Left
        // on a vertical slider.
        int undoSteps;
    } cases[] = {
        { "press on the thumb", true, 50, [&] (SliderWindow& w) { w.click (w.at (50, 3), none); }, 50, 0 },
        { "press beside the thumb jumps", true, 50, [&] (SliderWindow& w) { w.click (w.at (75), none); }, 75, 1 },
        { "drag from off-centre on the thumb", true, 50, [&] (SliderWindow& w) { w.drag (w.at (50, 3), { 0, -44 }, none); }, 75, 1 },
        { "horizontal drag", false, 50, [&] (SliderWindow& w) { w.drag (w.at (50, -2), { 50, 0 }, none); }, 75, 1 },
        { "fine drag with Ctrl", true, 50, [&] (SliderWindow& w) { w.drag (w.at (50), { 0, -176 }, ctrl); }, 55, 1 },
        { "Shift drag snaps however far", true, 50, [&] (SliderWindow& w) { w.drag (w.at (50), { 0, -60 }, shift); }, 100, 1 },
        { "Shift jump snaps", true, 50, [&] (SliderWindow& w) { w.click (w.at (20), shift); }, 25, 1 },
        { "double-click resets", true, 80, [&] (SliderWindow& w) { w.click (w.at (10), none); w.click (w.at (10), none); }, 50, 1 },
        { "Alt-click resets", true, 80, [&] (SliderWindow& w) { w.click (w.at (10), alt); }, 50, 1 },
        { "Ctrl+right-click resets", true, 80, [&] (SliderWindow& w) { w.click (w.at (10), ctrl, ModifierKeys::rightButtonModifier); }, 50, 1 },
        { "wheel step", true, 50, [&] (SliderWindow& w) { w.wheel (w.at (50), 0, 0.1f, none); }, 51.5, 1 },
        { "wheel event repeated with the same time", true, 50, [&] (SliderWindow& w) { w.wheel (w.at (50), 0, 0.1f, none, true); }, 51.5, 1 },
        { "fine wheel with Ctrl", true, 50, [&] (SliderWindow& w) { w.wheel (w.at (50), 0, 0.2f, ctrl); }, 50.15, 1 },
        { "sideways wheel on a horizontal slider", false, 50, [&] (SliderWindow& w) { w.wheel (w.at (50), -0.2f, 0.1f, none); }, 53, 1 },
        { "Shift wheel snaps", true, 40, [&] (SliderWindow& w) { w.wheel (w.at (40), 0, 0.1f, shift); }, 50, 1 },
        { "Up key", true, 50, [&] (SliderWindow& w) { w.key (juce::KeyPress::upKey, none); }, 51, 1 },
        { "Ctrl+Down key", true, 50, [&] (SliderWindow& w) { w.key (juce::KeyPress::downKey, ctrl); }, 49.9, 1 },
        { "Shift+Up key does not snap", true, 50, [&] (SliderWindow& w) { w.key (juce::KeyPress::upKey, shift); }, 51, 1 },
        { "Left key on a vertical slider", true, 50, [&] (SliderWindow& w) { w.key (juce::KeyPress::leftKey, none); }, 50, 0 },
        { "Right key on a horizontal slider", false, 50, [&] (SliderWindow& w) { w.key (juce::KeyPress::rightKey, none); }, 51, 1 },
    };

    for (const auto& c : cases)
    {
        // Set without undo and then bound again, so each case starts from its own value.
        tree.setProperty (prop, c.start, nullptr);
        bind (c.vertical);
        ASSERT_TRUE (brivane::test::pumpUntil ([this] { return inStep(); })) << c.name;
        // History is cleared only once the slider shows the start value, so every counted step
        // comes from the gesture.
        undo.clearUndoHistory();
        undo.beginNewTransaction();
        pointer->pause(); // no double-click with the previous case's last press

        c.gesture (*this);
        EXPECT_TRUE (brivane::test::pumpUntil ([this] { return inStep(); })) << c.name; // edits are written asynchronously
        EXPECT_NEAR (value(), c.expected, 1e-3) << c.name;

        int steps = 0;
        // Undo runs until nothing is left, counting steps; one gesture must make at most one
        // transaction.
        while (undo.undo())
            ++steps;
        EXPECT_EQ (steps, c.undoSteps) << c.name;
        // Undo restores the tree at once, while the slider only follows after pumping.
        EXPECT_NEAR (value(), c.start, 1e-3) << c.name << ": undone";
        EXPECT_TRUE (brivane::test::pumpUntil ([this] { return inStep(); })) << c.name << ": the slider follows the undo";
        EXPECT_NEAR (slider.getValue(), c.start / 100.0, 1e-4) << c.name;
    }
}

TEST_F (SliderWindow, HeldButtonBlocksTheWheelAndCtrlReleaseContinuesTheDrag)
{
    bind (true);
    // Wheel while a button is held: ignored.
    const ModifierKeys held (ModifierKeys::leftButtonModifier);
    mouse (at (50), held);
    // The wheel arrives with the left button flag set, so the value must stay at 50.
    pointer->wheel (window, at (50), 0.1f, held);
    brivane::test::pumpMessages (10);
    EXPECT_EQ (value(), 50.0);

    // Ctrl for the first 176 px (8.8 px of travel), then 8.8 px without it.
    mouse (at (50) + juce::Point<float> (0, -176), held.withFlags (ModifierKeys::ctrlModifier));
    // The drag goes on from the reached value after Ctrl is released. The first 176 px give 5 and
    // the next 8.8 px give 5 more, for 60.
    mouse (at (50) + juce::Point<float> (0, -176 - 8.8f), held);
    // A move with no buttons ends the drag.
    mouse (at (50) + juce::Point<float> (0, -176 - 8.8f), {});
    EXPECT_TRUE (brivane::test::pumpUntil ([this] { return inStep(); }));
    EXPECT_NEAR (value(), 60.0, 1e-3);
}

TEST_F (SliderWindow, OutsideChangesMoveTheSliderWithoutWriting)
{
    bind (true);
    undo.clearUndoHistory();
    // Written without the undo manager, as an outside writer would.
    tree.setProperty (prop, 20.0, nullptr); // automation or a preset
    EXPECT_TRUE (brivane::test::pumpUntil ([this] { return inStep(); }));
    EXPECT_NEAR (slider.getValue(), 0.2, 1e-6);
    EXPECT_FALSE (undo.canUndo());

    tree.setProperty (prop, 250.0, nullptr); // out of range: shown at the end, kept in the state
    // The slider shows 250 at its end, 1.0, but writes nothing back. The tree keeps 250 and no
    // undo step appears.
    EXPECT_TRUE (brivane::test::pumpUntil ([this] { return slider.getValue() == 1.0; }));
    EXPECT_EQ (value(), 250.0);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (SliderWindow, UnboundOrDisabledSlidersIgnoreInput)
{
    slider.setBounds (0, 0, 40, 200);
    // Nothing is bound yet, so this reset and the double click below must do nothing and not fail.
    click (at (10), ModifierKeys (ModifierKeys::altModifier)); // reset with nothing bound
    click (at (10), {});
    click (at (10), {});

    bind (true);
    slider.setEnabled (false);
    click (at (90), {});
    wheel (at (50), 0, 0.3f, {});
    brivane::test::pumpMessages (10);
    // Neither the jump towards 90 nor the wheel reaches the tree.
    EXPECT_EQ (value(), 50.0);
}

TEST_F (SliderWindow, DefaultAndBarOriginStayInsideTheRange)
{
    // A range drawn top-down (value 1 at the bottom), with a default outside it.
    struct TopDown : qrel::ParameterRange
    {
        TopDown() : qrel::ParameterRange ({ -10.0f, 10.0f }, "") { defaultValue = 30.0f; }
        // The mapping is inverted: -10 maps to 1 and 10 maps to 0, so 0 sits at 0.5.
        float convertTo0to1 (float v) const noexcept override { return (10.0f - v) / 20.0f; }
        float convertFrom0to1 (float n) const noexcept override { return 10.0f - 20.0f * n; }
    } topDown;
    slider.attachWithParamRange (tree, prop, &topDown, &undo);
    // 30 lies outside -10..10 and is clamped to the nearer end, 10.
    EXPECT_EQ (slider.defaultValue, 10.0) << "clamped into the range";
    EXPECT_FLOAT_EQ (slider.barOrigin, 0.5f) << "0 lies inside: the bar starts there";
    slider.setBarOriginValue (20.0f);
    EXPECT_FLOAT_EQ (slider.barOrigin, 0.5f) << "outside: unchanged";
    slider.setBarOriginValue (10.0f);
    // convertTo0to1 (10) is 0, so the bar now starts at the top end of the track.
    EXPECT_FLOAT_EQ (slider.barOrigin, 0.0f) << "an end counts as inside";
}
} // namespace

namespace
{
using SliderPaint = WithLookNFeel;

TEST_F (SliderPaint, BarFromOriginToValueAndThumbOnlyWhenEnabled)
{
    qrel::ParameterRange range { { 0.0f, 100.0f }, "" };
    juce::ValueTree tree ("params");
    qrel::BrivaneSlider slider ("s");
    slider.isVertical = false;
    slider.setBounds (0, 0, 220, 40); // track from x 10 to 210, centre line y 20
    slider.backgroundColour = juce::Colours::blue;
    slider.barColour = juce::Colours::red;
    // No undo manager is given, because the property is only read here.
    slider.attachWithParamRange (tree, prop, &range, nullptr);

    auto render = [&]
    {
        juce::Image image (juce::Image::ARGB, 220, 40, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        slider.paintEntireComponent (g, false);
        return image;
    };
    // Accepts the bar colour but rejects blue and blends of red and blue.
    auto isRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getBlue() < 60; };

    tree.setProperty (prop, 0.0, nullptr); // at the bar origin
    auto atOrigin = render();
    // Value 0 is the bar origin, so x 60 shows no bar.
    EXPECT_FALSE (isRed (atOrigin.getPixelAt (60, 20))) << "no bar";

    tree.setProperty (prop, 50.0, nullptr);
    auto enabled = render();
    EXPECT_TRUE (isRed (enabled.getPixelAt (60, 20))) << "bar";
    // Value 50 puts the thumb at x 10 + 100 = 110. At y 15, above the bar, only the thumb is red.
    EXPECT_TRUE (isRed (enabled.getPixelAt (110, 15))) << "thumb above the bar's edge";
    EXPECT_FALSE (isRed (enabled.getPixelAt (160, 20))) << "beyond the value";

    slider.setEnabled (false);
    auto disabled = render();
    const auto pale = disabled.getPixelAt (60, 20);
    // A disabled bar is drawn halfway between red and blue, so both channels come near 128.
    EXPECT_NEAR (pale.getRed(), 128, 12) << "halfway to the background";
    EXPECT_NEAR (pale.getBlue(), 128, 12);
    EXPECT_FALSE (isRed (disabled.getPixelAt (110, 15))) << "no thumb";
}
} // namespace
