// The preset bar in an editor window on the virtual display, driven with
// mouse events injected through the window's peer. Snapshots of the bar and
// of the open menu go to tests/editor/gallery/presets under the build tree.
#include "editor/ColourIds.h"
#include "editor/PluginEditor.h"
#include "editor/PresetGUIManager.h"
#include "editor/PresetSection.h"
#include "editor/TextInputDialog.h"
#include "framework/Identifiers.h"
#include "gui/BrivaneGUI.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/PresetFixture.h"
#include "tests/framework/TestProcessor.h"
#include "tests/gui/ProductWindow.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LockedFolder.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/SnapshotPng.h"

#include <cerrno>
#include <optional>
#include <cstring>
#include <unistd.h>

namespace
{
// Alert windows (notices, questions) on the desktop.
juce::Array<juce::AlertWindow*> openAlerts()
{
    // Walks every top-level window by index and keeps only the alert windows (notices and
    // questions), so an empty array means none is open; callers compare the size with one to catch
    // a doubled notice.
    juce::Array<juce::AlertWindow*> alerts;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* a = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            alerts.add (a);
    return alerts;
}

// Types the name into the open name dialog and confirms it with Return.
void confirmName (const juce::String& name)
{
    // The topmost name dialog is the one the save item just opened; if there is none, ASSERT_NE
    // records the failure and returns from this helper only, so the caller goes on and fails on
    // its own later checks.
    auto* dialog = qrel::TextInputDialog::getTopmost();
    ASSERT_NE (dialog, nullptr);
    dialog->getField().setText (name);
    // Return is delivered through the dialog's own peer, as a real key press arrives, and the
    // pumped messages then let the confirmation run before the caller looks at the result.
    dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
}

// A plugin editor holding one preset bar and its own preset manager, counting the calls that reach
// its extra-item hook.
struct BarEditor : qrel::PluginEditor
{
    explicit BarEditor (qrel::PluginProcessor& p) : qrel::PluginEditor (&p)
    {
        // The manager is created before the bar is built, with the full menu, the "brvnpreset"
        // extension and the product's presets folder, so every test here saves into and steps
        // through the same folder the fixture fills.
        presetManager = std::make_unique<qrel::PresetGUIManager> (pluginData, "", "brvnpreset", qrel::PresetGUIManager::full,
                                                                  qrel::getPresetsFolder(), qrel::id::loadprogram,
                                                                  qrel::id::exportprogram);
        bar = std::make_unique<qrel::PresetSection> (this);
        addAndMakeVisible (*bar);
        // In a 500 x 300 editor the bar spans x 150..346 and y 5..23, so its centre is (248, 14);
        // centreOf results for its children fall inside that strip.
        setSize (500, 300);
        bar->setBounds (150, 5, 196, 18);
    }

    // The bar is released in the body, so it is gone before the base editor and its preset manager
    // are torn down.
    ~BarEditor() override { bar.reset(); }

    // Each call counts once, so after one extra-item action the count is exactly 1.
    void presetMenuExtraAction() override { ++extraActions; }

    std::unique_ptr<qrel::PresetSection> bar;
    int extraActions = 0;
};

// Opens a BarEditor as a temporary desktop window over a freshly filled presets tree, with a
// PeerMouse that sends clicks through the window's peer.
struct PresetBar : PresetTreeFixture
{
    std::unique_ptr<brivane::test::TestProcessor> processor;
    std::unique_ptr<BarEditor> editor;
    std::unique_ptr<PeerMouse> mouse;

    void SetUp() override
    {
        PresetTreeFixture::SetUp();
        processor = std::make_unique<brivane::test::TestProcessor>();
        // The folder is emptied first, so only the six presets written below exist and the
        // stepping order is known.
        presets.deleteRecursively();

        // Real presets, each naming a different gain.
        float gain = -4.0f;
        for (auto name : { "Init", "a2", "a10", "B1", "Drums/Kick", "Drums/Snare" })
        {
            processor->params.setProperty (brivane::test::TestProcessor::gain, gain += 1.0f, nullptr);
            juce::MemoryBlock data;
            // The state is taken after the gain changes, so each file holds its own gain; the
            // parent folder is made first so the two Drums presets can be written.
            processor->getStateInformation (data);
            auto file = presets.getChildFile (juce::String (name) + ".brvnpreset");
            file.getParentDirectory().createDirectory();
            file.replaceWithData (data.getData(), data.getSize());
        }
        // With cycling over all presets on, stepping runs across the whole tree, including the
        // Drums sub-folder; one test turns it off to stay within a folder.
        processor->globalParams.setProperty (qrel::id::cycleallpresets, true, nullptr);
        // Starting at a2 makes the first "next" land on a10, after a2 in the order the bar steps
        // through.
        processor->params.setProperty (qrel::id::progname, "a2", nullptr);

        editor = std::make_unique<BarEditor> (*processor);
        editor->setTopLeftPosition (40, 40);
        // A temporary window gets a real peer, which the injected mouse and key events need.
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        // Menus close at once while no window of the process has the focus.
        editor->toFront (true);
        pumpMessages();
        // The mouse is made only once the window is on the desktop and its messages have been
        // pumped.
        mouse = std::make_unique<PeerMouse> (*editor);
    }

    void TearDown() override
    {
        // Menus and name dialogs close first, while the editor they belong to still exists; the
        // rest is torn down in the reverse order of SetUp.
        juce::PopupMenu::dismissAllActiveMenus();
        // getTopmost yields null once no dialog is left, which ends the loop.
        while (auto* d = qrel::TextInputDialog::getTopmost())
            delete d;
        pumpMessages();
        mouse.reset();
        editor.reset();
        processor.reset();
        PresetTreeFixture::TearDown();
    }

    // The preset name as the processor holds it; sub-folders appear separated by a backslash, as
    // in "Drums\Kick".
    juce::String progname() const { return processor->params[qrel::id::progname].toString(); }

    // A left click at a point of the editor, through its window.
    void click (juce::Point<int> where)
    {
        // The real pointer goes there too: menus ask the display where it is.
        juce::Desktop::setMousePosition (editor->localPointToGlobal (where));
        // The event goes through the editor's peer at the editor-local point, as a real click
        // would.
        mouse->click (*editor, where.toFloat());
    }

    juce::Point<int> centreOf (juce::Component& c) const
    {
        // Converts the centre of any descendant into editor coordinates, the space click() and the
        // PeerMouse expect.
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    // The open popup menu's window, or null.
    static juce::Component* openMenu()
    {
        // The first visible desktop window that is modal at any depth counts as the menu; name
        // dialogs are modal too, so they are excluded here, and null means nothing else is open.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->isVisible() && c->isCurrentlyModal (false)
                                                    && dynamic_cast<qrel::TextInputDialog*> (c) == nullptr)
                return c;
        return nullptr;
    }

    static void writeSnapshot (juce::Component& c, const juce::String& name, float scale)
    {
        // Each snapshot goes to the presets gallery folder under the name, "@", the scale and "x",
        // so the same view at several scales gives separate files.
        brivane::test::writeSnapshotPng (c.createComponentSnapshot (c.getLocalBounds(), true, scale),
                                         juce::File (BRIVANE_GALLERY_DIR).getChildFile ("presets"),
                                         name + "@" + juce::String (scale) + "x");
    }
};

TEST_F (PresetBar, ClickOnTheNameOpensTheMenuBelowTheWholeBar)
{
    auto& bar = *editor->bar;
    click (centreOf (*bar.nameLabel));
    EXPECT_EQ (openMenu(), nullptr); // not while the click may still become a double-click
    // The menu opens only after the double-click window has passed, so the test waits for it
    // instead of checking at once.
    pumpUntil ([] { return openMenu() != nullptr; });

    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    // The menu is at least as wide as the whole bar, its left edge within 8 px of the bar's, and
    // its top no more than 2 px above the bar's bottom.
    EXPECT_GE (menu->getWidth(), bar.getWidth());
    EXPECT_NEAR (menu->getScreenX(), bar.getScreenX(), 8);
    EXPECT_GE (menu->getScreenY(), bar.getScreenBounds().getBottom() - 2);
    // A single click opens the menu without starting a name edit.
    EXPECT_FALSE (bar.nameLabel->isBeingEdited());

    for (float scale : { 1.0f, 2.0f })
        writeSnapshot (*menu, "menu", scale);

    // Clicks on the "i" reach the info button underneath, and open no menu.
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu must be gone before the next click, or that click would only close it.
    ASSERT_TRUE (pumpUntil ([] { return openMenu() == nullptr; }));
    click (centreOf (*bar.infoLabel));
    // The info button shows its editor in a CallOutBox added to the editor, so finding such a
    // child shows that the click reached it.
    EXPECT_TRUE (pumpUntil ([this] {
        for (auto* child : editor->getChildren())
            if (dynamic_cast<juce::CallOutBox*> (child) != nullptr)
                return true;
        return false;
    }));
    EXPECT_EQ (openMenu(), nullptr);
}

TEST_F (PresetBar, DoubleClickEditsTheNameUndoably)
{
    auto& bar = *editor->bar;
    const auto where = centreOf (*bar.nameLabel);
    mouse->doubleClick (*editor, where.toFloat());
    // Pumping past the double-click timeout gives a pending single-click menu time to appear, so
    // the next check can prove that none did.
    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 100);

    EXPECT_EQ (openMenu(), nullptr);
    ASSERT_TRUE (bar.nameLabel->isBeingEdited());

    // A fresh transaction makes the rename a single undo step, so one undo brings back "a2".
    processor->undoManager->beginNewTransaction();
    auto* field = bar.nameLabel->getCurrentTextEditor();
    field->setText ("Renamed", false);
    // Return is sent to the window's peer and reaches whatever has the keyboard focus, so the
    // field must hold the focus first.
    ASSERT_TRUE (pumpUntil ([field] { return field->hasKeyboardFocus (false); }));
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([this] { return progname() == "Renamed"; }));

    // Undo restores both the stored name and the text the label shows.
    processor->undoManager->undo();
    pumpMessages();
    EXPECT_EQ (progname(), "a2");
    EXPECT_EQ (bar.nameLabel->getText(), "a2");
}

TEST_F (PresetBar, PreviousAndNextLoadTheNeighbours)
{
    auto& bar = *editor->bar;
    // The fixture saved a10 with gain -1, so this value proves that its file was loaded, not just
    // its name shown.
    const float gainOf_a10 = -1.0f;

    click (centreOf (*bar.nextButton));
    EXPECT_EQ (progname(), "a10");
    EXPECT_FLOAT_EQ ((float) processor->params[brivane::test::TestProcessor::gain], gainOf_a10);

    // From a10 the steps go to B1 and then into the sub-folder, whose first entry is Drums\Kick.
    click (centreOf (*bar.nextButton));
    click (centreOf (*bar.nextButton));
    EXPECT_EQ (progname(), "Drums\\Kick"); // wrapped round into the sub-folder

    // With cycling off, stepping back from Drums\Kick stays inside Drums and wraps to its last
    // entry, Drums\Snare.
    processor->globalParams.setProperty (qrel::id::cycleallpresets, false, nullptr);
    click (centreOf (*bar.prevButton));
    EXPECT_EQ (progname(), "Drums\\Snare");

    // A name without a file behind it goes nowhere.
    processor->params.setProperty (qrel::id::progname, "Renamed", nullptr);
    click (centreOf (*bar.nextButton));
    EXPECT_EQ (progname(), "Renamed");
}

// Kick and kick are two files here: three clicks on "next" from Init visit
// each once and come back to Init.
TEST_F (PresetBar, NextVisitsNamesThatDifferOnlyInCaseOnceEach)
{
    // Only Init remains, beside two copies of it whose names differ only in case.
    presets.getChildFile ("Drums").deleteRecursively();
    for (auto name : { "a2", "a10", "B1" })
        presets.getChildFile (juce::String (name) + ".brvnpreset").deleteFile();
    for (auto name : { "Kick", "kick" })
        ASSERT_TRUE (presets.getChildFile ("Init.brvnpreset").copyFileTo (presets.getChildFile (juce::String (name) + ".brvnpreset")));
    processor->params.setProperty (qrel::id::progname, "Init", nullptr);

    juce::StringArray visited;
    // Three clicks from Init should go round the three files and end on Init again.
    for (int i = 0; i < 3; ++i)
    {
        click (centreOf (*editor->bar->nextButton));
        visited.add (progname());
    }
    EXPECT_EQ (visited[2], "Init");
    // A case-sensitive sort puts "Init" before "Kick" before "kick", so the joined list shows each
    // name once.
    visited.sort (false);
    EXPECT_EQ (visited.joinIntoString (","), "Init,Kick,kick");
}

TEST_F (PresetBar, DescriptionEditorWritesEveryChangeUndoably)
{
    auto& bar = *editor->bar;
    // With no description the info button has no tooltip.
    EXPECT_EQ (bar.infoButton->getTooltip(), "");

    bar.showInfoEditor();
    pumpMessages();
    qrel::PresetInfoEditor* info = nullptr;
    // The info editor is the first child of the CallOutBox on the editor; if no such box exists,
    // info stays null and the assertion stops the test.
    for (auto* child : editor->getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            info = dynamic_cast<qrel::PresetInfoEditor*> (box->getChildComponent (0));
    ASSERT_NE (info, nullptr);

    // Both inserts below fall into this one transaction, so a single undo clears the whole
    // description.
    processor->undoManager->beginNewTransaction();
    info->textEditor->insertTextAtCaret ("Warm");
    pumpMessages(); // the text editor tells its listeners asynchronously
    EXPECT_EQ (processor->params[qrel::id::presetdesc].toString(), "Warm");
    info->textEditor->insertTextAtCaret (" pad");
    pumpMessages();
    EXPECT_EQ (processor->params[qrel::id::presetdesc].toString(), "Warm pad");
    // The tooltip follows the stored description after every change.
    EXPECT_EQ (bar.infoButton->getTooltip(), "Warm pad");

    // Both keystrokes fell into one step here; the open box keeps its text.
    processor->undoManager->undo();
    EXPECT_EQ (processor->params[qrel::id::presetdesc].toString(), "");
    EXPECT_EQ (bar.infoButton->getTooltip(), "");
    // The undo changes the stored value and the tooltip but not the text in the open box.
    EXPECT_EQ (info->textEditor->getText(), "Warm pad");
}

// The save item with the system's own windows: the name dialog, then the
// OK/Cancel question, answered with the keys a person presses.
TEST_F (PresetBar, SaveThroughTheNameDialogAndTheQuestion)
{
    auto& manager = *editor->presetManager;
    // The menu is opened once so the manager knows its editor, then dismissed before the save item
    // is used directly.
    editor->openPresetMenu (editor->bar->nameLabel.get()); // the manager learns its editor
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([] { return openMenu() == nullptr; });

    // Runs the save item and answers its name dialog: the dialog must start with the current name
    // and sit centred on the editor within 2 px.
    const auto ask = [&] (const juce::String& name) {
        manager.presetMenuAction (qrel::PresetGUIManager::saveItem);
        auto* dialog = qrel::TextInputDialog::getTopmost();
        // A missing dialog records a failure and returns, leaving the rest of the test to fail on
        // its own checks.
        EXPECT_NE (dialog, nullptr);
        if (dialog == nullptr)
            return;
        EXPECT_EQ (dialog->getField().getText(), progname());
        EXPECT_NEAR (dialog->getScreenBounds().getCentreX(), editor->getScreenBounds().getCentreX(), 2);
        dialog->getField().setText (name);
        // Only the first save is photographed, once at each of the two scales.
        if (name == "Drums\\Fresh")
            for (float scale : { 1.0f, 2.0f })
                writeSnapshot (*dialog, "name-dialog", scale);
        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();
    };
    // The open alert window, answered with a key.
    const auto answer = [] (int keyCode) {
        juce::AlertWindow* alert = nullptr;
        pumpUntil ([&alert] {
            alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return alert != nullptr;
        });
        ASSERT_NE (alert, nullptr);
        alert->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        pumpMessages();
    };

    // Result 10 goes to the editor's hook.
    manager.presetMenuAction (qrel::PresetGUIManager::extraItem);
    // The extra item reaches the editor's hook exactly once.
    EXPECT_EQ (editor->extraActions, 1);

    // A backslash in the typed name makes a sub-folder path: the file is written as Drums/Fresh
    // while the name keeps the backslash.
    ask ("Drums\\Fresh");
    const auto fresh = presets.getChildFile ("Drums/Fresh.brvnpreset");
    EXPECT_TRUE (pumpUntil ([&] { return fresh.existsAsFile(); }));
    EXPECT_EQ (progname(), "Drums\\Fresh");
    // Stepping finds the new preset where the name put it.
    click (centreOf (*editor->bar->nextButton));
    EXPECT_EQ (progname(), "Drums\\Kick");

    const auto a10 = presets.getChildFile ("a10.brvnpreset");
    // The modification time before the cancelled overwrite; an unchanged time shows the file was
    // left alone.
    const auto before = a10.getLastModificationTime();
    processor->params.setProperty (brivane::test::TestProcessor::gain, 7.5, nullptr);
    ask ("a10");
    answer (juce::KeyPress::escapeKey);
    EXPECT_EQ (a10.getLastModificationTime(), before);
    // Cancelling the overwrite keeps the earlier name, since no file was written.
    EXPECT_EQ (progname(), "Drums\\Kick"); // no file, no new name

    ask ("a10");
    answer (juce::KeyPress::returnKey);
    // The gain is reset before loading, so reading 7.5 proves that the overwrite stored the new
    // state.
    processor->params.setProperty (brivane::test::TestProcessor::gain, 0.0, nullptr);
    processor->loadPresetFile (a10);
    EXPECT_FLOAT_EQ ((float) processor->params[brivane::test::TestProcessor::gain], 7.5f);
}

// Saves the file system refuses, typed into the real name dialog: the name
// and the undo history stay, one notice names the file and the reason, and
// no file (nor a temporary one) is left.
TEST_F (PresetBar, RefusedSavesChangeNothingAndSaySoOnce)
{
    // The manager is given its editor directly instead of through the menu.
    editor->presetManager->editor = editor.get();
    // A plain file under the presets folder, used below as the folder part of a name.
    presets.getChildFile ("notes.txt").replaceWithText ("not a folder");
    // With the ".brvnpreset" suffix the last part is 261 characters long; the folder part alone is
    // 300.
    const auto longPart = juce::String::repeatedString ("x", 250);
    const auto longFolder = juce::String::repeatedString ("f", 300);

    // Each case gives the typed name (backslash), the expected file path (slash), the notice title
    // and text it must contain, and whether to lock the folder or limit the file size.
    const struct
    {
        const char* what;
        juce::String name, file, title, says;
        bool lock = false, sizeLimit = false;
    } cases[] = {
        { "read-only presets folder", "Fresh", "Fresh", "Preset not saved.", {}, true },
        { "last part too long", longPart, longPart, "Invalid preset name.", "too long for a file name" },
        { "folder part too long", longFolder + "\\Kick", longFolder + "/Kick", "Preset not saved.", std::strerror (ENAMETOOLONG) },
        { "folder part is a file", "notes.txt\\Kick", "notes.txt/Kick", "Preset not saved.", std::strerror (ENOTDIR) },
        { "file-size limit", "Fresh", "Fresh", "Preset not saved.", std::strerror (EFBIG), false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from "a2" with no undo history, so the checks below see only this
        // attempt.
        processor->params.setProperty (qrel::id::progname, "a2", nullptr);
        processor->undoManager->clearUndoHistory();
        const auto target = presets.getChildFile (c.file + ".brvnpreset");
        juce::String says = c.says;
        {
            // The lock and the size limit live only inside this block and end after the name is
            // confirmed, before the results are checked.
            std::optional<brivane::test::LockedFolder> lock;
            if (c.lock)
            {
                lock.emplace (presets);
                // An empty reason means the folder could not be locked; the case is recorded as
                // failed and skipped, and leaving the block drops the lock.
                if (lock->reason.isEmpty())
                {
                    ADD_FAILURE() << "the presets folder could not be made read-only here";
                    continue;
                }
                // For the locked folder the notice must carry the reason the lock reported, not a
                // fixed message.
                says = lock->reason;
            }

            editor->presetManager->presetMenuAction (qrel::PresetGUIManager::saveItem);
            std::optional<brivane::test::FileSizeLimit> limit;
            // The limit starts after the dialog opens and before the name is confirmed, so it
            // applies to the save alone.
            if (c.sizeLimit)
                limit.emplace (16);
            confirmName (c.name);
        }
        pumpMessages();

        EXPECT_EQ (progname(), "a2");
        EXPECT_FALSE (processor->undoManager->canUndo());
        EXPECT_EQ (processor->undoManager->getNumActionsInCurrentTransaction(), 0);
        // Neither the target nor any leftover .tmp file anywhere below the folder may exist after
        // a refusal.
        EXPECT_FALSE (target.exists());
        EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);

        const auto alerts = openAlerts();
        // Exactly one notice is open, so a refusal is never announced twice.
        ASSERT_EQ (alerts.size(), 1);
        EXPECT_EQ (alerts[0]->getName(), c.title);
        EXPECT_TRUE (alerts[0]->getDescription().contains (says)) << alerts[0]->getDescription();
        // An invalid name is reported by the typed name, the other refusals by the full path of
        // the target file.
        const auto named = c.title == juce::String ("Invalid preset name.") ? longPart : target.getFullPathName();
        EXPECT_TRUE (alerts[0]->getDescription().contains (named)) << alerts[0]->getDescription();
        // Return closes the notice, after which no alert may remain.
        alerts[0]->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();
        EXPECT_TRUE (openAlerts().isEmpty());
    }
}

TEST_F (PresetBar, LongNameSnapshot)
{
    processor->params.setProperty (qrel::id::progname, "Drums\\Acoustic kits\\A very long preset name that ends here", nullptr);
    pumpMessages();
    for (float scale : { 1.0f, 1.25f, 2.0f })
        writeSnapshot (*editor->bar, "bar-long-name", scale);
    // The label keeps the whole long name; only the picture shows how it is fitted into the bar.
    EXPECT_EQ (editor->bar->nameLabel->getText(), "Drums\\Acoustic kits\\A very long preset name that ends here");
}
} // namespace

namespace
{
using ProductWindow = WithProductWindow;

// In the product's window the preset name's centre sits exactly on the middle column and the bar
// ends above the spectrum display.
TEST_F (ProductWindow, CarriesThePresetBarCentredInTheTopRow)
{
    auto* window = gui;
    ASSERT_NE (window->presetSection, nullptr);
    ASSERT_NE (window->presetManager, nullptr);

    // The preset name's centre on the window's centre line, in the top row
    // above the display.
    auto& name = *window->presetSection->nameLabel;
    const auto centre = window->getLocalPoint (&name, name.getLocalBounds().getCentre());
    // Integer halves: a window 600 px wide puts the name's centre at x 300.
    EXPECT_EQ (centre.x, window->getWidth() / 2);
    EXPECT_LE (window->presetSection->getBottom(), window->spectrumDisplay->getY());
    EXPECT_EQ (window->presetManager->presetFolder, qrel::getPresetsFolder());

    // The product's processor names its start preset, and the bar follows.
    EXPECT_TRUE (pumpUntil ([&] { return name.getText() == params()[qrel::id::progname].toString(); }));
    params().setProperty (qrel::id::progname, "Bass\\Warm", nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return name.getText() == "Bass\\Warm"; }));
}
} // namespace

namespace
{
// The product's editor as a host opens it, with the windows it opens on the
// desktop beside it.
struct EditorWindows : WithProcessor
{
    // The product's scalable editor as the host opens it; gui() reaches the inner window that a
    // rebuild replaces.
    std::unique_ptr<qrel::ScalablePluginEditor> editor;

    void SetUp() override { open(); }

    void TearDown() override
    {
        editor.reset();
        pumpMessages();
    }

    // Null when the inner editor is not the product's window; a rebuild gives a new pointer, which
    // rebuild() waits for.
    BrivaneGUI* gui() const { return dynamic_cast<BrivaneGUI*> (editor->getInnerEditor()); }
    juce::String progname() const { return params()[qrel::id::progname].toString(); }

    void open()
    {
        editor = openEditor();
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        editor->toFront (true);
        pumpMessages();
        // Links the manager to the window the way opening the preset bar's menu does, so its save
        // and export items have an editor.
        gui()->presetManager->editor = gui(); // as the preset bar's menu sets it
    }

    // Desktop windows other than the editor.
    int strayWindows() const
    {
        // Counts every desktop window other than the editor, so zero means each window the editor
        // opened has gone.
        int n = 0;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i) != editor.get())
                ++n;
        return n;
    }

    // A click on a control of the window, through its peer.
    void click (juce::Component& c)
    {
        // Sends a move with no button, a press with the left button and a release, all with one
        // timestamp, at the control's centre in editor coordinates.
        const auto at = editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        auto* peer = editor->getPeer();
        const auto time = juce::Time::currentTimeMillis();
        for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        {
            // The global modifiers are set to match each event, so code reading them sees the same
            // button state, and cleared afterwards so no button seems held.
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        }
        juce::ModifierKeys::currentModifiers = {};
        pumpMessages();
    }

    // A colour-scheme change: the window replaces itself.
    bool rebuild()
    {
        // Toggles the colour scheme, "Other" to "Another" and anything else to "Other", so the
        // property always changes and the window rebuilds itself.
        const auto* old = gui();
        const auto scheme = globals()[qrel::id::guicolorscheme].toString();
        globals().setProperty (qrel::id::guicolorscheme, scheme == "Other" ? "Another" : "Other", nullptr);
        const bool rebuilt = pumpUntil ([&] { return gui() != old; });
        // The new window is linked to the manager as opening the menu would; the result reports
        // whether a new window appeared.
        gui()->presetManager->editor = gui();
        return rebuilt;
    }

    // True when a click on the bypass button reaches the window: it switches
    // bypass, or closes the about page that a rebuild keeps open.
    bool takesAClick()
    {
        // With the about page open a click should close it; otherwise it should toggle bypass, so
        // the check depends on which state comes first.
        const bool overlay = gui()->overlayBlocker != nullptr;
        const bool before = (bool) params()[qrel::id::bypass];
        click (*gui()->bypassButton);
        return overlay ? gui()->overlayBlocker == nullptr : (bool) params()[qrel::id::bypass] != before;
    }
};

// The first descendant of root of that type (with that text, for buttons).
template <typename Type>
Type* findInside (juce::Component& root, const juce::String& buttonText = {})
{
    // Searches depth first, checking each child before its descendants; a button matches only when
    // its text equals buttonText, so with the default empty text only buttons with no text match.
    for (auto* c : root.getChildren())
    {
        if (auto* t = dynamic_cast<Type*> (c))
        {
            if constexpr (std::is_base_of_v<juce::Button, Type>)
            {
                if (t->getButtonText() == buttonText)
                    return t;
            }
            else
            {
                return t;
            }
        }
        if (auto* t = findInside<Type> (*c, buttonText))
            return t;
    }
    return nullptr;
}

// Every window the editor opens goes with it, when the host closes the editor
// or a colour-scheme change rebuilds it; the next editor takes a click at once.
TEST_F (EditorWindows, CloseWithTheEditorThatOpenedThem)
{
    // A preset named Existing makes saving or exporting under that name ask before overwriting.
    qrel::getPresetsFolder().getChildFile ("Existing.brvnpreset").replaceWithText ("x");

    // Each row opens one kind of window; only the menu closes on a click outside, so only it skips
    // the blocked-click check.
    const struct
    {
        const char* what;
        std::function<void (BrivaneGUI&)> openIt;
        bool aClickOutsideClosesIt = false;
    } windows[] = {
        { "preset menu", [] (BrivaneGUI& g) { g.openPresetMenu (g.presetSection->nameLabel.get()); }, true },
        { "name dialog", [] (BrivaneGUI& g) { g.presetManager->presetMenuAction (qrel::PresetGUIManager::saveItem); } },
        { "overwrite question", [] (BrivaneGUI& g) {
             g.presetManager->presetMenuAction (qrel::PresetGUIManager::saveItem);
             confirmName ("Existing");
         } },
        { "notice", [] (BrivaneGUI& g) {
             g.presetManager->presetMenuAction (qrel::PresetGUIManager::saveItem);
             // Confirming an empty name brings up a notice rather than saving.
             confirmName ("");
         } },
        { "file chooser", [] (BrivaneGUI& g) { g.presetManager->presetMenuAction (qrel::PresetGUIManager::exportItem); } },
        { "file chooser's overwrite question", [] (BrivaneGUI& g) {
             // The export chooser opens in the presets folder, so "Existing.brvnpreset" is already
             // there and saving it asks first.
             g.globalParams.setProperty (qrel::id::lastexportfolder, qrel::getPresetsFolder().getFullPathName(), nullptr);
             g.presetManager->presetMenuAction (qrel::PresetGUIManager::exportItem);
             pumpMessages();
             auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
             ASSERT_NE (box, nullptr);
             auto* browser = findInside<juce::FileBrowserComponent> (*box);
             ASSERT_NE (browser, nullptr);
             browser->setFileName ("Existing.brvnpreset");
             // The save button is found by the text the browser uses for its action.
             auto* save = findInside<juce::TextButton> (*box, browser->getActionVerb());
             ASSERT_NE (save, nullptr);
             save->triggerClick();
             pumpMessages();
             ASSERT_NE (dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()), nullptr);
         } },
        { "about page's alert", [] (BrivaneGUI& g) {
             // The about page's manual button opens an alert on top of the settings page.
             g.showGlobalSettings();
             g.aboutScreen->buttonClicked (g.aboutScreen->manualButton.get());
         } },
    };

    // Every window is tried once with the editor closed by the host and once with a rebuild: seven
    // windows, two ways each, fourteen rounds.
    for (const bool rebuilt : { false, true })
        for (const auto& w : windows)
        {
            SCOPED_TRACE (juce::String (w.what) + (rebuilt ? ", rebuilt" : ", closed"));
            w.openIt (*gui());
            pumpMessages();
            // At least one extra window and a modal component must exist, or the round would prove
            // nothing.
            ASSERT_GE (strayWindows(), 1);
            ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
            if (! w.aClickOutsideClosesIt)
            {
                EXPECT_FALSE (takesAClick()) << "blocked while the window is open";
            }

            if (rebuilt)
            {
                ASSERT_TRUE (rebuild());
            }
            else
            {
                // After the editor goes the desktop must be empty, and a fresh editor is opened
                // for the next round.
                editor.reset();
                pumpMessages();
                EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
                open();
            }

            // Whichever way the window went, nothing stray or modal may remain, and the next
            // window takes a click at once.
            EXPECT_EQ (strayWindows(), 0);
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
            EXPECT_TRUE (takesAClick());
        }
}

// A name still being edited in the bar when the window goes keeps its text,
// as it does when the field loses the focus.
TEST_F (EditorWindows, OpenNameEditKeepsItsText)
{
    for (const bool rebuilt : { false, true })
    {
        SCOPED_TRACE (rebuilt ? "rebuilt" : "closed");
        auto& label = *gui()->presetSection->nameLabel;
        // The typed text is put into the field directly and never confirmed, so only closing or
        // rebuilding can commit it.
        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText (rebuilt ? "Typed before the rebuild" : "Typed before closing", false);

        if (rebuilt)
        {
            ASSERT_TRUE (rebuild());
        }
        else
        {
            editor.reset();
            open();
        }
        // The typed text becomes the stored name in both cases.
        EXPECT_EQ (progname(), rebuilt ? "Typed before the rebuild" : "Typed before closing");
    }
}

// Small faults met while trying the preset flow, one row each.
TEST_F (EditorWindows, SmallMends)
{
    auto folder = qrel::getPresetsFolder();
    // Returns the single notice's description, or a count such as "2 alerts", and deletes every
    // alert so later rows start with none.
    const auto notice = [] {
        const auto alerts = openAlerts();
        // The description is the title, ". " and the message.
        const auto text = alerts.size() == 1 ? alerts[0]->getDescription() : juce::String (alerts.size()) + " alerts";
        for (auto* a : alerts)
            delete a;
        return text;
    };
    const auto save = [this] (const juce::String& name) {
        gui()->presetManager->presetMenuAction (qrel::PresetGUIManager::saveItem);
        confirmName (name);
    };
    // The old file is removed first, so the check sees only this save: one file named Drums and
    // the name shown as Drums.
    const auto savedUnderOneName = [&] (const juce::String& typed) {
        folder.getChildFile ("Drums.brvnpreset").deleteFile();
        save (typed);
        pumpMessages();
        return folder.getChildFile ("Drums.brvnpreset").existsAsFile() && progname() == "Drums"
               && gui()->presetSection->nameLabel->getText() == "Drums";
    };

    const struct
    {
        const char* what;
        std::function<bool()> holds;
    } rows[] = {
        { "an empty name is refused as empty", [&] {
             save ("");
             const auto text = notice();
             // The text starts with the title, the joining ". " and the empty-name message, and
             // must not contain a quoted "..".
             return text.startsWith ("Invalid preset name.. The preset name is empty.") && ! text.contains ("\"..\"");
         } },
        { "Drums\\ is saved and shown as Drums", [&] { return savedUnderOneName ("Drums\\"); } },
        { "Drums/ is saved and shown as Drums", [&] { return savedUnderOneName ("Drums/"); } },
        { "the folder opens in the file manager", [&] {
             // Searches the built menu for the manage item and checks its text.
             const auto menu = gui()->presetManager->buildPresetMenu ({});
             for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                 if (it.getItem().itemID == qrel::PresetGUIManager::manageItem)
                     return it.getItem().text == "manage presets in file manager..";
             return false;
         } },
        { "the name dialog takes the product's look and scale", [&] {
             gui()->presetManager->presetMenuAction (qrel::PresetGUIManager::saveItem);
             auto* dialog = qrel::TextInputDialog::getTopmost();
             if (dialog == nullptr)
                 return false;
             // The OK button must be 24 px times the window's scale, within 1 px, so at scale 1.5
             // it is 36 px high.
             const float scale = editor->scale;
             const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
             const auto& ok = dialog->getOkButton();
             // The dialog's corner pixel, the OK button's colour and the field's typeface must
             // match the product's colours and font.
             const bool looks = image.getPixelAt (4, 4) == gui()->getColour (cid::dialogbg, {})
                                && ok.findColour (juce::TextButton::buttonColourId) == gui()->getColour (cid::selectionmain, {})
                                && dialog->getField().getFont().getTypefaceName() == "Kelmor"
                                && std::abs (ok.getScreenBounds().getHeight() - juce::roundToInt (24.0f * scale)) <= 1;
             for (float s : { 1.0f, 2.0f })
                 brivane::test::writeSnapshotPng (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, s),
                                                  juce::File (BRIVANE_GALLERY_DIR).getChildFile ("presets"),
                                                  "name-dialog-product@" + juce::String (s) + "x");
             // The dialog is deleted here, so no window stays open for the next row.
             delete dialog;
             return looks;
         } },
        { "a window sized 0 x 0 keeps its last scale", [&] {
             // Off the desktop, as a host embeds it: a desktop window is never below 1 x 1.
             auto embedded = openEditor();
             // The inner transform before the resize; a 0 x 0 size must leave it unchanged and it
             // must not be singular.
             const auto before = embedded->getInnerEditor()->getTransform();
             embedded->setSize (0, 0);
             return embedded->getInnerEditor()->getTransform() == before && ! before.isSingularity();
         } },
        { "a spectrum display of zero width paints nothing", [&] {
             auto& display = *gui()->spectrumDisplay;
             const auto bounds = display.getBounds();
             // The image is 8 px wide while the display is 0 px wide, so any painting would show
             // up as a visible pixel.
             display.setSize (0, bounds.getHeight());
             juce::Image image (juce::Image::ARGB, 8, bounds.getHeight(), true);
             {
                 juce::Graphics g (image);
                 display.paint (g);
                 display.paintOverChildren (g);
             }
             // The display gets its bounds back before the pixels are checked, so later rows see
             // the real layout whatever this row finds.
             display.setBounds (bounds);
             for (int y = 0; y < image.getHeight(); ++y)
                 for (int x = 0; x < image.getWidth(); ++x)
                     if (image.getPixelAt (x, y).getAlpha() != 0)
                         return false;
             return true;
         } },
    };

    // Every row runs, and a failing one is reported by its description.
    for (const auto& row : rows)
        EXPECT_TRUE (row.holds()) << row.what;
}
} // namespace
