/*
 * Drives the preset manager's menu, save, import, export and manage actions against the fixture's
 * preset tree. FakeDialogs stands in for the user and CommandLog watches the processor's guiEvents
 * tree. Each test builds a menu or calls presetMenuAction, then answers the recorded dialog
 * requests by calling their stored callbacks. It then checks the commands posted, the files on
 * disk and the program name in params. The manager owns its fake, so tests reach it through the
 * raw dialogs pointer, which makeManager resets each time it builds a manager.
 */
#include "editor/LinkLauncher.h"
#include "editor/PresetGUIManager.h"
#include "framework/Identifiers.h"
#include "tests/editor/PresetFixture.h"
#include "tests/framework/TestProcessor.h"

#include <cerrno>
#include <cstring>

namespace
{
// Answers in place of the user: requests are recorded, replies given by the test.
struct FakeDialogs : qrel::PresetDialogs
{
    // One pending askForText call; a test replies through done, as saveAs does with result 0 and
    // the name for OK, or 1 and an empty string for cancel.
    struct TextRequest
    {
        std::string title, prompt, initial;
        qrel::TextInputDone done;
    };
    struct Question
    {
        juce::String title, message;
        std::function<void (bool)> done;
    };
    struct Chooser
    {
        FileRequest request;
        std::function<void (const juce::Array<juce::File>&)> done;
    };

    // Stores the request and returns at once, so the manager's flow stays paused until the test
    // calls done; the parent component is ignored.
    void askForText (const std::string& title, const std::string& prompt, const std::string& initial,
                     juce::Component*, qrel::TextInputDone done) override
    {
        texts.push_back ({ title, prompt, initial, std::move (done) });
    }
    void confirm (const juce::String& title, const juce::String& message, juce::Component*,
                  std::function<void (bool)> done) override
    {
        questions.push_back ({ title, message, std::move (done) });
    }
    void notify (const juce::String& title, const juce::String& message, juce::Component*) override
    {
        // Title and message are joined with ": ", so a test can compare a whole notice as one
        // string, as FailedExportSaysWhyAndRemembersNoFolder does.
        notices.add (title + ": " + message);
    }
    void chooseFile (const FileRequest& request, std::function<void (const juce::Array<juce::File>&)> done) override
    {
        choosers.push_back ({ request, std::move (done) });
    }
    void openFolder (const juce::File& folder) override { openedFolders.add (folder); }

    // Requests are kept in call order, so tests use [0] for the first and back() for the newest.
    std::vector<TextRequest> texts;
    std::vector<Question> questions;
    std::vector<Chooser> choosers;
    juce::StringArray notices;
    juce::Array<juce::File> openedFolders;
};

// Records the commands posted into "guievents" (the processor runs and removes them).
struct CommandLog : juce::ValueTree::Listener
{
    // Only additions are logged, as type plus filepath, so the processor removing the command
    // afterwards does not affect the record.
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
    {
        commands.add (child.getType().toString() + " " + child.getProperty (qrel::id::filepath).toString());
    }
    juce::StringArray commands;
};

// Each test gets a fresh tree from PresetTreeFixture plus a processor and a manager built over the
// presets folder.
struct PresetMenu : PresetTreeFixture
{
    std::unique_ptr<brivane::test::TestProcessor> processor;
    std::unique_ptr<qrel::PresetGUIManager> manager;
    // Points into the manager's fake and is valid only while that manager lives;
    // RepliesAfterTheManagerIsGoneAreIgnored moves the fake's contents out before resetting the
    // manager.
    FakeDialogs* dialogs = nullptr;
    CommandLog log;
    juce::ValueTree params;

    void SetUp() override
    {
        PresetTreeFixture::SetUp();
        processor = std::make_unique<brivane::test::TestProcessor>();
        // A ValueTree copy shares its data, so setting properties on params changes the
        // processor's own tree that the manager reads.
        params = processor->params;
        makeManager (presets);
    }

    // Replaces both manager and dialogs; adding the log again does nothing, since a juce listener
    // list holds each listener only once.
    void makeManager (const juce::File& folder)
    {
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        // The manager gets the processor's pluginData, the preset extension, the folder, the
        // command types to post for load and export, and takes ownership of the fake.
        manager = std::make_unique<qrel::PresetGUIManager> (processor->pluginData, "", "brvnpreset", qrel::PresetGUIManager::full,
                                                            folder, qrel::id::loadprogram, qrel::id::exportprogram,
                                                            std::move (fake));
        processor->guiEvents.addListener (&log);
    }

    // The listener comes off before the processor that owns guiEvents is destroyed, and the
    // manager goes before the processor whose pluginData it was built from.
    void TearDown() override
    {
        processor->guiEvents.removeListener (&log);
        manager.reset();
        processor.reset();
        PresetTreeFixture::TearDown();
    }

    // The menu as lines "path/of/sub-menus/text=id", fixed items included.
    static void flatten (const juce::PopupMenu& menu, const juce::String& prefix, juce::StringArray& lines)
    {
        // Recurses into sub-menus with the sub-menu text added to the prefix, so Kick with id 1025
        // under Drums becomes "Drums/Kick=1025"; separators become "--" and a ticked item gets
        // "*".
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.add (prefix + "--");
            else if (item.subMenu != nullptr)
                flatten (*item.subMenu, prefix + item.text + "/", lines);
            else
                lines.add (prefix + item.text + "=" + juce::String (item.itemID) + (item.isTicked ? "*" : ""));
        }
    }

    // currentFile picks the item to tick; lines are joined with single spaces, so whole menus
    // compare as one string.
    juce::String menuText (const juce::String& currentFile = {})
    {
        juce::StringArray lines;
        flatten (manager->buildPresetMenu (currentFile), {}, lines);
        return lines.joinIntoString (" ");
    }

    // Chooses "save current preset.." and types the name into the dialog.
    void saveAs (const juce::String& name, bool cancel = false)
    {
        // The flow must call askForText before returning, or the assertion ends the helper; the
        // dialog's initial name comes from progname.
        manager->saveCurrentProgramFlow (processor->undoManager.get(), params[qrel::id::progname].toString());
        ASSERT_FALSE (dialogs->texts.empty());
        auto request = std::move (dialogs->texts.back());
        dialogs->texts.pop_back();
        // A cancel sends result 1 with an empty name.
        request.done (cancel ? 1 : 0, cancel ? std::string() : name.toStdString());
    }
};

// Save, import, export and manage keep ids 1, 2, 3 and 9. The separator before them shows only
// when the menu has presets, as the empty-folder test shows.
const char* const fixedItems = "-- save current preset..=1 import preset..=2 export current preset..=3 manage presets in file manager..=9";

TEST_F (PresetMenu, ShowsTheTreeInNaturalOrderWithSubMenusFirst)
{
    // Preset ids count up from 1024 in menu order, sub-menus first. "Pads.old" appears as "Pads",
    // and notes.txt, the empty folders and at7, one level too deep, are left out; a2 is ticked
    // because it is the current file.
    EXPECT_EQ (menuText (path ("a2")),
               juce::String ("Deep/L2/L3/L4/L5/L6/at6=1024 Drums/Kick=1025 Drums/Snare=1026 Pads/Warm=1027 "
                             "Init=1028 a2=1029* a10=1030 B1=1031 ")
                   + fixedItems);
    // menuItemFiles maps each preset id to its full path; the fixed items are not in it, hence 8.
    EXPECT_EQ (manager->menuItemFiles.size(), 8u);
    EXPECT_EQ (manager->menuItemFiles[1024], path ("Deep/L2/L3/L4/L5/L6/at6"));
    EXPECT_EQ (manager->menuItemFiles[1031], path ("B1"));

    // Rebuilt from disk each time, ids from 1024 again.
    presets.getChildFile ("Drums").deleteRecursively();
    // With Drums gone, every later id moves down: Pads/Warm drops from 1027 to 1025.
    EXPECT_EQ (menuText(), juce::String ("Deep/L2/L3/L4/L5/L6/at6=1024 Pads/Warm=1025 Init=1026 a2=1027 a10=1028 B1=1029 ")
                               + fixedItems);
    EXPECT_EQ (manager->menuItemFiles.size(), 6u);
}

// Every link below points back at the presets root, so a walk that followed links would never end;
// the menu must match the one with no links.
TEST_F (PresetMenu, LinksLeadIntoEachRealFolderOnce)
{
    // Six loops at the top (6^6 folders on the way down for a walk that
    // follows them), loops further down and a link sorted before its target:
    // the menu is the one without them.
    for (auto name : { "Loop1", "Loop2", "Loop3", "Loop4", "Loop5", "Loop6", "Drums/Back", "Deep/L2/L3/Up" })
        ASSERT_TRUE (presets.createSymbolicLink (presets.getChildFile (name), true)) << name;
    ASSERT_TRUE (presets.getChildFile ("Drums").createSymbolicLink (presets.getChildFile ("A Drums"), true));

    EXPECT_EQ (menuText(),
               juce::String ("Deep/L2/L3/L4/L5/L6/at6=1024 Drums/Kick=1025 Drums/Snare=1026 Pads/Warm=1027 "
                             "Init=1028 a2=1029 a10=1030 B1=1031 ")
                   + fixedItems);
    EXPECT_EQ (manager->menuItemFiles[1025], path ("Drums/Kick"));
}

// Only an empty folder chain remains, so no preset item and no separator are shown.
TEST_F (PresetMenu, EmptyOrMissingFolderLeavesTheFixedItemsOnly)
{
    presets.deleteRecursively();
    presets.getChildFile ("Hollow/Inner").createDirectory();
    EXPECT_EQ (menuText(), "save current preset..=1 import preset..=2 export current preset..=3 manage presets in file manager..=9");

    // A manager with no folder still shows the fixed items, but managing opens nothing.
    makeManager ({});
    EXPECT_EQ (menuText(), "save current preset..=1 import preset..=2 export current preset..=3 manage presets in file manager..=9");
    manager->presetMenuAction (qrel::PresetGUIManager::manageItem);
    EXPECT_TRUE (dialogs->openedFolders.isEmpty());
}

TEST_F (PresetMenu, ActionTable)
{
    // Builds the menu first, because presetMenuAction looks preset ids up in the menuItemFiles
    // this fills; 1029 is then a2.
    menuText();
    manager->presetMenuAction (1029);
    EXPECT_EQ (log.commands, juce::StringArray ("loadprogram " + path ("a2")));

    // Ids without a file, and unknown ids, do nothing.
    for (int result : { 1032, 5000, 4, 10, -1 })
        manager->presetMenuAction (result);
    EXPECT_EQ (log.commands.size(), 1);
    EXPECT_TRUE (dialogs->texts.empty() && dialogs->choosers.empty());

    manager->presetMenuAction (qrel::PresetGUIManager::manageItem);
    EXPECT_EQ (dialogs->openedFolders, juce::Array<juce::File> (presets));

    manager->presetMenuAction (qrel::PresetGUIManager::saveItem);
    ASSERT_EQ (dialogs->texts.size(), 1u);
    EXPECT_EQ (dialogs->texts[0].title, "Add preset to menu.");
    EXPECT_EQ (dialogs->texts[0].prompt,
               "Edit the preset name here. Create preset subfolders by adding path separators (\"Category\\Presetname\").");

    manager->presetMenuAction (qrel::PresetGUIManager::importItem);
    manager->presetMenuAction (qrel::PresetGUIManager::exportItem);
    ASSERT_EQ (dialogs->choosers.size(), 2u);
    // Import asks for a file to open, export for a file to save.
    EXPECT_FALSE (dialogs->choosers[0].request.save);
    EXPECT_TRUE (dialogs->choosers[1].request.save);
}

TEST_F (PresetMenu, SavesIntoSubFoldersAndRenamesUndoably)
{
    params.setProperty (qrel::id::progname, "Init", nullptr);
    // The save dialog starts from currentPresetName, which is set here because the test has no
    // editor to keep it.
    manager->currentPresetName = "Init"; // as the editor keeps it
    manager->presetMenuAction (qrel::PresetGUIManager::saveItem); // the dialog starts from the current name
    EXPECT_EQ (dialogs->texts.back().initial, "Init");
    dialogs->texts.clear();

    // Opens a transaction so the rename made by the save forms a single step that one undo
    // reverts.
    processor->undoManager->beginNewTransaction();
    // Backslashes in the typed name become sub-folders, so New/Sub is created under the presets
    // folder.
    saveAs ("New\\Sub\\Kick");

    const auto written = presets.getChildFile ("New/Sub/Kick.brvnpreset");
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_EQ (log.commands, juce::StringArray ("exportprogram " + written.getFullPathName()));
    EXPECT_EQ (params[qrel::id::progname].toString(), "New\\Sub\\Kick");
    EXPECT_GT ((juce::int64) params[qrel::id::presetundotimestamp], 0);
    EXPECT_TRUE (dialogs->questions.empty());

    // The rename is one undo step.
    processor->undoManager->undo();
    EXPECT_EQ (params[qrel::id::progname].toString(), "Init");
}

// An existing preset gets a general question; Init gets its own warning, because it is loaded into
// new instances.
TEST_F (PresetMenu, AsksBeforeReplacingAnExistingPreset)
{
    const struct
    {
        const char* name;
        const char* title;
        const char* message;
    } cases[] = {
        { "Drums\\Kick", "Replace existing preset?",
          "\"Drums\\Kick\" already exists in the presets folder. Do you want to overwrite the file?" },
        { "Init", "Replace Init preset?",
          "The Init preset gets automatically loaded when new instances of Brivane are created. Do you want to overwrite the initial settings?" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs->questions.clear();
        log.commands.clear();

        // Reset each round, so the name checks cannot see what the previous case saved.
        params.setProperty (qrel::id::progname, "a2", nullptr);
        saveAs (c.name);
        ASSERT_EQ (dialogs->questions.size(), 1u);
        EXPECT_EQ (dialogs->questions[0].title, c.title);
        EXPECT_EQ (dialogs->questions[0].message, c.message);
        // The name follows the file: not while asking, nor after "Cancel".
        EXPECT_EQ (params[qrel::id::progname].toString(), "a2");

        // Declining posts nothing and keeps the old name; the test then answers the same request
        // again with yes.
        dialogs->questions[0].done (false);
        EXPECT_TRUE (log.commands.isEmpty());
        EXPECT_EQ (params[qrel::id::progname].toString(), "a2");

        dialogs->questions[0].done (true);
        // The expected path swaps backslashes for slashes to match the folders the name maps to.
        EXPECT_EQ (log.commands, juce::StringArray ("exportprogram " + path (juce::String (c.name).replaceCharacter ('\\', '/'))));
        EXPECT_EQ (params[qrel::id::progname].toString(), c.name);
    }
    // The overwritten file is a real preset now.
    EXPECT_NE (presets.getChildFile ("Init.brvnpreset").loadFileAsString(), "not a state");
}

TEST_F (PresetMenu, CancelledOrUnsafeNamesChangeNothing)
{
    params.setProperty (qrel::id::progname, "a2", nullptr);
    saveAs ("Whatever", true);
    EXPECT_TRUE (dialogs->notices.isEmpty());

    // Each name refused with the reason that fits it.
    const auto outside = "Use a name without \"..\" that does not start with a path separator.";
    const struct
    {
        const char* name;
        const char* says;
    } cases[] = {
        { "/tmp/outside", outside },
        { "..\\outside", outside },
        { "Drums\\..\\..\\outside", outside },
        { "~/outside", outside },
        { "\\\\", outside },
        { "", "The preset name is empty." },
        { ".", "\".\" names no file." },
        { "./.", "\"./.\" names no file." },
        { "   ", "The preset name is only spaces." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.name + "\"");
        dialogs->notices.clear();
        saveAs (c.name);
        ASSERT_EQ (dialogs->notices.size(), 1);
        EXPECT_TRUE (dialogs->notices[0].startsWith ("Invalid preset name.")) << dialogs->notices[0];
        EXPECT_TRUE (dialogs->notices[0].contains (c.says)) << dialogs->notices[0];
        // Reasons other than the outside one must not mention "..", so each notice names only its
        // own fault.
        if (juce::String (c.says) != outside)
        {
            EXPECT_FALSE (dialogs->notices[0].contains ("\"..\"")) << dialogs->notices[0];
        }
    }
    EXPECT_TRUE (log.commands.isEmpty());
    EXPECT_TRUE (dialogs->questions.empty());
    EXPECT_EQ (params[qrel::id::progname].toString(), "a2");
    // None of the escaping names wrote a file one level above the presets folder.
    EXPECT_FALSE (presets.getParentDirectory().getChildFile ("outside.brvnpreset").exists());
}

// A choice loads only if it is exactly one existing file whose extension matches regardless of
// case; several files or an empty choice post nothing.
TEST_F (PresetMenu, ImportAcceptsOnlyExistingPresetFiles)
{
    auto elsewhere = presets.getParentDirectory().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    const auto capitals = elsewhere.getChildFile ("Loud.BRVNPRESET");
    const auto other = elsewhere.getChildFile ("Loud.xml");
    const auto bare = elsewhere.getChildFile ("Loud");
    for (auto& f : { capitals, other, bare })
        f.replaceWithText ("x");

    const struct
    {
        juce::Array<juce::File> chosen;
        bool loads;
    } cases[] = {
        { { capitals }, true },
        { { juce::File (path ("a2")) }, true },
        { { other }, false },
        { { bare }, false },
        { { elsewhere.getChildFile ("Gone.brvnpreset") }, false },
        { { capitals, juce::File (path ("a2")) }, false }, // several
        { {}, false },                                      // cancelled
    };

    for (const auto& c : cases)
    {
        log.commands.clear();
        dialogs->choosers.clear();
        manager->presetMenuAction (qrel::PresetGUIManager::importItem);
        ASSERT_EQ (dialogs->choosers.size(), 1u);
        EXPECT_EQ (dialogs->choosers[0].request.title, "Import a preset file (*.brvnpreset)");
        EXPECT_EQ (dialogs->choosers[0].request.patterns, "*.brvnpreset");
        dialogs->choosers[0].done (c.chosen);
        if (c.loads)
            EXPECT_EQ (log.commands, juce::StringArray ("loadprogram " + c.chosen[0].getFullPathName()));
        else
            EXPECT_TRUE (log.commands.isEmpty()) << c.chosen.size();
    }
    elsewhere.deleteRecursively();
}

// With no remembered folder, the proposed file is the name's last backslash part in the user's
// documents folder.
TEST_F (PresetMenu, ExportProposesThePresetNameAndRemembersTheFolder)
{
    auto globals = processor->globalParams;
    globals.removeProperty (qrel::id::lastexportfolder, nullptr);
    params.setProperty (qrel::id::progname, "Drums\\Kick", nullptr);

    manager->presetMenuAction (qrel::PresetGUIManager::exportItem);
    ASSERT_EQ (dialogs->choosers.size(), 1u);
    const auto& first = dialogs->choosers[0].request;
    EXPECT_EQ (first.title, "Export current preset to disk.");
    EXPECT_EQ (first.patterns, "*.brvnpreset");
    EXPECT_EQ (first.initialFile,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Kick"));

    auto target = presets.getParentDirectory().getChildFile ("shared/Kick.brvnpreset");
    target.getParentDirectory().createDirectory();
    dialogs->choosers[0].done ({ target });
    EXPECT_EQ (log.commands, juce::StringArray ("exportprogram " + target.getFullPathName()));
    EXPECT_TRUE (target.existsAsFile());
    // A written export stores its folder in globalParams for the next export to start from.
    EXPECT_EQ (globals[qrel::id::lastexportfolder].toString(), target.getParentDirectory().getFullPathName());

    // The next export starts in that folder; a cancelled one changes nothing.
    manager->presetMenuAction (qrel::PresetGUIManager::exportItem);
    // The second export starts in the folder of the first; the cancelled reply after it posts
    // nothing.
    EXPECT_EQ (dialogs->choosers[1].request.initialFile, target.getParentDirectory().getChildFile ("Kick"));
    dialogs->choosers[1].done ({});
    EXPECT_EQ (log.commands.size(), 1);
    target.getParentDirectory().deleteRecursively();
}

TEST_F (PresetMenu, FailedExportSaysWhyAndRemembersNoFolder)
{
    auto globals = processor->globalParams;
    globals.setProperty (qrel::id::lastexportfolder, presets.getFullPathName(), nullptr);

    manager->presetMenuAction (qrel::PresetGUIManager::exportItem);
    ASSERT_EQ (dialogs->choosers.size(), 1u);
    // Writing below a plain file fails, so the notice carries the system message for ENOTDIR.
    const auto target = presets.getChildFile ("notes.txt/Kick.brvnpreset"); // notes.txt is a file
    dialogs->choosers[0].done ({ target });

    EXPECT_EQ (dialogs->notices, juce::StringArray ("Preset not exported.: " + target.getFullPathName()
                                                    + " could not be written: " + juce::String (std::strerror (ENOTDIR)) + "."));
    // The folder remembered before the failed export is kept.
    EXPECT_EQ (globals[qrel::id::lastexportfolder].toString(), presets.getFullPathName());
}

TEST_F (PresetMenu, RepliesAfterTheManagerIsGoneAreIgnored)
{
    // a2 exists, so this save waits on a confirmation that is answered only after the manager is
    // gone.
    saveAs ("a2"); // existing: waits for the confirmation
    manager->presetMenuAction (qrel::PresetGUIManager::saveItem);
    manager->presetMenuAction (qrel::PresetGUIManager::importItem);
    manager->presetMenuAction (qrel::PresetGUIManager::exportItem);

    // The fake outlives the manager that owned it, as a window would.
    auto pending = std::move (*dialogs);
    manager.reset();
    log.commands.clear();

    pending.questions.at (0).done (true);
    pending.texts.at (0).done (0, "Fresh");
    pending.choosers.at (0).done ({ juce::File (path ("a2")) });
    pending.choosers.at (1).done ({ juce::File (path ("a10")) });
    EXPECT_TRUE (log.commands.isEmpty());
    EXPECT_FALSE (presets.getChildFile ("Fresh.brvnpreset").exists());
}
} // namespace

namespace
{
// Swaps LinkLauncher::run for a recorder and puts the real one back at the end.
TEST_F (PresetMenu, ManagePresetsOpensTheFolderWithoutAShell)
{
    juce::StringArray launched;
    const auto realRun = qrel::LinkLauncher::run;
    qrel::LinkLauncher::run = [&launched] (const juce::StringArray& args) {
        launched = args;
        return true;
    };

    // Built without a dialogs object, so the manage action takes the manager's own path through
    // LinkLauncher::run.
    qrel::PresetGUIManager system (processor->pluginData, "", "brvnpreset", qrel::PresetGUIManager::full, presets,
                                   qrel::id::loadprogram, qrel::id::exportprogram);
    system.presetMenuAction (qrel::PresetGUIManager::manageItem);
    // The program and the folder arrive as separate arguments, not as one command line.
    EXPECT_EQ (launched, juce::StringArray (juce::String ("xdg-open"), presets.getFullPathName()));

    // Gone in the meantime: nothing is started.
    launched.clear();
    // Once the folder is gone, the manage action starts nothing.
    presets.deleteRecursively();
    system.presetMenuAction (qrel::PresetGUIManager::manageItem);
    EXPECT_TRUE (launched.isEmpty());

    qrel::LinkLauncher::run = realRun;
}
} // namespace
