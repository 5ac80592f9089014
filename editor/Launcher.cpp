#include "editor/Launcher.h"

namespace qrel
{
bool openInFileManager (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return false;

    auto process = std::make_shared<juce::ChildProcess>();
    if (! process->start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
        return false;

    // Reaped away from the message thread, so no zombie is left behind.
    juce::Thread::launch ([process] { process->waitForProcessToFinish (60000); });
    return true;
}
} // namespace qrel
