/*
 * Drives the about page in a real product window through simulated mouse clicks and pumped
 * messages. During each test the fixture swaps the shared link launcher for a recorder, so no
 * process is started. It opens the page by clicking the title button. The checks cover the page's
 * labels and buttons, the address filter on outgoing links, the manual file's presence and execute
 * permission, and the undoable tooltips setting shared by all editors. They also cover which
 * clicks close the page and where it sits relative to the overlay blocker.
 */
#include "editor/ColourIds.h"
#include "editor/LinkLauncher.h"
#include "framework/DataFolder.h"
#include "gui/HelpTexts.h"
#include "tests/gui/ProductWindow.h"
#include "tests/host/TestHost.h"

namespace
{
// The product window on the desktop with its about page open; links go to
// a stub that records what would have been started.
struct AboutPage : WithProductWindow
{
    qrel::AboutScreen* page = nullptr;
    // Each entry is one launch, its arguments joined with '|'.
    juce::StringArray launched;
    std::function<bool (const juce::StringArray&)> savedLauncher;

    void SetUp() override
    {
        savedLauncher = qrel::LinkLauncher::run;
        // The stub records the call and returns true, so the page treats the launch as a success.
        qrel::LinkLauncher::run = [this] (const juce::StringArray& args) { launched.add (args.joinIntoString ("|")); return true; };

        // The launcher is replaced before the window is built, so any launch made while the window
        // is set up also reaches the stub.
        WithProductWindow::SetUp();
        page = gui->aboutScreen.get();
        showOnDesktop();
        clickOn (*gui->titleButton);
        // If the page fails to open, the ASSERT in SetUp stops the test before its body runs.
        ASSERT_TRUE (isOpen());
    }

    void TearDown() override
    {
        // Remaining alert windows are dismissed before the base fixture tears the product window
        // down. The real launcher is restored last.
        closeAlerts();
        WithProductWindow::TearDown();
        qrel::LinkLauncher::run = savedLauncher;
    }

    // The page counts as open only if it is a child of the editor, is visible, and the overlay
    // blocker exists.
    bool isOpen() const { return page->getParentComponent() == gui && page->isVisible() && gui->overlayBlocker != nullptr; }

    // A left click at a point of a component, through the window's peer.
    void clickOn (juce::Component& c, juce::Point<float> local = { -1, -1 })
    {
        // A negative x marks the default and means the centre of the component.
        if (local.x < 0)
            local = c.getLocalBounds().getCentre().toFloat();
        mouse->click (c, local);
        mouse->pause();
        // Pumping messages lets any asynchronous reaction to the click run before the caller
        // checks state.
        brivane::test::pumpMessages (20);
    }

    // Returns the first top-level window that is an AlertWindow, or nullptr if there is none.
    static juce::AlertWindow* findAlert()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* a = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return a;
        return nullptr;
    }

    static void closeAlerts()
    {
        while (auto* a = findAlert())
        {
            a->exitModalState (0);
            // After each alert leaves its modal state, messages are pumped before the next search
            // for another alert.
            brivane::test::pumpMessages (20);
        }
    }
};

TEST_F (AboutPage, ShowsNameCreditsBuildAndSettingsLaidOutOnItsPage)
{
    EXPECT_EQ (page->getBounds().getCentre(), gui->getLocalBounds().getCentre()) << "centred in the window";
    EXPECT_TRUE (page->getLocalBounds().contains (page->buildLabel->getBounds()));
    // The build label is the prefix, a thin space (U+2009), then the editor's build info.
    EXPECT_EQ (page->buildLabel->getText(), "buildinfo:" + juce::String::charToString (0x2009) + gui->getBuildInfo());
    EXPECT_TRUE (page->makersLabel->getText().startsWith (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 "))
                                                          + juce::Time::getCompilationDate().formatted ("%Y")));
    for (auto* credit : { page->creditLabel1.get(), page->creditLabel2.get() })
        EXPECT_EQ (juce::StringArray::fromLines (credit->getText()).size(), 2) << "a role and a name";

    const struct { juce::Button* button; const char* name; const char* text; const juce::String* tip; } buttons[] = {
        { page->updateButton.get(), "update", "update check..", &helpUpdateCheck },
        { page->manualButton.get(), "manual", "view manual..", &helpManual },
        { page->websiteButton.get(), "quenrill website", "Quenrill website..", &helpWebsite },
        { page->tooltipsToggle.get(), "tooltips", "tooltips", &helpTooltips },
    };
    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.button->getName(), b.name);
        EXPECT_EQ (b.button->getButtonText(), b.text);
        EXPECT_EQ (b.button->getTooltip(), *b.tip);
    }
    // The contributor button is checked only for its tooltip.
    EXPECT_EQ (page->contributorButton->getTooltip(), helpContributorWebsite);
}

TEST_F (AboutPage, LinksOpenThroughTheLauncherWithoutAShell)
{
    clickOn (*page->updateButton);
    clickOn (*page->websiteButton);
    clickOn (*page->contributorButton);
    // Launches are recorded in click order: update check, maker website, contributor website. The
    // update address carries the version as a query parameter.
    EXPECT_EQ (launched.joinIntoString ("\n"), "xdg-open|https://example.invalid/quenrill/brivane/updatecheck.php?v=1.1.2\n"
                                                "xdg-open|" + makerWebsiteUrl + "\nxdg-open|" + contributorWebsiteUrl);
    EXPECT_TRUE (isOpen()) << "buttons do not close the page";

    // Only plain https addresses get through.
    for (auto bad : { "http://example.invalid/x", "file:///etc/passwd", "--help", "https://example.invalid/a b",
                      "https://example.invalid/$(reboot)'" })
        EXPECT_FALSE (qrel::LinkLauncher::openWebPage (bad)) << bad;
    EXPECT_EQ (launched.size(), 3);
}

TEST_F (AboutPage, ManualOpensWhenPresentAndOtherwiseExplains)
{
    const auto manual = qrel::getDataFolder().getChildFile ("Brivane Manual.pdf");
    // Deleting the file first sets up the missing-manual case.
    manual.deleteFile();

    clickOn (*page->manualButton);
    auto* alert = findAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Manual pdf file not found.");
    EXPECT_EQ (alert->getDescription(), "Manual pdf file not found.. Please run the Brivane installer again to re-install the manual to the correct location.");
    EXPECT_EQ (alert->getNumButtons(), 1);
    bool okButton = false;
    for (auto* child : alert->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            okButton = okButton || b->getButtonText() == " OK ";
    EXPECT_TRUE (okButton);
    EXPECT_TRUE (launched.isEmpty());
    closeAlerts();
    EXPECT_TRUE (isOpen());

    // Any file with this name is enough: its text is only a PDF header.
    ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4"));
    clickOn (*page->manualButton);
    EXPECT_EQ (findAlert(), nullptr);
    EXPECT_EQ (launched.joinIntoString ("\n"), "xdg-open|" + manual.getFullPathName());

    // A manual that could run as a program is never handed over.
    ASSERT_TRUE (manual.setExecutePermission (true));
    clickOn (*page->manualButton);
    // With the execute bit set, the launch count stays at 1 and an alert appears instead.
    EXPECT_EQ (launched.size(), 1);
    EXPECT_NE (findAlert(), nullptr);
    closeAlerts();
    // Deleting the file leaves the data folder as it was before the test.
    manual.deleteFile();
}

TEST_F (AboutPage, TooltipsSwitchIsAnUndoableSettingForEveryEditor)
{
    // Passing no undo manager keeps this change out of the history, which is then cleared, so the
    // click below is the only undoable step.
    globals().setProperty (qrel::id::tooltips, true, nullptr);
    brivane::test::pumpMessages (20);
    EXPECT_TRUE (page->tooltipsToggle->getToggleState());
    undo().clearUndoHistory();

    // The second editor shares the same global properties, so one toggle must affect both editors'
    // tooltip windows.
    auto other = openEditor();
    auto* otherGui = dynamic_cast<qrel::PluginEditor*> (other->getInnerEditor());
    ASSERT_NE (otherGui->tooltipWindow, nullptr);

    clickOn (*page->tooltipsToggle);
    EXPECT_FALSE ((bool) globals()[qrel::id::tooltips]);
    EXPECT_EQ (gui->tooltipWindow, nullptr);
    EXPECT_EQ (otherGui->tooltipWindow, nullptr);

    // Undo must restore the property, the toggle state and this editor's tooltip window.
    ASSERT_TRUE (undo().undo());
    brivane::test::pumpMessages (20);
    EXPECT_TRUE ((bool) globals()[qrel::id::tooltips]);
    EXPECT_TRUE (page->tooltipsToggle->getToggleState());
    EXPECT_NE (gui->tooltipWindow, nullptr);
}

TEST_F (AboutPage, ClosesOnItsFreeAreaOrTheBlockerOnly)
{
    // Clicking a label does not count as a click on the page's free area.
    clickOn (*page->creditLabel2);
    EXPECT_TRUE (isOpen()) << "a label";
    clickOn (*page->buildLabel);
    EXPECT_TRUE (isOpen());

    // The point (20, 20) of the page lies on no child control.
    clickOn (*page, { 20.0f, 20.0f });
    EXPECT_FALSE (isOpen());
    EXPECT_EQ (gui->overlayBlocker, nullptr);
    // Closing keeps the same page object for reuse.
    EXPECT_EQ (gui->aboutScreen.get(), page) << "kept for the next showing";

    clickOn (*gui->titleButton);
    ASSERT_TRUE (isOpen());
    // The point (10, 390) of the editor lies outside the page, on the blocker. Closing from there
    // also detaches the page from the editor.
    clickOn (*gui, { 10.0f, 390.0f }); // the blocker
    EXPECT_FALSE (isOpen());
    EXPECT_EQ (page->getParentComponent(), nullptr);

    // Calling showGlobalSettings twice in a row must still leave the page above the blocker, and
    // the blocker must cover the whole editor.
    gui->showGlobalSettings();
    gui->showGlobalSettings();
    ASSERT_NE (gui->overlayBlocker, nullptr);
    EXPECT_GT (gui->getIndexOfChildComponent (page), gui->getIndexOfChildComponent (gui->overlayBlocker.get()))
        << "opening twice: the page stays above the blocker";
    EXPECT_EQ (gui->overlayBlocker->getBounds(), gui->getLocalBounds());
}
} // namespace
