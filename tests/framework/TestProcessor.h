#pragma once

#include "framework/PluginProcessor.h"

#include <functional>

namespace brivane::test
{
// A minimal product on the processor base: a few bound slots over "params".
// Slot 1 is "gain" (-10..10, default 2); slot 2 "mix" (0..1, default 0.5).
struct TestProcessor : qrel::PluginProcessor
{
    static inline const juce::Identifier gain { "gain" }, mix { "mix" };

    explicit TestProcessor (int numSlots = 32, bool initialise = true)
        : qrel::PluginProcessor (numSlots)
    {
        params.setProperty (gain, 2.0, nullptr);
        params.setProperty (mix, 0.5, nullptr);
        attachHostParameter (params, gain, &gainRange, "Gain", "gn", 1);
        attachHostParameter (params, mix, &mixRange, "Mix", "", 2);
        if (initialise)
            initialiseState();
    }

    ~TestProcessor() override
    {
        if (onDestroy)
            onDestroy();
    }

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    void handleGuiEvent (const juce::ValueTree& event) override
    {
        handledEvents.add (event.getType().toString());
        qrel::PluginProcessor::handleGuiEvent (event);
    }

    // Runs the timer tick the way the timer does, n times.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            timerCallback();
    }

    qrel::ParameterRange gainRange { { -10.0f, 10.0f }, "dB" };
    qrel::ParameterRange mixRange { { 0.0f, 1.0f }, "" };
    juce::StringArray handledEvents;
    std::function<void()> onDestroy;
};

// Records what a slot tells its listeners (the host side of a slot).
struct SlotSpy : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }

    std::vector<float> values;
    std::vector<bool> gestures; // true begin, false end
};
} // namespace brivane::test
