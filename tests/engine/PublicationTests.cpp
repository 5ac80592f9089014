#include "EngineFixture.h"

#include <gtest/gtest.h>

using namespace brivane::test;
namespace bid = brivane::id;

TEST (BrivaneEngine, PublishesCurvesAndTrackedPitchOnlyWhileAnEditorIsOpen)
{
    const double rate = 48000.0;
    for (int editors : { 0, 1 })
    {
        Engine e (rate, 512);
        e.set (bid::bandmode[1], 2);
        e.set (qrel::id::editorsopen, editors);
        const auto x = sine (24000, rate, 440.0, 0.5);
        e.run ({ x, x });
        e.processor->timerTick();

        auto& p = *e.processor;
        EXPECT_DOUBLE_EQ (double (p.params.getProperty (qrel::id::timestamp)), 24000.0 / rate);
        auto display = p.pluginData.getChildWithName (qrel::id::vd);
        auto curves = display.getChildWithName (bid::acurvesetdata);
        ASSERT_TRUE (curves.isValid());
        const auto* block = curves.getProperty (qrel::id::vd).getBinaryData();
        if (editors == 0)
        {
            EXPECT_EQ (block, nullptr);
            EXPECT_FALSE (display.hasProperty (bid::f0trackfreq));
            continue;
        }

        ASSERT_NE (block, nullptr);
        ASSERT_EQ (block->getSize(), size_t (28 + 2560 * 6));
        AnalyserCurveBlock published;
        std::memcpy (&published, block->getData(), block->getSize());
        EXPECT_EQ (published.count, 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (published.ids[i], i);

        // The dry curve peaks at 440 Hz on the log axis from 15 Hz to 22 kHz.
        const double expectedPoint = 639.0 * std::log (440.0 / 15.0) / std::log (22000.0 / 15.0);
        const float* dry = published.curves[0];
        const int peak = int (std::max_element (dry, dry + 640) - dry);
        EXPECT_NEAR (peak, expectedPoint, 3.0);
        EXPECT_GT (dry[peak], dry[int (expectedPoint) + 60] + 30.0f); // an octave up is far below
        EXPECT_GT (double (curves.getProperty (qrel::id::timestamp)), 0.0);

        EXPECT_NEAR (double (display.getProperty (bid::f0trackfreq)), 440.0, 3.0);

        // Nothing new since: the next tick publishes nothing further.
        const auto before = *curves.getProperty (qrel::id::vd).getBinaryData();
        p.timerTick();
        EXPECT_TRUE (*curves.getProperty (qrel::id::vd).getBinaryData() == before);
    }
}
