#pragma once

#include "editor/OwnedWindows.h"
#include "editor/PresetTree.h"
#include "editor/TextInputDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qrel
{
class PluginEditor;

// What the preset manager asks of the user. The editor uses the system's
// windows (SystemPresetDialogs), which close when it is deleted; tests
// answer in their place.
class PresetDialogs
{
public:
    PresetDialogs() = default;
    PresetDialogs (const PresetDialogs&) = default;
    PresetDialogs& operator= (const PresetDialogs&) = default;
    virtual ~PresetDialogs() = default;

    // One line of text (the preset name dialog).
    virtual void askForText (const std::string& title, const std::string& prompt, const std::string& initialText,
                             juce::Component* parent, TextInputDone done) = 0;
    // A question answered with " OK " (true) or "Cancel" (false).
    virtual void confirm (const juce::String& title, const juce::String& message, juce::Component* associated,
                          std::function<void (bool ok)> done) = 0;
    // A notice with " OK " alone.
    virtual void notify (const juce::String& title, const juce::String& message, juce::Component* associated) = 0;

    struct FileRequest
    {
        juce::String title;
        juce::File initialFile;
        juce::String patterns;
        bool save = false; // save (warning about overwriting) or open
    };
    // A file chooser; done gets the chosen files (none when cancelled).
    virtual void chooseFile (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> done) = 0;
    // Shows an existing folder in the system's file manager.
    virtual void openFolder (const juce::File& folder) = 0;
};

// The system's windows: the name dialog, alert windows and file choosers.
// They belong to this object: whatever is still open goes with it.
class SystemPresetDialogs : public PresetDialogs
{
public:
    ~SystemPresetDialogs() override;

    void askForText (const std::string& title, const std::string& prompt, const std::string& initialText,
                     juce::Component* parent, TextInputDone done) override;
    void confirm (const juce::String& title, const juce::String& message, juce::Component* associated,
                  std::function<void (bool ok)> done) override;
    void notify (const juce::String& title, const juce::String& message, juce::Component* associated) override;
    void chooseFile (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> done) override;
    void openFolder (const juce::File& folder) override;

    // The chooser of the latest import or export; the next one replaces it.
    std::unique_ptr<juce::FileChooser> fileChooser;
    // The name dialog, questions and notices still open.
    OwnedWindows windows;

private:
    bool chooserOpen = false;
};

// True for the result of an OK/Cancel alert window that means OK: JUCE's
// alert windows give 1 for the first button.
bool isOkResult (int alertResult);

// The editor side of the preset files: builds the preset menu from the
// folder tree and carries out its items (load, save, import, export, open
// the folder). Preset contents are never touched here: loading and writing
// are "guievents" commands that the processor runs inside the append.
class PresetGUIManager : public juce::Component
{
public:
    enum FeatureLevel
    {
        full = 0 // import and export in the menu; a save renames the current preset
    };

    // Fixed menu items.
    enum MenuId
    {
        saveItem = 1,
        importItem = 2,
        exportItem = 3,
        manageItem = 9,
        extraItem = 10,
        firstPresetItem = 1024
    };

    PresetGUIManager (const juce::ValueTree& state, const juce::String& menuHeader,
                      const juce::String& presetExtension, FeatureLevel level, juce::File presetFolder,
                      juce::Identifier loadCommand, juce::Identifier exportCommand,
                      std::unique_ptr<PresetDialogs> dialogs = std::make_unique<SystemPresetDialogs>());
    ~PresetGUIManager() override;

    // Builds the menu and shows it at target (below the whole preset bar when
    // target lies in one), then returns; the chosen item is carried out later.
    void showPresetMenu (juce::Component* target, const juce::String& currentName, const juce::String& currentFile);
    // Closes the menu showPresetMenu opened, if it is still open.
    void dismissPresetMenu();
    // The menu as showPresetMenu shows it; fills menuItemFiles.
    juce::PopupMenu buildPresetMenu (const juce::String& currentFile);
    // Carries out one chosen menu item.
    void presetMenuAction (const int& result);
    // Asks for a name and stores the current state as that preset.
    void saveCurrentProgramFlow (juce::UndoManager* undoManager, const juce::String& currentName);

    juce::String getPresetWildcard() const;
    juce::String getPresetWildcards() const;
    // Posts the load of an imported file when it exists and has a preset extension.
    bool loadPresetIfValid (const juce::String& path);
    // Makes the folder of a saved preset and posts its export; the result
    // says whether the file was written, and why not.
    juce::Result storePresetFile (const juce::String& path);

    // Where a typed preset name would be stored: an empty File when the name
    // would lead outside the presets folder (absolute, "..") or names no file.
    juce::File fileForTypedName (const juce::String& name) const;
    // Why a typed name cannot be stored (the notice's text); empty when it can.
    juce::String refusalForTypedName (const juce::String& name) const;

    juce::String menuHeader;
    juce::String currentPresetName;
    juce::File presetFolder;
    FeatureLevel featureLevel;
    std::function<void (juce::String)> loadPresetCallback;
    // Posts the export and gives its outcome.
    std::function<juce::Result (juce::String)> exportPresetCallback;
    PluginEditor* editor = nullptr;
    juce::ValueTree state;
    std::unique_ptr<PresetDialogs> dialogs;
    std::map<int, juce::String> menuItemFiles;
    std::vector<juce::String> presetExtensions;

private:
    void addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, const juce::String& pattern,
                                const juce::String& currentFile, int depth);
    void addPresetSubfoldersToMenu (juce::PopupMenu& menu, const juce::File& folder, const juce::String& pattern,
                                    const juce::String& currentFile, int depth);
    void postCommand (const juce::Identifier& command, const juce::String& path);
    void importPreset();
    void exportPreset();
    void saveUnderTypedName (const juce::String& name, juce::UndoManager* undoManager);
    void confirmAndStore (const juce::File& target, const juce::String& typedName, juce::UndoManager* undoManager);
    void storeSavedPreset (const juce::File& target, juce::UndoManager* undoManager);
    void reportWriteFailure (const juce::String& title, const juce::File& file, const juce::Result& result);

    // The window of the menu last shown; JUCE owns it.
    juce::Component::SafePointer<juce::Component> menuWindow;
    // The folders the menu being built has reached (each real folder once).
    PresetFolderVisits menuFolders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetGUIManager)
};
} // namespace qrel
