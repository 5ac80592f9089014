// The preset bar in an editor window on the virtual display, driven with
// mouse events injected through the window's peer. Snapshots of the bar and
// of the open menu go to tests/editor/gallery/presets under the build tree.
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
#include "tests/support/PeerMouse.h"
#include "tests/support/SnapshotPng.h"

namespace
{
struct BarEditor : qrel::PluginEditor
{
    explicit BarEditor (qrel::PluginProcessor& p) : qrel::PluginEditor (&p)
    {
        presetManager = std::make_unique<qrel::PresetGUIManager> (pluginData, "", "brvnpreset", qrel::PresetGUIManager::full,
                                                                  qrel::getPresetsFolder(), qrel::id::loadprogram,
                                                                  qrel::id::exportprogram);
        bar = std::make_unique<qrel::PresetSection> (this);
        addAndMakeVisible (*bar);
        setSize (500, 300);
        bar->setBounds (150, 5, 196, 18);
    }

    ~BarEditor() override { bar.reset(); }

    void presetMenuExtraAction() override { ++extraActions; }

    std::unique_ptr<qrel::PresetSection> bar;
    int extraActions = 0;
};

struct PresetBar : PresetTreeFixture
{
    std::unique_ptr<brivane::test::TestProcessor> processor;
    std::unique_ptr<BarEditor> editor;
    std::unique_ptr<PeerMouse> mouse;

    void SetUp() override
    {
        PresetTreeFixture::SetUp();
        processor = std::make_unique<brivane::test::TestProcessor>();
        presets.deleteRecursively();

        // Real presets, each naming a different gain.
        float gain = -4.0f;
        for (auto name : { "Init", "a2", "a10", "B1", "Drums/Kick", "Drums/Snare" })
        {
            processor->params.setProperty (brivane::test::TestProcessor::gain, gain += 1.0f, nullptr);
            juce::MemoryBlock data;
            processor->getStateInformation (data);
            auto file = presets.getChildFile (juce::String (name) + ".brvnpreset");
            file.getParentDirectory().createDirectory();
            file.replaceWithData (data.getData(), data.getSize());
        }
        processor->globalParams.setProperty (qrel::id::cycleallpresets, true, nullptr);
        processor->params.setProperty (qrel::id::progname, "a2", nullptr);

        editor = std::make_unique<BarEditor> (*processor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        // Menus close at once while no window of the process has the focus.
        editor->toFront (true);
        pumpMessages();
        mouse = std::make_unique<PeerMouse> (*editor);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        while (auto* d = qrel::TextInputDialog::getTopmost())
            delete d;
        pumpMessages();
        mouse.reset();
        editor.reset();
        processor.reset();
        PresetTreeFixture::TearDown();
    }

    juce::String progname() const { return processor->params[qrel::id::progname].toString(); }

    // A left click at a point of the editor, through its window.
    void click (juce::Point<int> where)
    {
        // The real pointer goes there too: menus ask the display where it is.
        juce::Desktop::setMousePosition (editor->localPointToGlobal (where));
        mouse->click (*editor, where.toFloat());
    }

    juce::Point<int> centreOf (juce::Component& c) const
    {
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    // The open popup menu's window, or null.
    static juce::Component* openMenu()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->isVisible() && c->isCurrentlyModal (false)
                                                    && dynamic_cast<qrel::TextInputDialog*> (c) == nullptr)
                return c;
        return nullptr;
    }

    static void writeSnapshot (juce::Component& c, const juce::String& name, float scale)
    {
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
    pumpUntil ([] { return openMenu() != nullptr; });

    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_GE (menu->getWidth(), bar.getWidth());
    EXPECT_NEAR (menu->getScreenX(), bar.getScreenX(), 8);
    EXPECT_GE (menu->getScreenY(), bar.getScreenBounds().getBottom() - 2);
    EXPECT_FALSE (bar.nameLabel->isBeingEdited());

    for (float scale : { 1.0f, 2.0f })
        writeSnapshot (*menu, "menu", scale);

    // Clicks on the "i" reach the info button underneath, and open no menu.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return openMenu() == nullptr; }));
    click (centreOf (*bar.infoLabel));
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
    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 100);

    EXPECT_EQ (openMenu(), nullptr);
    ASSERT_TRUE (bar.nameLabel->isBeingEdited());

    processor->undoManager->beginNewTransaction();
    auto* field = bar.nameLabel->getCurrentTextEditor();
    field->setText ("Renamed", false);
    ASSERT_TRUE (pumpUntil ([field] { return field->hasKeyboardFocus (false); }));
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([this] { return progname() == "Renamed"; }));

    processor->undoManager->undo();
    pumpMessages();
    EXPECT_EQ (progname(), "a2");
    EXPECT_EQ (bar.nameLabel->getText(), "a2");
}

TEST_F (PresetBar, PreviousAndNextLoadTheNeighbours)
{
    auto& bar = *editor->bar;
    const float gainOf_a10 = -1.0f;

    click (centreOf (*bar.nextButton));
    EXPECT_EQ (progname(), "a10");
    EXPECT_FLOAT_EQ ((float) processor->params[brivane::test::TestProcessor::gain], gainOf_a10);

    click (centreOf (*bar.nextButton));
    click (centreOf (*bar.nextButton));
    EXPECT_EQ (progname(), "Drums\\Kick"); // wrapped round into the sub-folder

    processor->globalParams.setProperty (qrel::id::cycleallpresets, false, nullptr);
    click (centreOf (*bar.prevButton));
    EXPECT_EQ (progname(), "Drums\\Snare");

    // A name without a file behind it goes nowhere.
    processor->params.setProperty (qrel::id::progname, "Renamed", nullptr);
    click (centreOf (*bar.nextButton));
    EXPECT_EQ (progname(), "Renamed");
}

TEST_F (PresetBar, DescriptionEditorWritesEveryChangeUndoably)
{
    auto& bar = *editor->bar;
    EXPECT_EQ (bar.infoButton->getTooltip(), "");

    bar.showInfoEditor();
    pumpMessages();
    qrel::PresetInfoEditor* info = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            info = dynamic_cast<qrel::PresetInfoEditor*> (box->getChildComponent (0));
    ASSERT_NE (info, nullptr);

    processor->undoManager->beginNewTransaction();
    info->textEditor->insertTextAtCaret ("Warm");
    pumpMessages(); // the text editor tells its listeners asynchronously
    EXPECT_EQ (processor->params[qrel::id::presetdesc].toString(), "Warm");
    info->textEditor->insertTextAtCaret (" pad");
    pumpMessages();
    EXPECT_EQ (processor->params[qrel::id::presetdesc].toString(), "Warm pad");
    EXPECT_EQ (bar.infoButton->getTooltip(), "Warm pad");

    // Both keystrokes fell into one step here; the open box keeps its text.
    processor->undoManager->undo();
    EXPECT_EQ (processor->params[qrel::id::presetdesc].toString(), "");
    EXPECT_EQ (bar.infoButton->getTooltip(), "");
    EXPECT_EQ (info->textEditor->getText(), "Warm pad");
}

// The save item with the system's own windows: the name dialog, then the
// OK/Cancel question, answered with the keys a person presses.
TEST_F (PresetBar, SaveThroughTheNameDialogAndTheQuestion)
{
    auto& manager = *editor->presetManager;
    editor->openPresetMenu (editor->bar->nameLabel.get()); // the manager learns its editor
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([] { return openMenu() == nullptr; });

    const auto ask = [&] (const juce::String& name) {
        manager.presetMenuAction (qrel::PresetGUIManager::saveItem);
        auto* dialog = qrel::TextInputDialog::getTopmost();
        EXPECT_NE (dialog, nullptr);
        if (dialog == nullptr)
            return;
        EXPECT_EQ (dialog->getField().getText(), progname());
        EXPECT_NEAR (dialog->getScreenBounds().getCentreX(), editor->getScreenBounds().getCentreX(), 2);
        dialog->getField().setText (name);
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
    EXPECT_EQ (editor->extraActions, 1);

    ask ("Drums\\Fresh");
    const auto fresh = presets.getChildFile ("Drums/Fresh.brvnpreset");
    EXPECT_TRUE (pumpUntil ([&] { return fresh.existsAsFile(); }));
    EXPECT_EQ (progname(), "Drums\\Fresh");
    // Stepping finds the new preset where the name put it.
    click (centreOf (*editor->bar->nextButton));
    EXPECT_EQ (progname(), "Drums\\Kick");

    const auto a10 = presets.getChildFile ("a10.brvnpreset");
    const auto before = a10.getLastModificationTime();
    processor->params.setProperty (brivane::test::TestProcessor::gain, 7.5, nullptr);
    ask ("a10");
    answer (juce::KeyPress::escapeKey);
    EXPECT_EQ (a10.getLastModificationTime(), before);
    EXPECT_EQ (progname(), "a10"); // named all the same

    ask ("a10");
    answer (juce::KeyPress::returnKey);
    processor->params.setProperty (brivane::test::TestProcessor::gain, 0.0, nullptr);
    processor->loadPresetFile (a10);
    EXPECT_FLOAT_EQ ((float) processor->params[brivane::test::TestProcessor::gain], 7.5f);
}

TEST_F (PresetBar, LongNameSnapshot)
{
    processor->params.setProperty (qrel::id::progname, "Drums\\Acoustic kits\\A very long preset name that ends here", nullptr);
    pumpMessages();
    for (float scale : { 1.0f, 1.25f, 2.0f })
        writeSnapshot (*editor->bar, "bar-long-name", scale);
    EXPECT_EQ (editor->bar->nameLabel->getText(), "Drums\\Acoustic kits\\A very long preset name that ends here");
}
} // namespace

namespace
{
using ProductWindow = WithProductWindow;

TEST_F (ProductWindow, CarriesThePresetBarCentredInTheTopRow)
{
    auto* window = gui;
    ASSERT_NE (window->presetSection, nullptr);
    ASSERT_NE (window->presetManager, nullptr);

    // The preset name's centre on the window's centre line, in the top row
    // above the display.
    auto& name = *window->presetSection->nameLabel;
    const auto centre = window->getLocalPoint (&name, name.getLocalBounds().getCentre());
    EXPECT_EQ (centre.x, window->getWidth() / 2);
    EXPECT_LE (window->presetSection->getBottom(), window->spectrumDisplay->getY());
    EXPECT_EQ (window->presetManager->presetFolder, qrel::getPresetsFolder());

    // The product's processor names its start preset, and the bar follows.
    EXPECT_TRUE (pumpUntil ([&] { return name.getText() == params()[qrel::id::progname].toString(); }));
    params().setProperty (qrel::id::progname, "Bass\\Warm", nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return name.getText() == "Bass\\Warm"; }));
}
} // namespace
