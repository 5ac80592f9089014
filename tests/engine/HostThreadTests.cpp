// A Linux VST3 host creates, runs and deletes instances on a thread of its own,
// while JUCE's message thread (here the test's main thread) runs their timers
// and the settings file's broadcasts. Meant to run under ThreadSanitizer too.
#include "engine/BrivaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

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
