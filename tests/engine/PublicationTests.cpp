/*
 * Drives the Brivane engine through the test fixture and checks what its timer tick publishes into
 * the plug-in data tree: a binary block of six analyser curves with a timestamp, and a tracked
 * pitch. Audio goes in through run, analysis happens only while the editorsopen parameter is
 * non-zero, and timerTick hands the latest finished frame over. Each test therefore runs audio,
 * ticks, then reads the tree. The last test checks that creating and destroying an editor sets and
 * clears the open count by itself.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace brivane::test;
namespace bid = brivane::id;

TEST (BrivaneEngine, PublishesCurvesAndTrackedPitchOnlyWhileAnEditorIsOpen)
{
    const double rate = 48000.0;
    // Runs once with no editor open and once with one, so the same audio shows both the empty and
    // the filled publication.
    for (int editors : { 0, 1 })
    {
        Engine e (rate, 512);
        e.set (bid::bandmode[1], 2);
        e.set (qrel::id::editorsopen, editors);
        const auto x = sineHz (24000, rate, 440.0, 0.5);
        e.run ({ x, x });
        e.processor->timerTick();

        auto& p = *e.processor;
        // The timestamp follows the samples taken in whether or not an editor is open: 24000
        // samples at 48 kHz give 0.5 s.
        EXPECT_DOUBLE_EQ (double (p.params.getProperty (qrel::id::timestamp)), 24000.0 / rate);
        auto display = p.pluginData.getChildWithName (qrel::id::vd);
        auto curves = display.getChildWithName (bid::acurvesetdata);
        ASSERT_TRUE (curves.isValid());
        const auto* block = curves.getProperty (qrel::id::vd).getBinaryData();
        // With no editor open the curve node still exists, but it carries no data and no pitch is
        // set.
        if (editors == 0)
        {
            EXPECT_EQ (block, nullptr);
            EXPECT_FALSE (display.hasProperty (bid::f0trackfreq));
            continue;
        }

        ASSERT_NE (block, nullptr);
        // 28 bytes plus 2560 per curve for six curves; 2560 bytes hold the 640 float points
        // scanned below.
        ASSERT_EQ (block->getSize(), size_t (28 + 2560 * 6));
        AnalyserCurveBlock published;
        // Copies the raw bytes straight into the struct, so its layout must match the published
        // block byte for byte.
        std::memcpy (&published, block->getData(), block->getSize());
        EXPECT_EQ (published.count, 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (published.ids[i], i);

        // The dry curve peaks at 440 Hz on the log axis from 15 Hz to 22 kHz.
        const double expectedPoint = 639.0 * std::log (440.0 / 15.0) / std::log (22000.0 / 15.0);
        const float* dry = published.curves[0];
        // With 640 points from 15 Hz to 22 kHz, 440 Hz lands at 639 × ln(29.33) / ln(1466.7) ≈
        // 296.1, so the peak must fall within three points of 296.
        const int peak = int (std::max_element (dry, dry + 640) - dry);
        EXPECT_NEAR (peak, expectedPoint, 3.0);
        // One octave spans 639 × ln 2 / ln(1466.7) ≈ 60.7 points, so point 356 sits near 880 Hz
        // and must lie at least 30 below the peak.
        EXPECT_GT (dry[peak], dry[int (expectedPoint) + 60] + 30.0f); // an octave up is far below
        EXPECT_GT (double (curves.getProperty (qrel::id::timestamp)), 0.0);

        EXPECT_NEAR (double (display.getProperty (bid::f0trackfreq)), 440.0, 3.0);

        // Nothing new since: the next tick publishes nothing further.
        const auto before = *curves.getProperty (qrel::id::vd).getBinaryData();
        p.timerTick();
        // Comparing the whole blocks byte for byte shows that the tick left the property
        // untouched.
        EXPECT_TRUE (*curves.getProperty (qrel::id::vd).getBinaryData() == before);
    }
}

TEST (BrivaneEngine, AnalysersRestWhileNoEditorIsOpenAndStartAfreshWhenOneOpens)
{
    const double rate = 48000.0;
    Engine e (rate, 64);
    auto& p = *e.processor;
    auto curves = p.pluginData.getChildWithName (qrel::id::vd).getChildWithName (bid::acurvesetdata);
    ASSERT_TRUE (curves.isValid());
    // Returns an empty block while nothing has been published, so size and equality checks work
    // before the first hand-over.
    auto published = [&] { const auto* b = curves.getProperty (qrel::id::vd).getBinaryData(); return b != nullptr ? *b : juce::MemoryBlock(); };

    // Open with a 440 Hz tone; frames since the last tick stay unpublished.
    e.set (qrel::id::editorsopen, 1);
    const auto low = sineHz (24000, rate, 440.0, 0.5);
    e.run ({ low, low });
    p.timerTick();
    // Audio run after this tick builds frames that the closing below must keep from ever being
    // published.
    e.run ({ low, low });
    ASSERT_GT (published().getSize(), size_t (0));

    // Closed: the input is still taken in, but no frame is worked out.
    e.set (qrel::id::editorsopen, 0);
    double frameTimes[6];
    // Records each of the six analysers' last frame time; the closed run below must leave all of
    // them unchanged.
    for (int k = 0; k < 6; ++k)
        frameTimes[k] = p.getAnalyser (k).frameTime;
    const auto high = sineHz (48000, rate, 3000.0, 0.5);
    e.run ({ high, high });
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (p.getAnalyser (k).frameTime, frameTimes[k]) << k;

    // Opened again: nothing from before the pause is handed over, and within
    // two hops (a frame, then its hand-over) every curve is new and shows
    // only the signal now playing.
    e.set (qrel::id::editorsopen, 1);
    const auto before = published();
    // A tick right after reopening must not publish a frame computed before the pause, so the
    // block stays as it was.
    p.timerTick();
    EXPECT_TRUE (published() == before);

    // 3200 samples of the 3 kHz tone, the two hops the comment above allows for a fresh frame and
    // its hand-over.
    const std::vector<float> hop (high.begin(), high.begin() + 2 * 1600);
    e.run ({ hop, hop });
    for (int k = 0; k < 6; ++k)
        EXPECT_GT (p.getAnalyser (k).frameTime, frameTimes[k]) << k;
    p.timerTick();
    const auto block = published();
    ASSERT_EQ (block.getSize(), size_t (28 + 2560 * 6));
    AnalyserCurveBlock fresh;
    std::memcpy (&fresh, block.getData(), block.getSize());
    ASSERT_EQ (fresh.count, 6);

    // Maps a frequency to its nearest point: 3000 Hz gives point 464 and 440 Hz gives point 296.
    const auto pointOf = [] (double f) { return int (std::lround (639.0 * std::log (f / 15.0) / std::log (22000.0 / 15.0))); };
    // Both the dry curve and the dry input curve must peak at 3 kHz with nothing left of the
    // earlier tone.
    for (int id : { int (curveDry), int (curveDryInput) })
    {
        const float* curve = fresh.curves[id];
        const int peak = int (std::max_element (curve, curve + 640) - curve);
        EXPECT_NEAR (peak, pointOf (3000.0), 3) << id;
        EXPECT_LT (curve[pointOf (440.0)], curve[peak] - 60.0f) << id; // no held 440 Hz peak
    }
}

TEST (BrivaneEngine, CurvesOfOnePublicationComeFromOneFrame)
{
    // With every harmonic at its minimum, Brivane adds nothing: the curves of
    // the cumulative sums must lie exactly on the dry curve in every
    // published block, for noise and for a plucked note whose spectrum
    // changes from frame to frame.
    for (double rate : { 44100.0, 96000.0 })
        for (bool plucked : { false, true })
        {
            Engine e (rate, 512);
            auto& p = *e.processor;
            e.set (qrel::id::editorsopen, 1);
            for (int n = 1; n < 5; ++n)
                e.set (bid::level_h[n], -80.0);
            for (int k = 0; k < 4; ++k)
                e.set (bid::bandmode[k], 1);
            p.prepareToPlay (rate, 512); // ramps start at their targets

            const size_t length = size_t (rate * 1.5);
            std::vector<float> x (length);
            std::mt19937 rng (11);
            std::normal_distribution<float> noise (0.0f, 0.2f);
            for (size_t i = 0; i < length; ++i)
            {
                // The time restarts every rate / 3 samples, which is 14700 at 44.1 kHz, so the 196
                // Hz sine begins a new decay three times a second.
                const double t = double (i % size_t (rate / 3.0)) / rate; // a pluck every third of a second
                x[i] = plucked ? float (0.8 * std::exp (-t * 12.0) * std::sin (2.0 * pi * 196.0 * t)) : noise (rng);
            }

            auto curves = p.pluginData.getChildWithName (qrel::id::vd).getChildWithName (bid::acurvesetdata);
            ASSERT_TRUE (curves.isValid());
            // Random block sizes from 1 to 512, drawn from the same generator, make frame ends
            // fall at arbitrary points inside blocks.
            std::uniform_int_distribution<int> blockSize (1, 512);
            int published = 0;
            size_t pos = 0, nextTick = 0;
            juce::MemoryBlock last;
            while (pos < length)
            {
                const size_t n = std::min (size_t (blockSize (rng)), length - pos);
                std::vector<float> left (x.begin() + std::ptrdiff_t (pos), x.begin() + std::ptrdiff_t (pos + n));
                e.run ({ left, left }, [n] (int) { return int (n); });
                pos += n;
                if (pos < nextTick)
                    continue;
                // Ticks every rate / 30 samples, as a 30 Hz timer would; 1.5 s of audio gives
                // about 45 ticks.
                nextTick += size_t (rate / 30.0);
                p.timerTick();

                const auto* data = curves.getProperty (qrel::id::vd).getBinaryData();
                // Skips ticks that have nothing published or nothing new, so each block is checked
                // once.
                if (data == nullptr || *data == last)
                    continue;
                last = *data;
                AnalyserCurveBlock block;
                std::memcpy (&block, data->getData(), data->getSize());
                ASSERT_EQ (block.count, 6);
                // Each cumulative curve must equal the dry one within 1e-3 at every point; a curve
                // taken from another frame would differ for noise or for a decaying note.
                for (int id = curveH2; id <= curveH5; ++id)
                    for (int point = 0; point < AnalyserCurveBlock::numPoints; ++point)
                        ASSERT_NEAR (block.curves[id][point], block.curves[curveDry][point], 1.0e-3f)
                            << rate << (plucked ? " plucked" : " noise") << " publication " << published << " curve " << id << " point " << point;
                ++published;
            }
            // More than 35 distinct blocks out of about 45 ticks shows that publishing kept pace
            // with the audio.
            EXPECT_GT (published, 35) << rate;
        }
}

TEST (BrivaneEngine, AnOpenEditorCountsItself)
{
    Engine e (48000.0, 512);
    auto& p = *e.processor;
    EXPECT_FALSE (p.isEditorOpen());
    // Creating the editor must raise the open count without anyone setting the parameter.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (p.isEditorOpen());
    editor.reset();
    EXPECT_FALSE (p.isEditorOpen());
    // Destroying the editor must bring the parameter back to zero, as well as the query.
    EXPECT_EQ (int (p.params.getProperty (qrel::id::editorsopen)), 0);
}
