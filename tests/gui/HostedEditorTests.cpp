// The real editor of the built VST3, opened through JUCE's own VST3 hosting
// code on the virtual display, as a host sees it, while audio runs on a
// thread of its own.
#include "engine/BrivaneParameters.h"
#include "tests/host/TestHost.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using namespace brivane::test;

namespace
{
// A host's audio thread: a 220 Hz tone in 256-sample blocks until stopped.
struct AudioThread
{
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        worker = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (! stop.load())
            {
                for (int k = 0; k < 256; ++k, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, k, (float) (0.5 * std::sin (phase)));
                plugin.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < 256; ++k)
                        finite = finite && std::isfinite (buffer.getSample (ch, k));
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        worker.join();
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread worker;
};

std::unique_ptr<juce::AudioPluginInstance> preparedPlugin()
{
    juce::String error;
    auto plugin = loadBrivane (48000.0, 256, &error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin != nullptr)
        plugin->prepareToPlay (48000.0, 256);
    return plugin;
}

// The host's window around the plug-in's view, shown on the screen.
std::unique_ptr<juce::AudioProcessorEditor> openOnScreen (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (10, 10);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
    return editor;
}

// The bytes of a state chunk as the VST3 stream a host hands to setState.
struct ChunkStream : Steinberg::IBStream
{
    ChunkStream (const void* bytes, size_t size) : data (bytes, size) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numRead) override
    {
        const auto n = (Steinberg::int32) juce::jmin ((Steinberg::int64) numBytes, (Steinberg::int64) data.getSize() - position);
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) juce::jmax (0, n));
        position += juce::jmax (0, n);
        if (numRead != nullptr)
            *numRead = juce::jmax (0, n);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const Steinberg::int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (Steinberg::int64) data.getSize();
        position = juce::jlimit ((Steinberg::int64) 0, (Steinberg::int64) data.getSize(), base + pos);
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultOk;
    }

    juce::MemoryBlock data;
    Steinberg::int64 position = 0;
};
} // namespace

TEST (HostedEditor, OpensAtEachWindowSizeWhileATonePlays)
{
    // 0: no size saved, the default 125 %.
    for (const int percent : { 0, 90, 125, 200 })
    {
        auto plugin = preparedPlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->hasEditor());
        if (percent > 0)
        {
            ASSERT_TRUE (restoreHostedState (*plugin, { { "guiscaleinst", percent } }));
        }

        AudioThread audio (*plugin);
        auto editor = openOnScreen (*plugin);
        ASSERT_NE (editor, nullptr) << percent;
        pumpMessages (400); // the editor's and the processor's timers run, curves flow

        const float scale = (percent > 0 ? (float) percent : 125.0f) / 100.0f;
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (500.0f * scale)) << percent;
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (400.0f * scale)) << percent;
        EXPECT_GT (audio.blocks.load(), 20);
        EXPECT_TRUE (audio.finite.load());

        editor.reset();
        pumpMessages (20);
    }
}

TEST (HostedEditor, OpenAndCloseCyclesWhileAudioRuns)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    AudioThread audio (*plugin);

    // Mostly too short for the display's timers to run, now and then long
    // enough; closed at once or after the loop has run.
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        auto editor = openOnScreen (*plugin);
        ASSERT_NE (editor, nullptr) << cycle;
        pumpMessages (cycle % 10 == 0 ? 60 + cycle : 5);
        EXPECT_EQ (editor->getWidth(), 625) << cycle;
        editor.reset();
        pumpMessages (cycle % 2 == 0 ? 0 : 30);
    }
    EXPECT_GT (audio.blocks.load(), 50);
    EXPECT_TRUE (audio.finite.load());

    // The instance still answers as before: a host edit reaches its state.
    plugin->getParameters()[brivane::slot::soloH1 + 2]->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (pumpUntil ([&] {
        return (bool) readHostedState (*plugin).getChildWithName ("params").getProperty ("solo_h3");
    }));
}

TEST (HostedEditor, StateRestoredFromABackgroundThreadWhileItIsOpen)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    AudioThread audio (*plugin);
    auto editor = openOnScreen (*plugin);
    ASSERT_NE (editor, nullptr);
    pumpMessages (100);

    // A session's state with H3 soloed, Strength 0 and a new preset name.
    auto state = readHostedState (*plugin);
    ASSERT_TRUE (state.isValid());
    auto params = state.getChildWithName ("params");
    params.setProperty ("solo_h3", true, nullptr);
    params.setProperty ("strength", 0.0, nullptr);
    params.setProperty ("progname", "Restored", nullptr);
    const auto text = state.toXmlString();

    // Handed straight to the plug-in's component by a host thread that is
    // not the message thread, twice, while the editor's timer and the audio
    // run. (JUCE's own host would lock its message thread around the call.)
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);
    std::atomic<int> done { 0 };
    std::thread host ([&] {
        for (int i = 0; i < 2; ++i)
        {
            ChunkStream stream (text.toRawUTF8(), text.getNumBytesAsUTF8());
            component->setState (&stream);
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        }
        done = 1;
    });
    while (done.load() == 0)
        pumpMessages (5);
    host.join();

    juce::ValueTree restored;
    EXPECT_TRUE (pumpUntil ([&] {
        restored = readHostedState (*plugin).getChildWithName ("params");
        return restored.getProperty ("progname").toString() == "Restored";
    }));
    EXPECT_TRUE ((bool) restored.getProperty ("solo_h3"));
    EXPECT_EQ ((double) restored.getProperty ("strength"), 0.0);
    EXPECT_EQ (restored.getProperty ("progname").toString(), "Restored");
    EXPECT_TRUE (audio.finite.load());

    editor.reset();
    pumpMessages (20);
}
