/*
 * Keeps weak pointers to windows opened for an editor and deletes those still open when closeAll
 * runs or the list is destroyed. Entries turn null once a window is deleted elsewhere, so add
 * prunes them and getNumOpen skips them. showAlert builds an alert with the associated component's
 * look-and-feel, registers it and makes it modal.
 */
#include "editor/OwnedWindows.h"

namespace qrel
{
OwnedWindows::~OwnedWindows()
{
    closeAll();
}

void OwnedWindows::add (juce::Component* window)
{
    // Answered windows are gone already: their places are reused.
    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (const auto& w) { return w == nullptr; }),
                   windows.end());
    if (window != nullptr)
        windows.emplace_back (window);
}

void OwnedWindows::closeAll()
{
    // A deleted modal window leaves the modal stack at once; its callback
    // follows asynchronously with 0, and callers guard against their own end.
    auto open = std::move (windows);
    // The list is emptied before anything is deleted, so windows being deleted here cannot be
    // reached through it during the loop.
    windows.clear();
    for (auto& w : open)
        delete w.getComponent();
}

int OwnedWindows::getNumOpen() const
{
    return (int) std::count_if (windows.begin(), windows.end(), [] (const auto& w) { return w != nullptr; });
}

juce::AlertWindow* OwnedWindows::showAlert (juce::MessageBoxIconType icon, const juce::String& title,
                                            const juce::String& message, const juce::String& firstButton,
                                            const juce::String& secondButton, juce::Component* associated,
                                            std::function<void (int)> done)
{
    auto& lf = associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    const int numButtons = secondButton.isEmpty() ? 1 : 2;
    auto* alert = lf.createAlertWindow (title, message, firstButton, secondButton, {}, icon, numButtons, associated);
    add (alert);
    // The final true tells JUCE to delete the alert when its modal state ends; the wrapper lets an
    // empty done be passed.
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([done = std::move (done)] (int result) {
                                if (done)
                                    done (result);
                            }),
                            true);
    return alert;
}
} // namespace qrel
