/*
 * Checks GraphDragHandle, a component that two axes place from its x and y values and that reports
 * drags to a listener in axis units. HandleWindow puts one handle at the centre of a 200 × 200
 * window on the desktop and drives it with mouse events through PeerMouse. Recorder logs each move
 * and the order of mouse-up and right-click reports. The tests cover how pixel travel maps to
 * values, fine drags with Ctrl, disabled axes, the Shift lock, right-click reporting, bounds by
 * handle type, extreme values, drawing of types 0 to 22 and the readout text.
 */
#include "framework/ParameterRangeKinds.h"
#include "gui/GraphDragHandle.h"
#include "tests/editor/KitTestSupport.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/SnapshotPng.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

namespace
{
using qrel::GraphDragHandle;

// Records what a handle reports.
struct Recorder : qrel::GraphHandleListener
{
    // Moves are kept in order. Mouse-up and right click each append a word, so the string shows
    // their order.
    void handleMoved (GraphDragHandle*, double x, double y) override { moves.push_back ({ x, y }); }
    void handleMouseUp (GraphDragHandle*, const juce::MouseEvent&) override { calls += "up "; }
    void handleRightClick (GraphDragHandle*, const juce::MouseEvent&) override { calls += "right "; }

    std::vector<juce::Point<double>> moves;
    juce::String calls;
};

// A 200 x 200 window whose axes map 0..100 to 0..200 px, y upwards, with one
// handle of the given type at (50, 50), the window's centre.
struct HandleWindow : ::testing::Test
{
    HandleWindow()
    {
        // Both axes give 2 px per unit. y runs from 200 px at the bottom to 0 at the top, so
        // dragging up raises y.
        x.min = 0.0, x.max = 100.0, x.pixelStart = 0.0f, x.pixelEnd = 200.0f;
        y.min = 0.0, y.max = 100.0, y.pixelStart = 200.0f, y.pixelEnd = 0.0f;
        x.update();
        y.update();
        window.setSize (200, 200);
    }

    GraphDragHandle& make (int type)
    {
        // Any earlier handle is destroyed when this one replaces it. Values 50, 50 put the
        // handle's centre at pixel (100, 100), and adding the window to the desktop gives it a
        // peer for the mouse events.
        handle = std::make_unique<GraphDragHandle> (&x, &y, type);
        handle->setSize (20, 20);
        window.addAndMakeVisible (*handle);
        handle->setListener (&recorder);
        handle->setValues (50.0, 50.0);
        window.setVisible (true);
        window.addToDesktop (0);
        return *handle;
    }

    ~HandleWindow() override { window.removeFromDesktop(); }

    juce::Point<float> centre() const { return { 100.0f, 100.0f }; }

    qrel::DisplayAxisLinear x, y;
    juce::Component window;
    std::unique_ptr<GraphDragHandle> handle;
    Recorder recorder;
    // Declared after window, and members initialise in declaration order, so window already exists
    // when this is built.
    PeerMouse mouse { window };
};

const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

TEST_F (HandleWindow, DragsMapAccumulatedPixelsThroughTheAxes)
{
    auto& h = make (1);
    mouse.move (window, centre());
    mouse.press (window, centre());
    mouse.send (window, centre() + juce::Point<float> (10.0f, -20.0f), left);
    ASSERT_EQ (recorder.moves.size(), 1u);
    // The drag goes 10 px right and 20 px up from the press. At 2 px per unit that gives x = 50 +
    // 5 and y = 50 + 10.
    EXPECT_DOUBLE_EQ (recorder.moves.back().x, 55.0);
    EXPECT_DOUBLE_EQ (recorder.moves.back().y, 60.0) << "up is more on the y axis";
    EXPECT_EQ (h.lastDelta, juce::Point<float> (10.0f, -20.0f));

    // With a listener the handle does not move itself.
    EXPECT_DOUBLE_EQ (h.valueX, 50.0);

    // Ctrl: 20 pixels travel as far as one; letting go of Ctrl continues
    // from where the fine steps got to, without a jump.
    mouse.send (window, centre() + juce::Point<float> (30.0f, -20.0f), with (left, ctrl));
    // A further 20 px with Ctrl count as 1 px, or 0.5 units, giving 55.5. Then 2 px without Ctrl
    // add a full unit, giving 56.5.
    EXPECT_NEAR (recorder.moves.back().x, 55.5, 1e-9);
    mouse.send (window, centre() + juce::Point<float> (32.0f, -20.0f), left);
    EXPECT_NEAR (recorder.moves.back().x, 56.5, 1e-9);
    mouse.release (window, centre() + juce::Point<float> (32.0f, -20.0f));
    EXPECT_EQ (recorder.calls, "up ");
    EXPECT_FALSE (h.dragging);
}

TEST_F (HandleWindow, DisabledAxesIgnoreTheirMovement)
{
    auto& h = make (1);
    h.setAxesEnabled (false, false);
    mouse.move (window, centre());
    mouse.press (window, centre());
    // Kept to show that travel on disabled axes does not advance the last mouse position either.
    const auto down = h.lastMousePosition;
    mouse.send (window, centre() + juce::Point<float> (15.0f, 9.0f), left);
    EXPECT_TRUE (recorder.moves.empty());
    EXPECT_EQ (h.lastMousePosition, down);

    h.setAxesEnabled (true, false);
    // The last position stayed at the press, so all 20 px count once x is enabled: 50 + 10 = 60.
    mouse.send (window, centre() + juce::Point<float> (20.0f, 30.0f), left);
    ASSERT_EQ (recorder.moves.size(), 1u);
    EXPECT_DOUBLE_EQ (recorder.moves.back().x, 60.0);
    EXPECT_DOUBLE_EQ (recorder.moves.back().y, 50.0) << "a disabled axis keeps reporting its start value";
    mouse.release (window, mouse.last);
}

TEST_F (HandleWindow, ShiftLocksADragToItsDominantDirection)
{
    // As the checks below show, lock 1 holds y still and lock 2 holds x still.
    const struct { juce::Point<float> to; int lock; } cases[] = {
        { { 2.0f, 1.0f }, 0 },  // 2.24 px rounds to 2: not yet
        { { 3.0f, 1.0f }, 1 },  // horizontal
        { { 2.0f, 2.0f }, 0 },  // 2.83 rounds to 3, but equal components
        { { 1.0f, -4.0f }, 2 }, // vertical
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh handle, so no lock state carries over from the one before.
        auto& h = make (1);
        h.shiftAxisLock = true;
        mouse.pause();
        mouse.move (window, centre());
        mouse.press (window, centre(), shift);
        mouse.send (window, centre() + c.to, with (left, shift));
        EXPECT_EQ (h.axisLock, c.lock) << c.to.toString();
        if (c.lock == 1)
        {
            EXPECT_DOUBLE_EQ (recorder.moves.back().y, 50.0);
        }
        if (c.lock == 2)
        {
            EXPECT_DOUBLE_EQ (recorder.moves.back().x, 50.0);
        }
        mouse.send (window, centre() + c.to * 2.0f, left);
        EXPECT_EQ (h.axisLock, 0) << "released with Shift";
        mouse.release (window, mouse.last);
    }
}

TEST_F (HandleWindow, RightClickIsReportedAfterMouseUpOnlyWithoutCtrlAndMovement)
{
    make (1);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // Only a plain click, with no Ctrl and no travel, adds right after up. Ctrl or a 6 px drag
    // leaves only up.
    const struct { juce::ModifierKeys keys; juce::Point<float> moveBy; const char* calls; } cases[] = {
        { {}, {}, "up right " },
        { ctrl, {}, "up " },
        { {}, { 6.0f, 0.0f }, "up " },
    };
    for (const auto& c : cases)
    {
        recorder.calls.clear();
        mouse.pause();
        mouse.move (window, centre());
        mouse.press (window, centre(), c.keys, right);
        // The travel is sent with the right button held, so it counts as a drag.
        if (! c.moveBy.isOrigin())
            mouse.send (window, centre() + c.moveBy, c.keys.withFlags (right));
        // The same position sent without the button acts as the release.
        mouse.send (window, centre() + c.moveBy, c.keys);
        EXPECT_EQ (recorder.calls, c.calls);
    }
}

TEST_F (HandleWindow, BoundsFollowTheValuesByType)
{
    // A value off the axis: clamped to the edge and marked outside, or
    // placed off the display without clamping.
    auto& dot = make (1);
    // 150 is clamped to 100, which is pixel 200. The 15 px dot centres there, so X = 200 - 7 =
    // 193.
    dot.setValues (150.0, 50.0);
    EXPECT_FALSE (dot.insideRange);
    EXPECT_EQ (dot.getBounds(), juce::Rectangle<int> (193, 93, 15, 15));
    dot.setClampToRange (false);
    EXPECT_TRUE (dot.insideRange);
    // Without clamping, 150 maps to 300 px, and 300 - 7 = 293.
    EXPECT_EQ (dot.getX(), 293);

    // Negative pixels truncate toward zero: -0.7 px gives X = 0.
    dot.setValues (-0.35, 50.0);
    EXPECT_EQ (dot.getX(), -7);

    auto& bar = make (2);
    bar.setBounds (40, 0, 70, 5);
    // y = 25 is at 150 px, so the 12 px high bar sits at 144, while its x and width stay as set.
    bar.setValues (10.0, 25.0);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (40, 144, 70, 12)) << "a horizontal bar moves only vertically";

    auto& edge = make (3);
    edge.setBounds (0, 30, 5, 90);
    // x = 25 is at 50 px, so the 12 px wide bar sits at 44, while its y and height stay as set.
    edge.setValues (25.0, 90.0);
    EXPECT_EQ (edge.getBounds(), juce::Rectangle<int> (44, 30, 12, 90)) << "a vertical bar moves only horizontally";
}

// Values a broken state or a display without size can produce keep the
// handle on finite pixels (an undefined conversion wrapped it to INT_MIN).
TEST_F (HandleWindow, NonFiniteAndHugeValuesKeepTheHandleOnFinitePixels)
{
    auto& dot = make (1);
    dot.setClampToRange (false);
    // Each extreme goes to both axes, unclamped, and must leave the position within 2,000,000 px.
    for (const double v : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), -1.0e300, 1.0e300 })
    {
        dot.setValues (v, v);
        EXPECT_LE (std::abs (dot.getX()), 2000000) << v;
        EXPECT_LE (std::abs (dot.getY()), 2000000) << v;
    }
}

TEST_F (HandleWindow, OutOfRangeDotIsDrawnAsARing)
{
    auto& dot = make (1);
    dot.setColour (juce::Colours::red);
    const auto centrePixel = [&] {
        const auto image = dot.createComponentSnapshot (dot.getLocalBounds(), false);
        // (7, 7) is the middle of the 15 px dot.
        return image.getPixelAt (7, 7).getAlpha();
    };
    EXPECT_GT (centrePixel(), 200);
    // 120 lies past the 0..100 axis, so the dot falls outside its range.
    dot.setValues (120.0, 50.0);
    EXPECT_EQ (centrePixel(), 0) << "only the outline";
}

using HandleSheet = WithLookNFeel;

// Every handle type on one sheet, each in a cell of its own, drawn at scales
// 1 and 2 into the build tree; every type but the invisible ones draws.
TEST_F (HandleSheet, EveryTypeDrawsItsShape)
{
    // Types 0 to 22 fill four rows of six 80 × 50 cells.
    constexpr int cellW = 80, cellH = 50, columns = 6;
    SchemeOwnerComponent sheet;
    sheet.setSize (columns * cellW, 4 * cellH);
    // Handles keep pointers to their axes, so each axis lives in its own heap object whose address
    // stays fixed as the vector grows.
    std::vector<std::unique_ptr<qrel::DisplayAxisLinear>> axes;
    std::vector<std::unique_ptr<GraphDragHandle>> handles;

    for (int type = 0; type <= 22; ++type)
    {
        // For example, type 7 sits in column 1 and row 1, so its cell starts at (80, 50).
        const int cellLeft = (type % columns) * cellW, cellTop = (type / columns) * cellH;
        auto& ax = *axes.emplace_back (std::make_unique<qrel::DisplayAxisLinear>());
        auto& ay = *axes.emplace_back (std::make_unique<qrel::DisplayAxisLinear>());
        // Each cell gets axes that map 0..1 across it with y upward, so values of 0.5 put a handle
        // in the middle of its cell.
        ax.min = 0.0, ax.max = 1.0, ax.pixelStart = (float) cellLeft, ax.pixelEnd = (float) (cellLeft + cellW);
        ay.min = 0.0, ay.max = 1.0, ay.pixelStart = (float) (cellTop + cellH), ay.pixelEnd = (float) cellTop;
        ax.update();
        ay.update();

        auto& h = *handles.emplace_back (std::make_unique<GraphDragHandle> (&ax, &ay, type));
        const std::map<int, juce::Rectangle<int>> sizes = {
            { 0, { 16, 16 } }, { 20, { 16, 16 } }, { 21, { 16, 16 } },
            { 2, { cellLeft + 10, 0, 60, 0 } }, { 7, { cellLeft + 10, 0, 60, 0 } }, { 3, { 0, cellTop + 5, 0, 40 } },
            { 4, { 0, cellTop + 10, 0, 20 } }, { 19, { 0, cellTop + 10, 0, 20 } },
            { 5, { cellLeft, 0, cellW, 16 } }, { 6, { 0, cellTop, 60, 30 } }, { 8, { cellLeft + 10, 0, 60, 16 } }, { 9, { cellLeft + 10, 0, 60, 16 } },
        };
        if (const auto it = sizes.find (type); it != sizes.end())
            h.setBounds (it->second);
        h.colour = juce::Colours::orange;
        // Only type 22 gets a second colour. A default Colour is transparent.
        h.secondColour = type == 22 ? juce::Colours::white : juce::Colour();
        h.text = type == 4 ? "T" : (type == 19 ? "S" : "3");
        h.textColour = juce::Colours::darkblue;
        h.angle = 0.6f;
        h.outlineShape = 1.0f;
        h.selected = true;
        h.setValues (type == 6 ? 0.44 : 0.5, 0.5);
        sheet.addAndMakeVisible (h);

        // Only the handle's own area is captured, and any pixel with nonzero alpha counts as
        // drawn.
        const auto image = h.createComponentSnapshot (h.getLocalBounds(), false);
        int drawn = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                drawn += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        // Types 0 and 7 must leave every pixel transparent, while each other type needs more than
        // 4 drawn pixels.
        if (type == 0 || type == 7)
            EXPECT_EQ (drawn, 0) << "type " << type;
        else
            EXPECT_GT (drawn, 4) << "type " << type;
    }

    const juce::File out (BRIVANE_GALLERY_DIR);
    ASSERT_TRUE (out.createDirectory());
    // The whole sheet is saved as handle-types@1x and handle-types@2x.
    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, scale);
        brivane::test::writeSnapshotPng (image, out, "handle-types@" + juce::String ((int) scale) + "x");
    }
}

// 99.99 is below 100, so it keeps one decimal and only then rounds, giving 100.0. 1234.5 switches
// to k, giving 1.23k.
TEST (HandleReadout, TextPicksItsDecimalsBeforeRounding)
{
    const struct { float v; const char* text; } cases[] = {
        { 0.05f, "0.05" }, { 9.5f, "9.50" }, { 99.99f, "100.0" }, { 440.0f, "440" }, { 1234.5f, "1.23k" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qrel::readoutText (c.v), c.text);
}
} // namespace
