#include "gui/HelpTexts.h"

#include <gtest/gtest.h>

TEST (HelpTexts, ShortcutsNameTheModifierKey)
{
    EXPECT_EQ (modifierKeyName, "Ctrl");
    EXPECT_EQ (helpUndo, "**Undo** the last step.\nShortcut: Ctrl-Z");
    EXPECT_EQ (helpRedo, "**Redo** the last undo step.\nShortcut: Shift-Ctrl-Z, Ctrl-Y");
}

TEST (HelpTexts, WebTextsNameTheAddressesTheButtonsOpen)
{
    EXPECT_EQ (helpWebsite, "Click to open **" + makerWebsiteUrl + "** in your browser.");
    EXPECT_EQ (helpContributorWebsite, "Click to open\n**" + contributorWebsiteUrl + "**\nin your browser.");
    for (const auto* url : { &makerWebsiteUrl, &contributorWebsiteUrl })
        EXPECT_TRUE (url->startsWith ("https://example.invalid/")) << *url;
}
