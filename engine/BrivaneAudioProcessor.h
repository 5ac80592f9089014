#pragma once

#include "framework/PluginProcessor.h"

// The product's processor. Audio passes through until the engine lands.
class BrivaneAudioProcessor : public qrel::PluginProcessor
{
public:
    BrivaneAudioProcessor();

    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    double getTailLengthSeconds() const override { return 0.2; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
};
