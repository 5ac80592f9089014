#pragma once

#include "framework/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace qrel
{
// The per-user settings file "Brivane.settings" of the default data folder,
// shared by every instance of the loaded library and created by the first
// binding. Without a usable application-data folder its values stay in memory.
SettingsFile* createSettingsFile();

// Keeps a processor's "globalparams" node and the shared settings file in
// step both ways: node changes go to the file (saved 3 s later and when the
// last binding goes), file changes reach the nodes of all instances.
class GlobalSettings : public juce::ChangeListener,
                       public juce::ValueTree::Listener
{
public:
    // Binds the "globalparams" child of the root and fills it from the file.
    explicit GlobalSettings (juce::ValueTree root);
    ~GlobalSettings() override;

    // Copies every key of the file into the node, as text.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // Copies one changed node property into the file when its text differs.
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    // The shared file object; for tests and diagnostics.
    static SettingsFile* getSharedFile() noexcept;

    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE (GlobalSettings)
};
} // namespace qrel
