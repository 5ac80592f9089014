/*
 * Builds the preset popup menu from the presets folder tree and carries out its items: load, save
 * under a typed name, import, export and open the folder. Menu choices arrive later in
 * presetMenuAction, which maps ids from firstPresetItem upward to the paths that menuItemFiles
 * recorded during the last build, and maps the fixed ids to their flows. Loads are posted with
 * postGuiEvent. Exports and saves append a command node to the state's "guievents" child and read
 * the outcome back from that node. Each asynchronous answer holds a SafePointer to the manager, so
 * an answer that arrives after the manager is deleted is dropped. SystemPresetDialogs supplies the
 * dialogs through JUCE alert windows, the text input dialog and a file chooser, all owned by the
 * SystemPresetDialogs object.
 */
#include "editor/PresetGUIManager.h"

#include "editor/LinkLauncher.h"
#include "editor/PluginEditor.h"
#include "editor/PresetSection.h"
#include "editor/PresetTree.h"
#include "framework/Identifiers.h"
#include "framework/PresetFiles.h"

#include <cerrno>
#include <cstring>

namespace qrel
{
namespace
{
// The prompt of the name dialog that saveCurrentProgramFlow opens. Each path separator in the
// typed name becomes a folder level below the presets folder.
const char* const savePrompt =
    "Edit the preset name here. Create preset subfolders by adding path separators (\"Category\\Presetname\").";

// The longest file name most file systems take, in bytes.
constexpr int maxFileNameBytes = 255;

// Posts the command and reads back what the processor wrote on the node.
juce::Result postExport (const juce::ValueTree& state, const juce::Identifier& command, const juce::String& path)
{
    // A fresh node with the command as its type; only this call holds it, so its properties can be
    // read back after the append.
    juce::ValueTree node (command);
    node.setProperty (id::filepath, path, nullptr);
    // The processor handles the command inside this append, so by the time it returns the node
    // already carries "exportwritten" and, on failure, "exportfailure".
    state.getChildWithName (id::guievents).appendChild (node, nullptr);
    // A missing "exportwritten" property means nothing handled the command, which is a different
    // case from a write that failed.
    if (! node.hasProperty (id::exportwritten))
        return juce::Result::fail ("nothing took the command to write it");
    if ((bool) node.getProperty (id::exportwritten))
        return juce::Result::ok();
    const auto reason = node.getProperty (id::exportfailure).toString();
    // A failed write that gave no reason still yields a non-empty message for the notice.
    return juce::Result::fail (reason.isNotEmpty() ? reason : juce::String ("unknown error"));
}
} // namespace

//==============================================================================
SystemPresetDialogs::~SystemPresetDialogs()
{
    // Closes the name dialog, questions and notices this object opened. Their callbacks do not run
    // after this.
    windows.closeAll();

    // The chooser's own overwrite question is JUCE's and lies above it on the
    // modal stack: it closes with the chooser.
    if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating(); modal != nullptr && chooserOpen)
    {
        // SafePointers, because deleting one alert window may already take others with it.
        juce::Array<juce::Component::SafePointer<juce::Component>> above;
        for (int i = 0; i < modal->getNumModalComponents(); ++i)
        {
            // Index 0 is the topmost modal component, so the walk goes downward from the top. It
            // collects the alert windows that lie above the chooser's dialog box and deletes them
            // once that box is found. When no such box is on the stack (a native chooser), nothing
            // is deleted.
            auto* c = modal->getModalComponent (i);
            if (dynamic_cast<juce::FileChooserDialogBox*> (c) != nullptr)
            {
                for (auto& a : above)
                    delete a.getComponent();
                break;
            }
            if (dynamic_cast<juce::AlertWindow*> (c) != nullptr)
                above.add (c);
        }
    }
    // The chooser goes last, after the questions stacked on it are gone.
    fileChooser.reset();
}

void SystemPresetDialogs::askForText (const std::string& title, const std::string& prompt,
                                      const std::string& initialText, juce::Component* parent, TextInputDone done)
{
    // The windows object takes the dialog, so it closes with this object.
    windows.add (showTextInputDialog (title, prompt, initialText, parent, std::move (done)));
}

bool isOkResult (int alertResult)
{
    return alertResult == 1;
}

void SystemPresetDialogs::confirm (const juce::String& title, const juce::String& message,
                                   juce::Component* associated, std::function<void (bool)> done)
{
    // The alert's integer result becomes the bool that confirm promises. 1 (" OK ") gives true;
    // any other result gives false.
    windows.showAlert (juce::MessageBoxIconType::QuestionIcon, title, message, " OK ", "Cancel", associated,
                       [done = std::move (done)] (int result) { done (isOkResult (result)); });
}

void SystemPresetDialogs::notify (const juce::String& title, const juce::String& message, juce::Component* associated)
{
    // No second button text, so the notice has " OK " alone and no callback.
    windows.showAlert (juce::MessageBoxIconType::WarningIcon, title, message, " OK ", {}, associated, nullptr);
}

void SystemPresetDialogs::chooseFile (const FileRequest& request,
                                      std::function<void (const juce::Array<juce::File>&)> done)
{
    // Replaces the chooser of any earlier import or export. The fourth argument asks for the
    // system's native dialog where one exists.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.patterns, true);
    // A save selects files and lets the chooser ask before overwriting. An open only selects
    // files.
    const int flags = request.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                         | juce::FileBrowserComponent::warnAboutOverwriting
                                   : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // Set before the launch and cleared in the callback. The destructor reads it to decide whether
    // chooser dialogs may still be on the modal stack.
    chooserOpen = true;
    // The chooser is this object's: the callback never outlives it.
    fileChooser->launchAsync (flags, [this, done = std::move (done)] (const juce::FileChooser& chooser) {
        chooserOpen = false;
        done (chooser.getResults());
    });
}

// Does nothing unless the folder exists as a directory and a launcher is set.
void SystemPresetDialogs::openFolder (const juce::File& folder)
{
    // An absolute path is never taken for one of xdg-open's options.
    if (folder.isDirectory() && juce::File::isAbsolutePath (folder.getFullPathName()) && LinkLauncher::run != nullptr)
        LinkLauncher::run ({ "xdg-open", folder.getFullPathName() });
}

//==============================================================================
PresetGUIManager::PresetGUIManager (const juce::ValueTree& stateTree, const juce::String& header,
                                    const juce::String& presetExtension, FeatureLevel level, juce::File folder,
                                    juce::Identifier loadCommand, juce::Identifier exportCommand,
                                    std::unique_ptr<PresetDialogs> dialogsToUse)
    : menuHeader (header),
      presetFolder (std::move (folder)),
      featureLevel (level),
      state (stateTree),
      dialogs (std::move (dialogsToUse)),
      presetExtensions { presetExtension }
{
    // The command identifiers are captured by value. Loading is posted and nothing is read back.
    loadPresetCallback = [this, loadCommand] (juce::String path) { postCommand (loadCommand, path); };
    // The export callback reads "state" when it is called, not when it is built, and returns the
    // outcome that postExport read back.
    exportPresetCallback = [this, exportCommand] (juce::String path) { return postExport (state, exportCommand, path); };
}

PresetGUIManager::~PresetGUIManager()
{
    // Its windows close while the rest of the manager is still whole; the
    // menu would otherwise stay, modal and answering nothing.
    dismissPresetMenu();
    dialogs.reset();
}

// Sends the command with the path through postGuiEvent on the state tree.
void PresetGUIManager::postCommand (const juce::Identifier& command, const juce::String& path)
{
    postGuiEvent (state, command, path);
}

juce::String PresetGUIManager::getPresetWildcard() const
{
    // Only the first extension is used: {"pst", "bak"} gives "*.pst", and no extensions give
    // "*.*". The menu and the export chooser use this pattern.
    return presetExtensions.empty() ? juce::String ("*.*") : "*." + presetExtensions.front();
}

juce::String PresetGUIManager::getPresetWildcards() const
{
    // Every extension, joined with ';': {"pst", "bak"} gives "*.pst;*.bak". Only the import
    // chooser uses this.
    auto patterns = getPresetWildcard();
    for (size_t i = 1; i < presetExtensions.size(); ++i)
        patterns << ";*." << presetExtensions[i];
    return patterns;
}

//==============================================================================
juce::PopupMenu PresetGUIManager::buildPresetMenu (const juce::String& currentFile)
{
    // Order of the menu: optional header, the preset tree, a separator, then the fixed items.
    juce::PopupMenu menu;
    if (menuHeader.isNotEmpty())
        menu.addSectionHeader (menuHeader);

    addPresetFolderToMenu (menu, presetFolder, getPresetWildcard(), currentFile, 0);
    menu.addSeparator();

    menu.addItem (saveItem, "save current preset..");
    // Import and export are offered only at the full feature level.
    if (featureLevel == full)
    {
        menu.addItem (importItem, "import preset..");
        menu.addItem (exportItem, "export current preset..");
    }
    menu.addItem (manageItem, juce::String ("manage presets in ") + "file manager" + "..");
    return menu;
}

void PresetGUIManager::addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder,
                                              const juce::String& pattern, const juce::String& currentFile, int depth)
{
    // Only the top call resets the map and the visited folders, so item ids start again at
    // firstPresetItem on each build.
    if (depth == 0)
    {
        menuItemFiles.clear();
        menuFolders = {};
        // The root counts as reached before any subfolder is walked.
        menuFolders.reach (folder);
    }
    // The caps are checked on entering a folder. A folder that is entered lists all of its files,
    // so the total can go past maxListedPresetFiles by up to one folder's count.
    if ((int) menuItemFiles.size() >= maxListedPresetFiles || depth > maxPresetFolderDepth)
        return;

    // Subfolders come before files, so submenus sit above a folder's own presets.
    addPresetSubfoldersToMenu (menu, folder, pattern, currentFile, depth);

    for (const auto& file : sortedPresetFiles (folder, pattern))
    {
        // Ids run on across the whole tree. If the first folder holds two files, they get 1024 and
        // 1025, and the next folder's first file gets 1026.
        const int itemId = firstPresetItem + (int) menuItemFiles.size();
        const auto path = file.getFullPathName();
        // The entry whose full path equals currentFile is shown ticked.
        menu.addItem (itemId, file.getFileNameWithoutExtension(), true, path == currentFile);
        menuItemFiles[itemId] = path;
    }
}

void PresetGUIManager::addPresetSubfoldersToMenu (juce::PopupMenu& menu, const juce::File& folder,
                                                  const juce::String& pattern, const juce::String& currentFile,
                                                  int depth)
{
    // Below the deepest level nothing is walked, so nothing is reached there.
    if (depth >= maxPresetFolderDepth)
        return;
    // menuFolders is passed so that a folder already reached is not listed a second time.
    for (const auto& sub : sortedPresetFolders (folder, menuFolders))
    {
        juce::PopupMenu subMenu;
        addPresetFolderToMenu (subMenu, sub, pattern, currentFile, depth + 1);

        // A submenu whose items are all separators, or that has no items, is dropped, so empty
        // folders do not show.
        bool hasItems = false;
        for (juce::PopupMenu::MenuItemIterator it (subMenu); it.next();)
            hasItems = hasItems || ! it.getItem().isSeparator;
        if (hasItems)
            menu.addSubMenu (sub.getFileNameWithoutExtension(), subMenu);
    }
}

void PresetGUIManager::showPresetMenu (juce::Component* target, const juce::String& currentName,
                                       const juce::String& currentFile)
{
    // Stored even when target is null; the save flow later prefills the name dialog with it.
    currentPresetName = currentName;
    if (target == nullptr)
        return;
    // The editor is kept for the save flow's undo manager, the dialogs' parent and the extra
    // item's hook. It is null when target is not inside an editor.
    editor = target->findParentComponentOfClass<PluginEditor>();

    auto menu = buildPresetMenu (currentFile);

    // Below the whole preset bar, at least as wide as it.
    juce::Component* areaComponent = target->findParentComponentOfClass<PresetSection>();
    if (areaComponent == nullptr)
        areaComponent = target;
    const auto area = areaComponent->getScreenBounds();
    // The screen width turned into the menu's units: a bar 600 wide at a scale factor of 1.5 gives
    // a minimum of 400.
    const int minimumWidth = juce::roundToInt ((float) area.getWidth() / juce::Component::getApproximateScaleFactorForComponent (target));

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (target)
                             .withTargetScreenArea (area)
                             .withMinimumWidth (minimumWidth)
                             .withMaximumNumColumns (1);

    // The callback may run after the manager is deleted; the SafePointer is then null and the
    // choice is dropped.
    juce::Component::SafePointer<PresetGUIManager> safe (this);
    // The count before showing tells whether showMenuAsync added a modal window.
    const int modalBefore = juce::Component::getNumCurrentlyModalComponents();
    menu.showMenuAsync (options, [safe] (int result) {
        // A result of 0 means the menu was dismissed without a choice.
        if (safe != nullptr && result != 0)
            safe->presetMenuAction (result);
    });
    // The menu's window is the topmost modal one from the moment it shows.
    if (juce::Component::getNumCurrentlyModalComponents() > modalBefore)
        menuWindow = juce::Component::getCurrentlyModalComponent();
}

void PresetGUIManager::dismissPresetMenu()
{
    // The pointer is cleared first, so a second call finds nothing to close.
    auto* window = menuWindow.getComponent();
    menuWindow = nullptr;
    // A window that is already gone, or no longer modal, needs nothing more.
    if (window == nullptr || ! window->isCurrentlyModal (false))
        return;
    // JUCE owns the window and deletes it once dismissed; Escape dismisses it
    // with its sub-menus and gives 0. Its look-and-feel may go with the editor.
    window->setLookAndFeel (nullptr);
    window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
}

void PresetGUIManager::presetMenuAction (const int& result)
{
    // Ids from firstPresetItem upward are preset files; all fixed items lie below that id.
    if (result >= firstPresetItem)
    {
        // An id without a file behind it loads nothing.
        const auto it = menuItemFiles.find (result);
        if (it != menuItemFiles.end() && it->second.isNotEmpty())
            loadPresetCallback (it->second);
        return;
    }

    switch (result)
    {
        case saveItem:
            // The editor's undo manager records the rename, and the preset name of the last menu
            // opening prefills the dialog.
            saveCurrentProgramFlow (editor != nullptr ? editor->getUndoManager() : nullptr, currentPresetName);
            break;
        case importItem:
            importPreset();
            break;
        case exportItem:
            exportPreset();
            break;
        case manageItem:
            // Only an existing presets folder is opened.
            if (presetFolder != juce::File() && presetFolder.isDirectory())
                dialogs->openFolder (presetFolder);
            break;
        // Handing off to the product window's hook, if an editor was found.
        case extraItem:
            if (editor != nullptr)
                editor->presetMenuExtraAction();
            break;
        default:
            break;
    }
}

//==============================================================================
void PresetGUIManager::importPreset()
{
    // Import accepts every preset extension, not only the first.
    const auto patterns = getPresetWildcards();
    // An open request with no starting file.
    PresetDialogs::FileRequest request { "Import a preset file (" + patterns + ")", {}, patterns, false };
    juce::Component::SafePointer<PresetGUIManager> safe (this);
    dialogs->chooseFile (request, [safe] (const juce::Array<juce::File>& results) {
        // Only a single chosen file is loaded; a cancel gives no files and does nothing.
        if (safe != nullptr && results.size() == 1)
            safe->loadPresetIfValid (results.getReference (0).getFullPathName());
    });
}

bool PresetGUIManager::loadPresetIfValid (const juce::String& path)
{
    // Only an absolute path to an existing file is loaded.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    if (! file.existsAsFile())
        return false;

    const auto name = file.getFileName();
    // The extension is what follows the last dot, compared without case: "Bass.PST" matches "pst".
    // A name with no dot is refused.
    const int dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return false;
    const auto extension = name.substring (dot + 1);
    for (const auto& allowed : presetExtensions)
    {
        if (extension.equalsIgnoreCase (allowed))
        {
            loadPresetCallback (path);
            return true;
        }
    }
    return false;
}

void PresetGUIManager::exportPreset()
{
    const auto programName = state.getChildWithName (id::params).getProperty (id::progname).toString();
    // The last part after either separator: "Drums/Kick" gives "Kick". With no separator both
    // searches give -1, so the substring starts at 0 and the whole name is kept.
    const auto name = programName.substring (juce::jmax (programName.lastIndexOfChar ('/'), programName.lastIndexOfChar ('\\')) + 1);

    // The chooser starts in the documents folder unless an absolute folder from an earlier export
    // was remembered.
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto lastFolder = state.getChildWithName (id::globalparams).getProperty (id::lastexportfolder).toString();
    if (lastFolder.isNotEmpty() && juce::File::isAbsolutePath (lastFolder))
        folder = juce::File (lastFolder);

    juce::File initial;
    if (folder != juce::File())
        initial = (name.isEmpty() || name == "." || name == "..") ? folder : folder.getChildFile (name);

    auto pattern = getPresetWildcard();
    if (pattern.isEmpty())
        pattern = "*";

    // A save request, so the chooser asks before overwriting a file.
    PresetDialogs::FileRequest request { "Export current preset to disk.", initial, pattern, true };
    juce::Component::SafePointer<PresetGUIManager> safe (this);
    dialogs->chooseFile (request, [safe] (const juce::Array<juce::File>& results) {
        if (safe == nullptr || results.size() != 1)
            return;
        const auto& file = results.getReference (0);
        // A failed write leaves the remembered folder as it was.
        const auto written = safe->exportPresetCallback (file.getFullPathName());
        if (written.failed())
        {
            safe->reportWriteFailure ("Preset not exported.", file, written);
            return;
        }
        // Only a successful export updates the folder the next export starts in.
        safe->state.getChildWithName (id::globalparams)
            .setProperty (id::lastexportfolder, file.getParentDirectory().getFullPathName(), nullptr);
    });
}

//==============================================================================
juce::File PresetGUIManager::fileForTypedName (const juce::String& name) const
{
    // Without a presets folder, no typed name leads anywhere.
    if (presetFolder == juce::File())
        return {};
    // A leading separator or "~" would make the name a path of its own.
    if (name.startsWithChar ('/') || name.startsWithChar ('\\') || name.startsWithChar ('~')
        || juce::File::isAbsolutePath (name))
        return {};

    juce::StringArray parts;
    // Splits on both separators, so "Bass/../x" and "Bass\..\x" are refused alike.
    parts.addTokens (name, "\\/", "");
    if (parts.contains (".."))
        return {};

    const auto file = presetFileForName (name, presetFolder);
    // The file that presetFileForName gives must still lie inside the presets folder.
    if (file == juce::File() || ! file.isAChildOf (presetFolder))
        return {};
    // Any extension on the file is replaced by the first preset extension.
    return presetExtensions.empty() ? file : file.withFileExtension (presetExtensions.front());
}

juce::String PresetGUIManager::refusalForTypedName (const juce::String& name) const
{
    // The checks run in order: empty, spaces only, where the name leads, then length.
    if (name.isEmpty())
        return "The preset name is empty. Type the name to store the preset under.";
    if (name.trim().isEmpty())
        return "The preset name is only spaces. Type the name to store the preset under.";

    const auto file = fileForTypedName (name);
    // Tells apart two kinds of refused name. "./." holds only "." parts and names no file. "../x"
    // or "/x" would lead out of the folder.
    if (file == juce::File())
    {
        // A name of "." parts alone leads nowhere, but not out of the folder.
        juce::StringArray parts;
        parts.addTokens (name, "\\/", "");
        parts.removeEmptyStrings();
        parts.removeString (".");
        const bool leadingSeparator = name.startsWithChar ('/') || name.startsWithChar ('\\') || name.startsWithChar ('~');
        // Without a presets folder, every name gets the second message.
        if (parts.isEmpty() && ! leadingSeparator && presetFolder != juce::File())
            return "\"" + name + "\" names no file. Type the name to store the preset under.";
        return "\"" + name + "\" cannot be stored in the presets folder. "
               "Use a name without \"..\" that does not start with a path separator.";
    }

    const auto stem = file.getFileNameWithoutExtension();
    // Sizes are counted in UTF-8 bytes. With the extension ".pst" (4 bytes), the stem may take 251
    // bytes, so a stem of 130 two-byte characters (260 bytes) is refused.
    const int extensionBytes = (int) (file.getFileName().getNumBytesAsUTF8() - stem.getNumBytesAsUTF8());
    if ((int) stem.getNumBytesAsUTF8() + extensionBytes > maxFileNameBytes)
        return "\"" + stem + "\" is too long for a file name: the part after the last path separator may take "
               + juce::String (maxFileNameBytes - extensionBytes) + " bytes.";
    return {};
}

void PresetGUIManager::saveCurrentProgramFlow (juce::UndoManager* undoManager, const juce::String& currentName)
{
    // The editor found when the menu was shown; null if there was none.
    juce::Component* parent = editor;
    juce::Component::SafePointer<PresetGUIManager> safe (this);
    dialogs->askForText ("Add preset to menu.", savePrompt, currentName.toStdString(), parent,
                         [safe, undoManager] (int cancelled, std::string text) {
                             if (safe != nullptr && cancelled == 0)
                                 safe->saveUnderTypedName (juce::String::fromUTF8 (text.data(), (int) text.size()),
                                                           undoManager);
                         });
}

void PresetGUIManager::saveUnderTypedName (const juce::String& name, juce::UndoManager* undoManager)
{
    // A refused name gets a notice, and nothing is written.
    const auto refusal = refusalForTypedName (name);
    if (refusal.isNotEmpty())
    {
        dialogs->notify ("Invalid preset name.", refusal, editor);
        return;
    }

    const auto target = fileForTypedName (name);
    // An existing file is overwritten only after the user confirms.
    if (target.exists())
        confirmAndStore (target, name, undoManager);
    else
        storeSavedPreset (target, undoManager);
}

void PresetGUIManager::confirmAndStore (const juce::File& target, const juce::String& typedName,
                                        juce::UndoManager* undoManager)
{
    // A file stem of "init", in any case, gets its own title and message.
    const bool init = target.getFileNameWithoutExtension().equalsIgnoreCase ("init");
    const juce::String title = init ? "Replace Init preset?" : "Replace existing preset?";
    const juce::String message =
        init ? "The Init preset gets automatically loaded when new instances of Brivane are created. Do you want to overwrite the initial settings?"
             : "\"" + typedName + "\" already exists in the presets folder. Do you want to overwrite the file?";

    juce::Component::SafePointer<PresetGUIManager> safe (this);
    // The target is copied into the callback, so the file it names outlives this call.
    dialogs->confirm (title, message, editor, [safe, target, undoManager] (bool ok) {
        if (safe != nullptr && ok)
            safe->storeSavedPreset (target, undoManager);
    });
}

void PresetGUIManager::storeSavedPreset (const juce::File& target, juce::UndoManager* undoManager)
{
    // The name the file will load under, so the bar shows what the menu lists
    // ("Drums\" is stored as the preset Drums).
    const auto name = presetNameForFile (target, presetFolder);
    auto params = state.getChildWithName (id::params);
    // The rename happens only at the full feature level and only when a "params" node exists.
    const bool rename = featureLevel == full && params.isValid();

    // The file carries the name it is stored under; the name becomes an undo
    // step only once the file is there.
    const auto previousName = params.getProperty (id::progname);
    if (rename)
        params.setProperty (id::progname, name, nullptr);
    const auto written = storePresetFile (target.getFullPathName());
    if (rename)
        params.setProperty (id::progname, previousName, nullptr);

    // On failure the previous name stays and only a notice shows.
    if (written.failed())
    {
        reportWriteFailure ("Preset not saved.", target, written);
        return;
    }

    if (rename)
    {
        // The rename and its timestamp go through the undo manager. The time is that of the
        // current undo transaction, or 0 without an undo manager.
        params.setProperty (id::progname, name, undoManager);
        const juce::int64 time = undoManager != nullptr ? undoManager->getTimeOfUndoTransaction().toMilliseconds() : 0;
        params.setProperty (id::presetundotimestamp, time, undoManager);
    }
}

juce::Result PresetGUIManager::storePresetFile (const juce::String& path)
{
    // Relative paths are refused before anything is touched on disk.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return juce::Result::fail ("not a full path");
    const juce::File file (path);
    const auto folder = file.getParentDirectory();
    // A part of the path that is a file stops the folder; making it would
    // only report that the part exists.
    for (auto part = folder; ! part.isRoot(); part = part.getParentDirectory())
    {
        if (part.isDirectory())
            break;
        if (part.exists())
            return juce::Result::fail ("its folder " + folder.getFullPathName() + " could not be made: "
                                       + juce::String (std::strerror (ENOTDIR)));
    }
    // Makes every missing folder level; succeeds when the folder already exists.
    const auto made = folder.createDirectory();
    if (made.failed())
        return juce::Result::fail ("its folder " + folder.getFullPathName() + " could not be made: "
                                   + made.getErrorMessage());
    // The write itself is the processor's export command, read back through postExport.
    return exportPresetCallback (path);
}

void PresetGUIManager::reportWriteFailure (const juce::String& title, const juce::File& file, const juce::Result& result)
{
    // The notice reads "<full path> could not be written: <reason>." under the given title.
    dialogs->notify (title, file.getFullPathName() + " could not be written: " + result.getErrorMessage() + ".", editor);
}
} // namespace qrel
