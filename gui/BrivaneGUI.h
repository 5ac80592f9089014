#pragma once

#include "editor/PluginEditor.h"
#include "editor/PresetSection.h"
#include "framework/DataTree.h"

#include <array>
#include <memory>

class BrivaneAudioProcessor;

// The product's editor window, 500 x 400 at scale 1: a top row with the
// title (which opens the about page), the display in the upper half, the
// level sliders and the global sliders in the lower half.
class BrivaneGUI : public qrel::PluginEditor
{
public:
    explicit BrivaneGUI (BrivaneAudioProcessor* processor);
    ~BrivaneGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int baseWidth = 500;
    static constexpr int baseHeight = 400;

    qrel::DataTree paramsData;
    juce::ValueTree globalParams;
    std::unique_ptr<juce::TextButton> titleButton;
    std::unique_ptr<qrel::PresetSection> presetSection;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivaneGUI)
};
