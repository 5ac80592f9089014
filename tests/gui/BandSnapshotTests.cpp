// Renders the spectrum display with bands in the states a user meets into
// PNG files under the build tree, for a person to look at.

#include "tests/gui/ProductWindow.h"
#include "tests/support/SnapshotPng.h"

#include <cmath>
#include <functional>

namespace
{
namespace bid = brivane::id;

// Adds to the product-window fixture a way to publish analyser curves, so the snapshots show bands
// over a spectrum instead of over an empty display.
struct BandSnapshots : WithProductWindow
{
    // A plausible spectrum: a falling dry signal and each harmonic adding a
    // few dB on top, so the bands are seen over something.
    void publishSpectrum()
    {
        // The second argument zero-fills the block, so any field left unset here reads as zero.
        juce::MemoryBlock data (sizeof (AnalyserCurveBlock), true);
        auto* block = static_cast<AnalyserCurveBlock*> (data.getData());
        // Every curve slot is filled, and each id equals its slot index, 0 to maxCurves - 1.
        block->count = AnalyserCurveBlock::maxCurves;
        for (int k = 0; k < AnalyserCurveBlock::maxCurves; ++k)
        {
            block->ids[k] = k;
            for (int i = 0; i < AnalyserCurveBlock::numPoints; ++i)
            {
                // Octave runs from 0 at the first point to just under 10.5 at the last. At the
                // middle point it is 5.25.
                const float octave = (float) i / AnalyserCurveBlock::numPoints * 10.5f;
                // The dry level falls 3 dB per octave from -30 dB, with a 4 dB sine ripple on top.
                // Near octave 10 it is about -60 dB before the ripple.
                const float dry = -30.0f - 3.0f * octave + 4.0f * std::sin (octave * 2.3f);
                // Curve 5 is the dry signal. Curves 0 to 4 sit 0, 2.5, 5, 7.5 and 10 dB above it,
                // because the offset is capped at k = 4.
                block->curves[k][i] = (k == 5 ? dry : dry + 2.5f * (float) std::min (k, 4));
            }
        }
        processor->pluginData.getChildWithName (qrel::id::vd).getChildWithName (bid::acurvesetdata)
            .setProperty (qrel::id::vd, data, nullptr);
    }
};

// Each state is reset, set up and checked, then saved as a PNG at scales 1 and 2 under its own
// name.
TEST_F (BandSnapshots, BandStatesAtScalesOneAndTwo)
{
    const juce::File out = juce::File (BRIVANE_GALLERY_DIR);
    ASSERT_TRUE (out.createDirectory());

    using Setup = std::function<void (qrel::SpectrumDisplay&)>;
    using Check = std::function<bool (qrel::SpectrumDisplay&)>;
    // Holds one picture to take. Its name labels a failed check and the PNG file, setup puts the
    // display into the state, and shows tests it before saving.
    struct State
    {
        const char* name;
        Setup setup;
        Check shows; // what the picture must hold
    };
    const State states[] = {
        { "band-wide-selected", [&] (qrel::SpectrumDisplay& d) {
              setBand (0, { bandOn, 1000.0, 3.0, 6.0 });
              d.bandViewers[0]->setSelected (true);
          },
          [] (qrel::SpectrumDisplay& d) { return d.bandViewers[0]->gainHandle->isVisible() && ! d.bandViewers[0]->gainCentreHandle->isVisible(); } },
        { "band-narrow-dot", [&] (qrel::SpectrumDisplay& d) {
              setBand (0, { bandOn, 67.082, 4.3219, 0.0 });
              setBand (1, { bandOn, 2000.0, 0.4, 8.0 });
              d.bandViewers[1]->setSelected (true);
          },
          [] (qrel::SpectrumDisplay& d) { return d.bandViewers[1]->gainCentreHandle->isVisible() && d.bandViewers[1]->removeHandle->isVisible(); } },
        { "band-track", [&] (qrel::SpectrumDisplay& d) {
              setBand (0, { bandTrack, 27.386127, 1.7369655, 4.0 });
              setBand (1, { bandOn, 3000.0, 1.0, 0.0 });
              // The tracked pitch is written straight into the tree, and the check expects the
              // band's trackUpperFreq to follow it to 110.
              processor->pluginData.getChildWithName (qrel::id::vd).setProperty (bid::f0trackfreq, 110.0, nullptr);
              d.bandViewers[0]->setSelected (true);
          },
          [] (qrel::SpectrumDisplay& d) {
              const auto& v = *d.bandViewers[0];
              return v.trackPitchHandle->isVisible() && v.trackPitchHandle->active && ! v.lowEdgeHandle->isVisible()
                     && v.trackUpperFreq == 110.0f;
          } },
        { "band-ghost", [&] (qrel::SpectrumDisplay& d) {
              setBand (0, { bandOn, 67.082, 4.3219, 0.0 });
              // The pointer hovers 60 px down at the pixel the frequency axis gives for 2500 Hz,
              // and the check expects the ghost band to appear there.
              mouse->move (d, { d.frequencyAxis.toPixel (2500.0), 60.0f });
          },
          [] (qrel::SpectrumDisplay& d) { return d.ghostBand->isVisible(); } },
        { "band-four", [&] (qrel::SpectrumDisplay& d) {
              setBand (0, { bandOn, 67.082, 4.3219, 3.0 });
              setBand (1, { bandOn, 600.0, 1.2, -6.0 });
              setBand (2, { bandOn, 2500.0, 0.35, 10.0 });
              setBand (3, { bandOn, 9000.0, 1.5, 0.0 });
              d.bandViewers[3]->setSelected (true);
          },
          [] (qrel::SpectrumDisplay& d) { return d.bandViewers[3]->removeHandle->isVisible() && d.bandViewers[2]->centreHandle->isVisible(); } },
    };

    showOnDesktop();
    // The spectrum is published once before the loop, because the resets below clear bands,
    // selection and ghost but leave the curves alone.
    publishSpectrum();

    for (const auto& [name, setup, shows] : states)
    {
        // Moving away first also ends any hover the previous state left behind, such as
        // band-ghost's.
        mouse->move (*gui, { 150.0f, 14.0f }); // away from the display, in the top row
        // Selection, ghost and bands are all cleared, so each state starts from the same display
        // whatever ran before it.
        for (auto* v : display->bandViewers)
            v->setSelected (false);
        display->ghostBand->setVisible (false);
        allBandsOff();
        setup (*display);
        // Layout is refreshed after setup so that handle visibility matches the new bands before
        // the check and the snapshot read it.
        for (auto* v : display->bandViewers)
            v->updateLayout();
        // This is EXPECT rather than ASSERT, so a failed check still writes the pictures for a
        // person to look at.
        EXPECT_TRUE (shows (*display)) << name;

        for (float scale : { 1.0f, 2.0f })
        {
            const auto image = display->createComponentSnapshot (display->getLocalBounds(), true, scale);
            // File names come out like band-four@2x, with the scale cast to int.
            brivane::test::writeSnapshotPng (image, out, juce::String (name) + "@" + juce::String ((int) scale) + "x");
        }
    }
}
} // namespace
