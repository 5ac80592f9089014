// The product window with its spectrum display fed by the real processor: a
// 110 Hz tone through processBlock while the editor is open, the processor's
// tick publishing the curves. Writes PNGs under the build tree
// (tests/gui/snapshots/spectrum/<state>@<scale>x.png) for a person to look at, and
// checks that the layers show where the harmonics are.
#include "tests/gui/ProductWindow.h"
#include "tests/support/PreparedProcessor.h"
#include "tests/support/SnapshotPng.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace bid = brivane::id;

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;

struct SpectrumSnapshots : WithProductWindow
{
    void SetUp() override
    {
        WithProductWindow::SetUp();
        brivane::test::prepareProcessor (*processor, rate, block);
    }

    // Plays a tone for a while, ticking the processor about 30 times a second.
    void play (double seconds, double hz = 110.0)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const int blocks = int (seconds * rate / block);
        const int blocksPerTick = int (rate / 30.0 / block);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                const double t = double (phase++) / rate;
                const float s = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * t);
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor->processBlock (buffer, midi);
            if (b % blocksPerTick == blocksPerTick - 1)
                processor->timerTick();
        }
    }

    void save (const juce::String& name)
    {
        const juce::File dir (BRIVANE_SNAPSHOT_DIR);
        ASSERT_TRUE (dir.createDirectory());
        for (float scale : { 1.0f, 1.25f, 2.0f })
        {
            brivane::test::writeSnapshotPng (snapshot (*gui, scale), dir, name + "@" + juce::String (scale) + "x");
        }
    }

    // Which harmonic layer (1 dry .. 5) covers most of a display column near
    // a frequency, by the nearest product colour; 0 when none does.
    std::array<int, 6> layersAt (const juce::Image& image, double hz)
    {
        const juce::Colour layers[] = { display->getColour (cid::harmonic1graph), display->getColour (cid::harmonic2graph),
                                        display->getColour (cid::harmonic3graph), display->getColour (cid::harmonic4graph),
                                        display->getColour (cid::harmonic5graph) };
        std::array<int, 6> counts {};
        const int x0 = juce::roundToInt (display->frequencyAxis.toPixel (hz));
        for (int x = x0 - 1; x <= x0 + 1; ++x)
            for (int y = 12; y < image.getHeight() - 16; ++y)
            {
                const auto c = image.getPixelAt (x, y);
                for (int k = 0; k < 5; ++k)
                {
                    if (brivane::test::colourDistance (c, layers[k]) < 40)
                        ++counts[size_t (k + 1)];
                }
            }
        return counts;
    }

    long phase = 0;
};
} // namespace

TEST_F (SpectrumSnapshots, ToneThroughTheProcessorShowsTheDrySpectrumAndFourHarmonicLayers)
{
    play (1.5);
    save ("normal");

    const auto image = snapshot (*display);
    // The dry fill under 110 Hz, and each harmonic's own colour at its
    // frequency: H2 at 220, H3 at 330, H4 at 440, H5 at 550 Hz.
    EXPECT_GT (layersAt (image, 110.0)[1], 30);
    const std::pair<double, int> harmonics[] = { { 220.0, 2 }, { 330.0, 3 }, { 440.0, 4 }, { 550.0, 5 } };
    for (const auto& [hz, layer] : harmonics)
    {
        const auto counts = layersAt (image, hz);
        EXPECT_GT (counts[size_t (layer)], 3) << hz << " Hz";
    }
    // Far above the harmonics no harmonic layer shows.
    const auto high = layersAt (image, 8000.0);
    EXPECT_EQ (high[2] + high[3] + high[4] + high[5], 0);

    // The ghost band where the mouse would add a band.
    auto& ghost = *display->ghostBand;
    ghost.freq = 2000.0f;
    ghost.bw = 1.0f;
    ghost.setVisible (true);
    save ("ghost");
    ghost.setVisible (false);

    display->screenshotMode = true;
    save ("screenshot-mode");
    display->screenshotMode = false;

    // Four bands: band 1 as before (15..300 Hz), three more across the range.
    setBand (1, { bandOn, 1000.0, 1.0, 6.0 });
    setBand (2, { bandOn, 4000.0, 0.4, -6.0 });
    setBand (3, { bandTrack, 27.386127, 1.7369655, 0.0 });
    play (0.5);
    save ("four-bands");
    setBand (1, { bandOff, 1000.0, 1.0, 0.0 });
    setBand (2, { bandOff, 4000.0, 0.4, 0.0 });
    setBand (3, { bandOff, 27.386127, 1.7369655, 0.0 });
    vdTree().removeProperty (bid::f0trackfreq, nullptr);
    play (1.5);
    save ("one-band");

    params().setProperty (qrel::id::bypass, true, nullptr);
    play (0.5);
    save ("bypassed");
    const auto bypassed = snapshot (*display);
    const auto none = layersAt (bypassed, 220.0);
    EXPECT_EQ (none[2] + none[3] + none[4] + none[5], 0);
}

// The drawn spectrum against the published one: with a 1.5 kHz tone playing,
// the peak of what the display draws sits where the published curves put it
// on the display's axes. Published point i lies at 15 Hz * (22000 / 15)^(i / 639);
// the display tilts levels by 3 dB per octave about 1 kHz.
TEST_F (SpectrumSnapshots, DrawnPeakOfAToneSitsAtThePublishedLevelAndFrequency)
{
    constexpr double tone = 1500.0;
    play (1.5, tone);

    // The published block as the processor's timer left it in the state.
    const auto* data = vdTree().getChildWithName (bid::acurvesetdata).getProperty (qrel::id::vd).getBinaryData();
    ASSERT_NE (data, nullptr);
    ASSERT_GE (data->getSize(), sizeof (int32_t) * 7);
    AnalyserCurveBlock published;
    std::memcpy (&published, data->getData(), std::min (data->getSize(), sizeof (published)));
    ASSERT_GT (published.count, 0);

    // The highest point (after the tilt) of all published curves within a
    // third of an octave of the tone.
    const auto pointHz = [] (int i)
    {
        constexpr double low = spectrumAxis::lowestFrequency, high = spectrumAxis::highestFrequency;
        return low * std::pow (high / low, i / double (AnalyserCurveBlock::numPoints - 1));
    };
    int peak = -1;
    double peakDb = -1.0e9;
    for (int i = 0; i < AnalyserCurveBlock::numPoints; ++i)
    {
        const double hz = pointHz (i);
        if (std::abs (std::log2 (hz / tone)) > 1.0 / 3.0)
            continue;
        for (int k = 0; k < published.count; ++k)
        {
            const double db = published.curves[k][i] + 3.0 * std::log2 (hz / 1000.0);
            if (db > peakDb)
                peak = i, peakDb = db;
        }
    }
    ASSERT_GE (peak, 0);
    EXPECT_NEAR (std::log2 (pointHz (peak) / tone), 0.0, 0.05) << "the published peak is the tone's";

    // The highest drawn pixel of the layers (brighter than the background,
    // which the shadow under their edge is not) over the same span.
    const auto image = snapshot (*display);
    const float background = display->getColour (cid::dispbackground).getBrightness();
    const int from = (int) display->frequencyAxis.toPixel (tone / std::exp2 (1.0 / 3.0));
    const int to = (int) display->frequencyAxis.toPixel (tone * std::exp2 (1.0 / 3.0));
    int drawnX = -1, drawnY = image.getHeight();
    for (int x = from; x <= to; ++x)
        for (int y = 0; y < drawnY; ++y)
            if (image.getPixelAt (x, y).getBrightness() > background + 0.15f)
            {
                drawnX = x, drawnY = y;
                break;
            }
    ASSERT_GE (drawnX, 0);

    EXPECT_NEAR ((float) drawnX + 0.5f, display->frequencyAxis.toPixel (pointHz (peak)), 2.0f) << "frequency";
    EXPECT_NEAR ((float) drawnY + 0.5f, display->secondaryLevelAxis.toPixel (peakDb), 1.5f) << "level " << peakDb << " dB";
}
