#pragma once

#include "editor/AboutScreen.h"
#include "editor/BrivaneSlider.h"
#include "editor/Buttons.h"
#include "editor/PluginEditor.h"
#include "editor/PresetSection.h"
#include "framework/DataTree.h"
#include "framework/Identifiers.h"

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
    void closeOverlay() override;

    // Opens the about page over a blocker.
    void showGlobalSettings();

    static constexpr int baseWidth = 500;
    static constexpr int baseHeight = 400;

    std::unique_ptr<qrel::AboutScreen> aboutScreen;
    std::unique_ptr<qrel::GUIBlocker> overlayBlocker;
    qrel::DataTree paramsData;
    juce::ValueTree globalParams;
    juce::ValueTree proxyTree { qrel::id::proxy };
    std::unique_ptr<juce::TextButton> titleButton;
    std::unique_ptr<qrel::PresetSection> presetSection;
    std::array<std::unique_ptr<qrel::BrivaneSlider>, 5> levelSliders;
    std::array<std::unique_ptr<qrel::BrivaneSlider>, 4> knobs;
    std::array<std::unique_ptr<juce::Label>, 4> knobLabels;

private:
    void createLevelSlider (std::unique_ptr<qrel::BrivaneSlider>& slot, const juce::String& name, const juce::String& thumbText,
                            juce::Colour barColour, const juce::Identifier& property, const juce::String& tooltip, int parameterIndex);
    void createKnob (std::unique_ptr<qrel::BrivaneSlider>& slot, const juce::String& name, const juce::Identifier& property,
                     const qrel::ParameterRange* range, const juce::String& tooltip);
    void createKnobLabel (std::unique_ptr<juce::Label>& slot, const juce::String& text, int justification, const juce::String& tooltip);
    void bindSpreadControl (const juce::var& numOutputChannels);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivaneGUI)
};
