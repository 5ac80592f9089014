#pragma once

#include "editor/CachedImagePainter.h"
#include "editor/PluginEditor.h"
#include "editor/ToggleBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qrel
{
// The settings and information page: name and version, credits, build
// information, the tooltips switch, and buttons for the update page, the
// manual and two web sites. A click on its free area closes it.
class AboutScreen : public juce::Component, public PluginComponent, public juce::Button::Listener
{
public:
    explicit AboutScreen (PluginEditor* editor);
    ~AboutScreen() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // The address the update button opens.
    static juce::String updateCheckUrl();

    juce::ValueTree globalParams;
    std::unique_ptr<juce::Label> makersLabel;
    std::unique_ptr<juce::Label> creditLabel1;
    std::unique_ptr<juce::Label> creditLabel2;
    std::unique_ptr<juce::Label> buildLabel;
    std::unique_ptr<juce::TextButton> updateButton;
    std::unique_ptr<juce::TextButton> websiteButton;
    std::unique_ptr<juce::TextButton> contributorButton;
    std::unique_ptr<juce::TextButton> manualButton;
    std::unique_ptr<juce::ToggleButton> tooltipsToggle;
    std::unique_ptr<ToggleBinding> tooltipsBinding;
    CachedImagePainter backgroundPainter;

private:
    void paintBackground (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutScreen)
};
} // namespace qrel
