// The editor as a host sees it: the built bundle loaded through JUCE's VST3
// hosting code.
#include "tests/host/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace brivane::test;

TEST (HostedEditor, OpensAtItsDefaultScale)
{
    juce::String error;
    auto plugin = loadBrivane (48000.0, 512, &error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    pumpMessages (50);
    EXPECT_EQ (editor->getWidth(), 625);
    EXPECT_EQ (editor->getHeight(), 500);
    editor.reset();
}

TEST (HostedEditor, OpeningAndClosingFiftyTimesWhileAudioRuns)
{
    juce::String error;
    auto plugin = loadBrivane (48000.0, 256, &error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 256);

    // The host's audio thread: noise through the plug-in, block after block.
    std::atomic<bool> running { true };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random rng (7);
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < 256; ++k)
                    buffer.setSample (ch, k, rng.nextFloat() * 0.5f - 0.25f);
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < 256; ++k)
                    if (! std::isfinite (buffer.getSample (ch, k)))
                        finite = false;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << i;
        pumpMessages (i % 10 == 0 ? 60 : 5); // now and then long enough for the display timers to run
        EXPECT_EQ (editor->getWidth(), 625) << i;
        editor.reset();
        pumpMessages (2);
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 50);
    EXPECT_TRUE (finite.load());

    // Still answers the host once every editor is gone.
    EXPECT_TRUE (readHostedState (*plugin).isValid());
    plugin->releaseResources();
}
