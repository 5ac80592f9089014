#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace qrel
{
// The top-level windows (dialogs, alerts) opened on behalf of an editor.
// Each is JUCE's to delete once answered; whatever is still open when the
// list goes is closed with it, so no window outlives the editor that opened
// it, and no later editor of the process stays blocked behind its modal state.
class OwnedWindows
{
public:
    OwnedWindows() = default;
    ~OwnedWindows();

    // Watches a window that is on the desktop.
    void add (juce::Component* window);
    // Deletes every window still open; their modal callbacks get 0.
    void closeAll();
    int getNumOpen() const;

    // A modal alert, deleted when answered: one button (result 0) or two
    // (the first gives 1, the second 0), with Return and Escape as the
    // system's alerts have them. done may be empty.
    juce::AlertWindow* showAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                  const juce::String& firstButton, const juce::String& secondButton,
                                  juce::Component* associated, std::function<void (int result)> done);

private:
    std::vector<juce::Component::SafePointer<juce::Component>> windows;

    JUCE_DECLARE_NON_COPYABLE (OwnedWindows)
};
} // namespace qrel
