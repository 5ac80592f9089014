#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qrel
{
// The editor side of the preset system: builds the preset menu and carries
// out what is picked there. So far only what the editor base calls; the menu
// itself comes with the preset bar.
class PresetGUIManager : public juce::Component
{
public:
    ~PresetGUIManager() override = default;

    // Shows the preset menu at target, remembering currentName.
    void showPresetMenu (juce::Component* target, const juce::String& currentName, const juce::String& currentFile)
    {
        juce::ignoreUnused (target, currentFile);
        currentPresetName = currentName;
    }

    juce::String currentPresetName;
};
} // namespace qrel
