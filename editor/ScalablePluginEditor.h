#pragma once

#include "framework/DataTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace qrel
{
class PluginProcessor;

// The editor the host sees: owns the product window, laid out once at its
// base size, and draws it through a scale transform at the instance's
// "guiscaleinst" percent, so every window size shows the same layout.
class ScalablePluginEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    // The inner editor must already have its (base) size.
    ScalablePluginEditor (PluginProcessor* processor, std::unique_ptr<juce::AudioProcessorEditor> inner);
    ~ScalablePluginEditor() override;

    void resized() override;
    int getControlParameterIndex (juce::Component& component) override;
    void timerCallback() override;

    // Some hosts only take a fixed-size VST3 window: for them the size limits
    // are pinned to the current size. Tests replace the host check here.
    static std::function<bool (int hostType)> hostNeedsPinnedSize;
    bool pinsSize() const;

    // The product window; a new one may be moved in (then call resized()).
    juce::AudioProcessorEditor* getInnerEditor() const { return innerEditor.get(); }
    // Replaces the product window by one of the same base size, keeping the scale.
    void replaceInnerEditor (std::unique_ptr<juce::AudioProcessorEditor> inner);

    int hostType = 0;
    DataTree paramsTree;
    std::unique_ptr<juce::AudioProcessorEditor> innerEditor;
    int baseWidth = 0;
    int baseHeight = 0;
    float scale = 0.0f;

private:
    void applyScale (const juce::var& percent);
    void setScaledSize();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalablePluginEditor)
};
} // namespace qrel
