// A Linux VST3 host creates, runs and deletes instances on a thread of its own,
// while JUCE's message thread (here the test's main thread) runs their timers
// and the settings file's broadcasts. Meant to run under ThreadSanitizer too.
#include "engine/BrivaneAudioProcessor.h"
#include "engine/BrivaneParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace
{
BrivaneAudioProcessor& product (juce::AudioProcessor& p)
{
    return static_cast<BrivaneAudioProcessor&> (p);
}

void setLocked (juce::ValueTree tree, const juce::Identifier& property, const juce::var& value)
{
    const juce::MessageManagerLock lock;
    tree.setProperty (property, value, nullptr);
}
} // namespace

TEST (HostThreads, CreateRunAndDeleteOnAHostThreadWhileTheMessageThreadDispatches)
{
    // A resident instance on the message thread changes a shared setting now
    // and then: the file then broadcasts to every instance, new ones included.
    std::unique_ptr<juce::AudioProcessor> resident (createPluginFilter());
    auto& residentSettings = product (*resident).globalParams;

    std::atomic<bool> finished { false };
    std::atomic<int> blocksRun { 0 };
    std::thread host ([&] {
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int round = 0; round < 12; ++round)
        {
            std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
            auto& p = product (*instance);
            p.setRateAndBufferSizeDetails (48000.0, 256);
            p.prepareToPlay (48000.0, 256);
            // An editor counts as open, so the analysers publish and every
            // tick (as fast as the timer goes) reads their curves.
            setLocked (p.params, qrel::id::editorsopen, 1);
            setLocked (p.globalParams, qrel::id::guirate, 250.0);

            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int b = 0; b < 60 + round; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    for (int k = 0; k < 256; ++k)
                        buffer.setSample (c, k, noise (rng));
                p.processBlock (buffer, midi);
                ++blocksRun;
            }
            instance.reset(); // on this thread, with ticks due
        }
        finished = true;
    });

    for (bool on = false; ! finished; on = ! on)
    {
        residentSettings.setProperty (qrel::id::tooltips, on, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3);
    }
    host.join();

    EXPECT_GT (blocksRun.load(), 12 * 60);
    // The resident instance still works after the others came and went.
    resident->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    resident->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

TEST (HostThreads, EditorOpenWhileAudioRunsAndTheTimerTicks)
{
    // The real editor on the (virtual) desktop; the host's audio thread plays a
    // 220 Hz tone through a tracking band, moves between phase modes (so the
    // latency changes) and in and out of bypass (so the fade runs), while the
    // timer ticks as fast as it goes and publishes curves, pitch and latency.
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    auto& p = product (*instance);
    p.params.setProperty (brivane::id::bandmode[0], 2, nullptr);
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    p.globalParams.setProperty (qrel::id::guirate, 250.0, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setVisible (true);
    editor->addToDesktop (0);
    ASSERT_TRUE (p.isEditorOpen());

    auto* phaseMode = p.getParameters()[brivane::slot::phaseMode];
    auto* bypass = p.getParameters()[brivane::slot::bypass];
    std::atomic<bool> stop { false };
    std::atomic<int> blocksRun { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;
        for (int b = 0; ! stop; ++b)
        {
            for (int k = 0; k < 256; ++k, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, k, float (0.5 * std::sin (phase)));
            // A host sets parameters on its audio thread.
            if (b % 4 == 2)
                phaseMode->setValue (phaseMode->getValue() > 0.5f ? 0.0f : 1.0f);
            if (b % 90 == 60)
                bypass->setValue (1.0f);
            if (b % 90 == 75)
                bypass->setValue (0.0f);
            p.processBlock (buffer, midi);
            ++blocksRun;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    const auto displayTree = p.pluginData.getChildWithName (qrel::id::vd);
    const auto curves = displayTree.getChildWithName (brivane::id::acurvesetdata);
    // The host reads the latency on its own (here the message) thread.
    std::set<int> latenciesSeen;
    // Bounded for a slow machine (sanitizers); ends once everything was seen.
    const auto until = juce::Time::getMillisecondCounter() + 30000;
    while (juce::Time::getMillisecondCounter() < until
           && (blocksRun < 300 || latenciesSeen.size() < 2 || ! curves.hasProperty (qrel::id::vd)
               || ! displayTree.hasProperty (brivane::id::f0trackfreq)))
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // Between ticks too, while a block may be changing it.
        for (const auto end = juce::Time::getMillisecondCounter() + 5; juce::Time::getMillisecondCounter() < end;)
            latenciesSeen.insert (p.getLatencySamples());
    }
    stop = true;
    audio.join();

    EXPECT_GE (blocksRun.load(), 300);
    EXPECT_EQ (latenciesSeen, (std::set<int> { 2048 + 5, 2048 + 1920 }));
    EXPECT_TRUE (curves.hasProperty (qrel::id::vd));
    EXPECT_NEAR ((double) displayTree[brivane::id::f0trackfreq], 220.0, 5.0);
    // A tick hands the audio thread's latency to the host.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (p.getLatencySamples(), p.getEngineLatency());
    EXPECT_EQ (p.getLatencySamples(), phaseMode->getValue() > 0.5f ? 2048 + 1920 : 2048 + 5);

    editor->removeFromDesktop();
    editor.reset();
}
