// Band editing on the spectrum as a user does it, and the ghost band that
// adds one: the host's editor on the virtual display, mouse and keys
// injected through its window.

#include "tests/gui/ProductWindow.h"
#include "tests/support/SnapshotPng.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
namespace bid = brivane::id;
using brivane::test::Band;
using qrel::BandViewer;

const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

struct BandEditing : WithProductWindow
{
    void SetUp() override
    {
        WithProductWindow::SetUp();
        showOnDesktop();
    }

    // Bands 1..4 as given (off for the rest), then a clean undo history.
    void setBands (std::initializer_list<Band> bands)
    {
        int b = 0;
        for (const auto& band : bands)
            setBand (b++, band);
        for (; b < 4; ++b)
            params().setProperty (bid::bandmode[b], bandOff, nullptr);
        for (auto* v : display->bandViewers)
            v->updateLayout();
        undo().clearUndoHistory();
    }

    // A point of the display at a frequency and, on the band gain axis, a level.
    juce::Point<float> at (double freq, double gainDb) const
    {
        return { display->frequencyAxis.toPixel (freq), display->primaryLevelAxis.toPixel (gainDb) };
    }
    juce::Point<float> atHeight (double freq, float fractionFromTop) const
    {
        return { display->frequencyAxis.toPixel (freq), (float) display->getHeight() * fractionFromTop };
    }
    juce::Point<float> centreOf (juce::Component& handle) const
    {
        return display->getLocalPoint (&handle, handle.getLocalBounds().getCentre().toFloat());
    }

    // The user stops: the editor's timer closes the undo step.
    void pauseLongerThanTheUndoCut()
    {
        juce::ModifierKeys::currentModifiers = {};
        mouse->pause();
        for (int t = 0; t < 40; ++t)
            gui->timerCallback();
    }

    // After a gesture and a pause: exactly one undo step takes the band back
    // to before, redo brings the gesture's result again.
    void expectOneUndoStep (int b, const Band& before, const Band& after, const char* what)
    {
        pauseLongerThanTheUndoCut();
        ASSERT_TRUE (undo().undo()) << what;
        expectBand (b, before, what);
        EXPECT_FALSE (undo().canUndo()) << what << ": one step only";
        ASSERT_TRUE (undo().redo()) << what;
        expectBand (b, after, what);
    }

    void expectBand (int b, const Band& expected, const char* what, double tolerance = 1e-4)
    {
        const auto actual = band (b);
        EXPECT_EQ (actual.mode, expected.mode) << what;
        EXPECT_NEAR (actual.freq, expected.freq, expected.freq * tolerance) << what;
        EXPECT_NEAR (actual.bw, expected.bw, tolerance * 10.0) << what;
        EXPECT_NEAR (actual.gain, expected.gain, tolerance * 10.0) << what;
    }

    BandViewer& viewer (int b) const { return *display->bandViewers[b]; }
};

TEST_F (BandEditing, HoverShowsTheGhostWhereThereIsRoomAndAClickAddsIt)
{
    setBands ({ { bandOn, 200.0, 2.0, 0.0 }, { bandOn, 2000.0, 2.0, 0.0 } }); // 100 .. 400 Hz and 1 .. 4 kHz
    auto& ghost = *display->ghostBand;

    mouse->move (*display, atHeight (200.0, 0.5f));
    EXPECT_FALSE (ghost.isVisible()) << "inside band 1";

    // 400 .. 1000 Hz is free: at 700 Hz the preferred octave fits.
    mouse->move (*display, atHeight (700.0, 0.5f));
    ASSERT_TRUE (ghost.isVisible());
    EXPECT_NEAR (ghost.freq, 700.0, 3.0);
    EXPECT_FLOAT_EQ (ghost.bw, 1.0f);
    EXPECT_EQ (ghost.gain, 0.0f);

    // Where less room is free the ghost narrows to it and keeps what it prefers.
    const struct { double hz; float preferred; } narrow[] = { { 460.0, 1.0f }, { 700.0, 3.0f } };
    for (const auto& n : narrow)
    {
        ghost.preferredBw = n.preferred;
        mouse->move (*display, atHeight (n.hz, 0.5f));
        ASSERT_TRUE (ghost.isVisible()) << n.hz;
        const double room = 2.0 * std::log2 (std::min (1000.0 / ghost.freq, ghost.freq / 400.0));
        EXPECT_NEAR (ghost.bw, room, 1e-4) << n.hz;
        EXPECT_FLOAT_EQ (ghost.preferredBw, n.preferred);
    }
    ghost.preferredBw = 1.0f;

    // A click adds the ghost as the first free band, selected, in one undo step.
    mouse->move (*display, atHeight (650.0, 0.5f));
    const Band before = band (2), added { bandOn, ghost.freq, 1.0, 0.0 };
    mouse->click (*display, atHeight (650.0, 0.5f));
    EXPECT_FALSE (ghost.isVisible());
    expectBand (2, added, "the first free band takes the ghost");
    EXPECT_EQ (band (3).mode, bandOff) << "and no other";
    EXPECT_TRUE (viewer (2).selected);
    expectOneUndoStep (2, before, added, "add");
}

// A tracking band holds 15 .. 50 Hz and shows no edge handles, so beside it
// nothing but the rule hides the ghost.
TEST_F (BandEditing, NoGhostWhereLessThanAFifthOfAnOctaveIsFree)
{
    setBands ({ { bandTrack, 27.386127, 1.7369655, 0.0 } });
    ASSERT_FALSE (viewer (0).highEdgeHandle->isVisible());
    auto& ghost = *display->ghostBand;

    const struct { double hz; bool shows; } spots[] = {
        { 51.0, false }, { 52.0, false }, { 53.3, false }, // 0.06, 0.11 and 0.18 octave free
        { 54.5, true },  { 60.0, true },  { 51.0, false }, // 0.25 and 0.53
    };
    for (const auto& spot : spots)
    {
        mouse->move (*display, atHeight (spot.hz, 0.3f));
        EXPECT_EQ (ghost.isVisible(), spot.shows) << spot.hz << " Hz";
        if (spot.shows)
        {
            EXPECT_NEAR (ghost.bw, 2.0 * std::log2 (ghost.freq / 50.0), 1e-4) << spot.hz << " Hz: as wide as the room";
        }
    }
}

// Near the graph's ends (15 Hz .. 22 kHz) the ghost sits at the frequency
// range's ends (20 Hz, 20 kHz) and a click adds the band there, as wide as
// the room allows.
TEST_F (BandEditing, AClickNearTheGraphsEndsAddsABandInsideTheFrequencyRange)
{
    const struct { const char* name; double hz; double freq, bw; } cases[] = {
        { "17 Hz", 17.0, 20.0, 2.0 * std::log2 (20.0 / spectrumAxis::lowestFrequency) },
        { "20.5 kHz", 20500.0, 20000.0, 2.0 * std::log2 (spectrumAxis::highestFrequency / 20000.0) },
    };
    for (const auto& c : cases)
    {
        setBands ({ { bandOn, 1000.0, 1.0, 0.0 } });
        mouse->pause();
        const auto spot = atHeight (c.hz, 0.5f);
        mouse->move (*display, spot);
        ASSERT_TRUE (display->ghostBand->isVisible()) << c.name;
        mouse->click (*display, spot);
        expectBand (1, { bandOn, c.freq, c.bw, 0.0 }, c.name);
    }
}

TEST_F (BandEditing, WheelOverTheGhostChangesTheWidthItPrefers)
{
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 } }); // 15 .. 300 Hz
    auto& ghost = *display->ghostBand;
    const auto at = atHeight (2000.0, 0.5f);
    mouse->move (*display, at);
    ASSERT_TRUE (ghost.isVisible());
    mouse->wheel (*display, at, 0.2f);
    EXPECT_NEAR (ghost.preferredBw, 1.0f + 0.2805f, 1e-4f);
    EXPECT_NEAR (ghost.bw, ghost.preferredBw, 1e-6f);
    EXPECT_FALSE (undo().canUndo()) << "the ghost is no band";
}

TEST_F (BandEditing, GhostShowsAPlusCutOutOfItsArea)
{
    allBandsOff();
    const auto background = display->getColour (cid::dispbackground);
    auto& ghost = *display->ghostBand;
    ghost.freq = 1000.0f;
    ghost.bw = 2.0f;
    ghost.setVisible (true);
    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = snapshot (*display, scale);
        const float cx = display->frequencyAxis.toPixel (1000.0);
        auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
        const auto plain = at (cx, 60.0f);
        EXPECT_GT (plain.getBrightness(), background.getBrightness() + 0.02f);
        // The plus's centre and arms show the background through.
        using brivane::test::colourDistance;
        EXPECT_LT (colourDistance (at (cx, 14.0f), background), 8) << scale;
        EXPECT_LT (colourDistance (at (cx, 11.5f), background), 8) << scale;
        EXPECT_LT (colourDistance (at (cx + 2.5f, 14.0f), background), 8) << scale;
        // Beside the plus, the area again.
        EXPECT_LT (colourDistance (at (cx + 12.0f, 14.0f), plain), 8) << scale;
    }
}

TEST_F (BandEditing, WithFourBandsTheGhostNeverShowsAndAClickOnlyDeselects)
{
    setBands ({ { bandOn, 100.0, 1.0, 0.0 }, { bandOn, 400.0, 1.0, 0.0 }, { bandOn, 1600.0, 1.0, 0.0 }, { bandOn, 6400.0, 1.0, 0.0 } });
    mouse->move (*display, at (400.0, 0.0));
    EXPECT_TRUE (viewer (1).selected) << "hovering a band selects it";
    mouse->move (*display, atHeight (15000.0, 0.5f));
    EXPECT_FALSE (display->ghostBand->isVisible());
    EXPECT_FALSE (viewer (1).selected);
    mouse->click (*display, atHeight (15000.0, 0.5f));
    EXPECT_FALSE (undo().canUndo());
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (band (b).mode, bandOn) << b;
}

TEST_F (BandEditing, CentreDragStopsAtTheNeighbour)
{
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, { bandOn, 1000.0, 1.0, 3.0 } });
    mouse->move (*display, atHeight (1000.0, 0.3f));
    mouse->drag (*display, atHeight (1000.0, 0.3f), atHeight (60.0, 0.3f));
    // The low edge stops at band 1's top, 300 Hz: centre 300 * 2^0.5.
    const Band after { bandOn, 300.0 * std::sqrt (2.0), 1.0, 3.0 };
    expectBand (1, after, "centre drag", 1e-3);
    expectOneUndoStep (1, { bandOn, 1000.0, 1.0, 3.0 }, after, "centre drag");
}

// The graph runs from 15 Hz to 22 kHz, a band's centre only from 20 Hz to
// 20 kHz: pulled to either end of the graph a centre stops at the range's
// end, though the free room would let it go further.
TEST_F (BandEditing, CentreDragStopsAtTheFrequencyRangesEnds)
{
    // A band this narrow is taken by its gain-and-centre dot: its edges
    // cover the column.
    const struct { const char* name; double bw; float toX; double freq; } cases[] = {
        { "column to the left end", 0.6, 0.0f, 20.0 },  // room down to 15 * 2^0.3 = 18.5 Hz
        { "dot to the right end", 0.25, 1.0f, 20000.0 }, // room up to 22000 / 2^0.125 = 20.2 kHz
    };
    for (const auto& c : cases)
    {
        const Band start { bandOn, 1000.0, c.bw, 0.0 };
        setBands ({ start });
        mouse->pause();
        mouse->move (*display, atHeight (1000.0, 0.3f));
        auto& dot = *viewer (0).gainCentreHandle;
        const auto grip = dot.isVisible() ? centreOf (dot) : atHeight (1000.0, 0.3f);
        const juce::Point<float> end { c.toX * (float) (display->getWidth() - 1), grip.y };
        mouse->move (*display, grip);
        mouse->drag (*display, grip, end);
        const Band after { bandOn, c.freq, c.bw, 0.0 };
        expectBand (0, after, c.name);
        expectOneUndoStep (0, start, after, c.name);
    }
}

TEST_F (BandEditing, ShiftDragAndWheelWidenCtrlGivesFineSteps)
{
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, { bandOn, 1000.0, 1.0, 0.0 } });
    const float octave = (float) display->frequencyAxis.scale;

    // Two octaves of width per octave of travel to the right.
    const auto from = atHeight (1000.0, 0.3f);
    const float travel = 24.0f;
    mouse->move (*display, from);
    mouse->drag (*display, from, from + juce::Point<float> (travel, 0.0f), shift);
    EXPECT_NEAR (band (1).bw, 1.0 + 2.0 * travel / octave, 1e-3);
    EXPECT_NEAR (band (1).freq, 1000.0, 1e-3) << "widening keeps the centre";
    expectOneUndoStep (1, { bandOn, 1000.0, 1.0, 0.0 }, band (1), "shift drag");

    // Ctrl: the same travel widens a twentieth as much.
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, { bandOn, 1000.0, 1.0, 0.0 } });
    mouse->pause();
    mouse->drag (*display, from, from + juce::Point<float> (travel, 0.0f), with (shift, ctrl));
    EXPECT_NEAR (band (1).bw, 1.0 + 0.1 * travel / octave, 1e-3);

    // Wheel over the band: 0.2 widens by 0.2805 octave, with Ctrl by 0.014.
    const struct { juce::ModifierKeys keys; double widening; } notches[] = { { {}, 0.2805 }, { ctrl, 0.014025 } };
    for (const auto& n : notches)
    {
        setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, { bandOn, 1000.0, 1.0, 0.0 } });
        mouse->pause();
        mouse->move (*display, from);
        mouse->wheel (*display, from, 0.2f, n.keys);
        EXPECT_NEAR (band (1).bw, 1.0 + n.widening, 1e-4);
        expectOneUndoStep (1, { bandOn, 1000.0, 1.0, 0.0 }, band (1), "wheel");
    }

    // The room between the neighbours limits the width.
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, { bandOn, 1000.0, 1.0, 0.0 } });
    mouse->pause();
    mouse->drag (*display, from, from + juce::Point<float> (octave * 3.0f, 0.0f), shift);
    EXPECT_NEAR (band (1).bw, 2.0 * std::log2 (1000.0 / 300.0), 1e-3);
}

// A band alone widens until the graph's room (15 Hz .. 22 kHz about its
// centre) or the bandwidth range's top, whichever comes first. The room
// about 574 Hz is 10.5 octaves; a band reaching far below the graph can only
// reach the range's top.
TEST_F (BandEditing, WideningStopsAtTheRoomOrTheBandwidthRangesMaximum)
{
    const double rangeTop = brivane::bandWidthRange.getMaximum();
    ASSERT_EQ (rangeTop, 12.0);
    const double room = 2.0 * std::log2 (std::min (spectrumAxis::highestFrequency / 574.0, 574.0 / spectrumAxis::lowestFrequency));
    const float octave = (float) display->frequencyAxis.scale;

    const struct { const char* name; Band start; std::function<void()> widen; Band after; } cases[] = {
        { "shift drag", { bandOn, 574.0, 2.0, 0.0 },
          [&] { mouse->drag (*display, atHeight (574.0, 0.3f), atHeight (574.0, 0.3f) + juce::Point<float> (5.0f * octave, 0.0f), shift); },
          { bandOn, 574.0, room, 0.0 } },
        { "wheel", { bandOn, 574.0, 2.0, 0.0 },
          [&] {
              for (int notch = 0; notch < 8; ++notch)
                  mouse->wheel (*display, atHeight (574.0, 0.3f), 1.0f);
          },
          { bandOn, 574.0, room, 0.0 } },
        // 2.5 .. 160 Hz: the high edge taken to the graph's end would make
        // 13 octaves; the range's top keeps the low edge, 2.5 Hz * 2^12.
        { "high edge", { bandOn, 20.0, 6.0, 0.0 },
          [&] { mouse->drag (*display, atHeight (160.0, 0.3f), atHeight (21000.0, 0.3f)); },
          { bandOn, 2.5 * std::exp2 (rangeTop / 2.0), rangeTop, 0.0 } },
    };
    for (const auto& c : cases)
    {
        setBands ({ c.start });
        mouse->pause();
        mouse->move (*display, atHeight (c.start.freq, 0.3f));
        c.widen();
        expectBand (0, c.after, c.name, 1e-3);
        expectOneUndoStep (0, c.start, c.after, c.name);
    }
}

TEST_F (BandEditing, EdgesMoveOneSideAndKeepTheOther)
{
    const Band start { bandOn, 1000.0, 2.0, 0.0 }; // 500 .. 2000 Hz
    // The mouse lands on whole pixels, about 1.5 % apart in frequency; an
    // edge held by a limit lands exactly.
    const struct { const char* name; bool lowEdge; double to; double lo, hi; double tolerance; } cases[] = {
        // Band 1 ends at 300 Hz, band 3 starts at 5657 Hz: the edges stop there.
        { "low edge onto the neighbour", true, 100.0, 300.0, 2000.0, 1e-4 },
        { "high edge onto the neighbour", false, 8000.0, 500.0, 8000.0 / std::sqrt (2.0), 1e-4 },
        { "low edge in", true, 700.0, 700.0, 2000.0, 0.02 },
        { "high edge out", false, 4000.0, 500.0, 4000.0, 0.02 },
        // Below the low edge: 0.01 octave above it, then widened to 1/6 octave.
        { "high edge below the low edge", false, 200.0, 500.0, 500.0 * std::exp2 (1.0 / 6.0), 1e-4 },
    };
    for (const auto& c : cases)
    {
        setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, start, { bandOn, 8000.0, 1.0, 0.0 } });
        mouse->pause();
        const auto grip = atHeight (c.lowEdge ? 500.0 : 2000.0, 0.3f);
        mouse->move (*display, grip);
        mouse->drag (*display, grip, atHeight (c.to, 0.3f));

        const auto after = band (1);
        const auto edges = bandEdges ((float) after.freq, (float) after.bw);
        EXPECT_NEAR (edges.low, c.lo, c.lo * (c.lowEdge ? c.tolerance : 1e-4)) << c.name;
        EXPECT_NEAR (edges.high, c.hi, c.hi * (c.lowEdge ? 1e-4 : c.tolerance)) << c.name;
        expectOneUndoStep (1, start, after, c.name);
    }
}

// A band from the graph's low end keeps its top at 26.7 Hz or above: taken
// down to 18 Hz, the high edge of 15 .. 60 Hz stops there.
TEST_F (BandEditing, HighEdgeOfABandFromTheLowEndStopsAt26Hz)
{
    const Band start { bandOn, 30.0, 2.0, 0.0 };
    setBands ({ start });
    const auto grip = atHeight (60.0, 0.3f);
    mouse->move (*display, grip);
    mouse->drag (*display, grip, atHeight (18.0, 0.3f));
    const double top = 20.0 * 0.06666667 * 20.0;
    const Band after { bandOn, std::sqrt (15.0 * top), std::log2 (top / 15.0), 0.0 };
    expectBand (0, after, "high edge down", 1e-3);
    expectOneUndoStep (0, start, after, "high edge down");
}

TEST_F (BandEditing, HighEdgeOutAndBackInWithinOneDragIsStillOneStep)
{
    const Band start { bandOn, 1000.0, 2.0, 0.0 };
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, start });
    const auto grip = atHeight (2000.0, 0.3f);
    mouse->move (*display, grip);
    mouse->press (*display, grip);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    for (const double f : { 2500.0, 3000.0, 2500.0, 1500.0 })
        mouse->send (*display, atHeight (f, 0.3f), left);
    mouse->release (*display, atHeight (1500.0, 0.3f));

    // Widening records {bw, freq}, narrowing {freq, bw}: the turn starts a
    // second action, and the pause still makes one undo step of both.
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 2);
    expectOneUndoStep (1, start, band (1), "out and back in");
}

TEST_F (BandEditing, GainBarDragsAndDoubleClickResetsIt)
{
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, { bandOn, 1000.0, 1.0, 6.0 } });
    mouse->move (*display, atHeight (1000.0, 0.3f));
    ASSERT_TRUE (viewer (1).gainHandle->isVisible());
    auto bar = centreOf (*viewer (1).gainHandle);

    mouse->doubleClick (*display, bar);
    expectBand (1, { bandOn, 1000.0, 1.0, 0.0 }, "double click");
    expectOneUndoStep (1, { bandOn, 1000.0, 1.0, 6.0 }, { bandOn, 1000.0, 1.0, 0.0 }, "double click");

    undo().clearUndoHistory();
    mouse->pause();
    bar = centreOf (*viewer (1).gainHandle);
    mouse->move (*display, bar);
    mouse->drag (*display, bar, bar - juce::Point<float> (0.0f, 400.0f));
    expectBand (1, { bandOn, 1000.0, 1.0, 20.0 }, "gain stops at +20 dB");
    expectOneUndoStep (1, { bandOn, 1000.0, 1.0, 0.0 }, { bandOn, 1000.0, 1.0, 20.0 }, "gain drag");
}

TEST_F (BandEditing, NarrowBandOffersItsGainAndCentreDot)
{
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, { bandOn, 1000.0, 0.5, 0.0 }, { bandOn, 5000.0, 0.6, 0.0 } });
    mouse->move (*display, at (5000.0, -10.0));
    EXPECT_FALSE (viewer (2).gainCentreHandle->isVisible()) << "0.6 octave";
    mouse->move (*display, at (1000.0, -10.0));
    ASSERT_TRUE (viewer (1).gainCentreHandle->isVisible()) << "0.5 octave";

    // It moves frequency and gain in one action per step.
    const auto dot = centreOf (*viewer (1).gainCentreHandle);
    mouse->move (*display, dot);
    mouse->drag (*display, dot, at (1414.0, 8.0));
    const auto after = band (1);
    EXPECT_NEAR (after.freq, 1414.0, 20.0);
    EXPECT_NEAR (after.gain, 8.0, 0.5);
    expectOneUndoStep (1, { bandOn, 1000.0, 0.5, 0.0 }, after, "gain and centre");
}

TEST_F (BandEditing, TrackHandleSwitchesTheLowestBandToTrackingAndBack)
{
    setBands ({ { bandOn, 1000.0, 1.0, 0.0 }, { bandOn, 200.0, 1.0, 0.0 } });
    mouse->move (*display, atHeight (1000.0, 0.3f));
    EXPECT_FALSE (viewer (0).trackPitchHandle->isVisible()) << "only the lowest band offers tracking";
    mouse->move (*display, atHeight (200.0, 0.3f));
    auto& fork = *viewer (1).trackPitchHandle;
    ASSERT_TRUE (fork.isVisible());

    const Band tracking { bandTrack, 27.386127, 1.7369655, 0.0 };
    mouse->move (*display, centreOf (fork));
    mouse->click (*display, centreOf (fork));
    expectBand (1, tracking, "track");
    EXPECT_TRUE (fork.active);
    EXPECT_FALSE (viewer (1).lowEdgeHandle->isVisible());
    expectOneUndoStep (1, { bandOn, 200.0, 1.0, 0.0 }, tracking, "track");

    mouse->pause();
    mouse->move (*display, centreOf (fork));
    mouse->click (*display, centreOf (fork));
    expectBand (1, { bandOn, 27.386127, 1.7369655, 0.0 }, "back on; still 15..50 Hz");

    // Dragging a tracking band to the right turns tracking off.
    setBand (1, { bandTrack, band (1).freq, band (1).bw, band (1).gain });
    undo().clearUndoHistory();
    mouse->pause();
    const auto column = atHeight (30.0, 0.3f);
    mouse->move (*display, column);
    mouse->drag (*display, column, column + juce::Point<float> (20.0f, 0.0f));
    EXPECT_EQ (band (1).mode, bandOn);
}

TEST_F (BandEditing, DeleteRemovesTheSelectedBandButNeverTheLast)
{
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, { bandOn, 1000.0, 1.0, 0.0 } });
    const auto press = [&] (juce::ModifierKeys keys)
    {
        juce::ModifierKeys::currentModifiers = keys;
        mouse->peer().handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey, keys, 0));
        juce::ModifierKeys::currentModifiers = {};
    };

    mouse->move (*display, atHeight (1000.0, 0.3f));
    ASSERT_TRUE (viewer (1).hasKeyboardFocus (false));
    press (shift);
    EXPECT_EQ (band (1).mode, bandOn) << "Shift+Delete does nothing";
    press ({});
    EXPECT_EQ (band (1).mode, bandOff);
    expectOneUndoStep (1, { bandOn, 1000.0, 1.0, 0.0 }, { bandOff, 1000.0, 1.0, 0.0 }, "delete");

    mouse->pause();
    mouse->move (*display, atHeight (100.0, 0.3f));
    ASSERT_TRUE (viewer (0).hasKeyboardFocus (false));
    EXPECT_FALSE (viewer (0).removeHandle->isVisible()) << "no remove icon on the last band";
    press ({});
    EXPECT_EQ (band (0).mode, bandOn) << "the last band stays";

    // The remove icon of a selected band, with another band on.
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, { bandOn, 1000.0, 1.0, 0.0 } });
    mouse->pause();
    mouse->move (*display, atHeight (1000.0, 0.3f));
    auto& cross = *viewer (1).removeHandle;
    ASSERT_TRUE (cross.isVisible());
    mouse->move (*display, centreOf (cross));
    mouse->click (*display, centreOf (cross));
    EXPECT_EQ (band (1).mode, bandOff);
    expectOneUndoStep (1, { bandOn, 1000.0, 1.0, 0.0 }, { bandOff, 1000.0, 1.0, 0.0 }, "remove icon");
}

TEST_F (BandEditing, ABandInsideAnotherKeepsItsValuesWhenDraggedOrWheeled)
{
    // Band 2's centre, 200 Hz, lies inside band 1 (15 .. 300 Hz), as
    // automation or a preset can leave it: there is no free room.
    const Band inside { bandOn, 200.0, 1.0, 0.0 };
    setBands ({ { bandOn, 67.082, 4.3219, 0.0 }, inside });
    viewer (1).toFront (false);
    const auto grip = atHeight (1000.0, 0.3f);
    const auto column = atHeight (std::sqrt (200.0 * 282.8), 0.3f); // band 2's upper half, over band 1's span

    const struct { const char* name; juce::ModifierKeys keys; bool wheel; } gestures[] = {
        { "drag", {}, false }, { "shift drag", shift, false }, { "wheel", {}, true },
    };
    for (const auto& g : gestures)
    {
        mouse->pause();
        mouse->move (*display, column);
        if (g.wheel)
            mouse->wheel (*display, column, 0.5f);
        else
            mouse->drag (*display, column, grip, g.keys);
        expectBand (1, inside, g.name);
    }
    EXPECT_FALSE (undo().canUndo());
}
} // namespace
