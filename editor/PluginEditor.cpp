/*
 * Implements the plugin's editor and the helpers its child components use to reach it. Editors
 * share one look-and-feel counted across instances. Each editor watches the plugin's state tree
 * for timer rate, tooltip and preset name changes, and records in that tree how many editors are
 * open. A timer, with its rate taken from the state, closes undo transactions once mouse, wheel
 * and gestures have gone quiet, then calls onTimer. PluginComponent finds its editor up the parent
 * chain and forwards state, colour and undo lookups, returning empty results when there is no
 * editor.
 */
#include "editor/PluginEditor.h"

#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"
#include "editor/PresetGUIManager.h"
#include "framework/DataFolder.h"
#include "framework/Identifiers.h"
#include "framework/PluginProcessor.h"

namespace qrel
{
namespace
{
// One look-and-feel shared by every editor in the process; lookNFeelUsers counts the live editors,
// the first creates it and the last deletes it.
LookNFeel* sharedLookNFeel = nullptr;
std::atomic<int> lookNFeelUsers { 0 };
} // namespace

//==============================================================================
PluginEditor::PluginEditor (PluginProcessor* owner)
    : juce::AudioProcessorEditor (owner), pluginProcessor (*owner)
{
    if (++lookNFeelUsers == 1)
    {
        sharedLookNFeel = new LookNFeel();
        setDefaultLookAndFeel (sharedLookNFeel);
        // Set only by the first editor, since the double-click timeout is process-wide.
        juce::MouseEvent::setDoubleClickTimeout (300);
    }

    pluginData = pluginProcessor.pluginData;
    globalParams = pluginData.getChildWithName (id::globalparams);
    // Both watchers deliver on the message thread and route into valueTreePropertyChanged, which
    // tells the two trees apart.
    for (auto* watch : { &pluginDataWatch, &globalParamsWatch })
    {
        watch->setDeliverOnMessageThread (true);
        watch->onPropertyChanged = [this] (juce::ValueTree& tree, const juce::Identifier& property)
        { valueTreePropertyChanged (tree, property); };
    }
    pluginDataWatch.setTree (pluginData, nullptr);
    globalParamsWatch.setTree (globalParams, nullptr);

    colourScheme = std::make_unique<ColourScheme> (getDataSubfolder ("ColorSchemes"));
    colourScheme->loadFromFile (globalParams.getProperty (id::guicolorscheme).toString());

    // Incremented here and decremented in the destructor.
    countEditor (1);

    // Applies the current rate and tooltip setting now, which starts the timer and possibly
    // creates the tooltip window, rather than waiting for a change.
    valueTreePropertyChanged (globalParams, id::guirate);
    valueTreePropertyChanged (globalParams, id::tooltips);

    pushSchemeColours();

    // Registered for child components too, so wheelCountdown sees mouse events anywhere in the
    // editor.
    addMouseListener (&wheelCountdown, true);
}

PluginEditor::~PluginEditor()
{
    removeMouseListener (&wheelCountdown);
    countEditor (-1);

    // The tooltip window draws with the shared look-and-feel: it goes first.
    tooltipWindow.reset();

    if (--lookNFeelUsers == 0)
    {
        // The default is cleared before the delete, so it never refers to a freed look-and-feel.
        setDefaultLookAndFeel (nullptr);
        delete sharedLookNFeel;
        sharedLookNFeel = nullptr;
    }

    globalParamsWatch.setTree ({}, nullptr);
    pluginDataWatch.setTree ({}, nullptr);
}

LookNFeel* PluginEditor::getSharedLookNFeel() { return sharedLookNFeel; }
int PluginEditor::getNumLookNFeelUsers() { return lookNFeelUsers.load(); }

void PluginEditor::countEditor (int change)
{
    auto params = pluginData.getChildWithName (id::params);
    // Without a params child there is nothing to count.
    if (! params.isValid())
        return;
    // The processor reads the count on the message thread; hosts are meant
    // to open and close editors there, and the lock covers one that does not.
    const juce::MessageManagerLock lock;
    // The count never drops below zero, even if closes outnumber opens.
    const int open = juce::jmax (0, (int) params.getProperty (id::editorsopen, 0) + change);
    params.setProperty (id::editorsopen, open, nullptr);
}

juce::UndoManager* PluginEditor::getUndoManager() const
{
    return pluginProcessor.undoManager.get();
}

juce::ValueTree PluginEditor::getStateChild (const juce::Identifier& type) const
{
    return pluginData.getChildWithName (type);
}

juce::Colour PluginEditor::getColour (const juce::Identifier& id, const juce::Identifier& fallbackId) const
{
    // Fully transparent black when no scheme exists.
    if (colourScheme == nullptr)
        return juce::Colour (0x00000000);
    return colourScheme->getColour (id, fallbackId);
}

void PluginEditor::pushSchemeColours()
{
    auto& lnf = getLookAndFeel();
    lnf.setColour (juce::PopupMenu::highlightedBackgroundColourId, getColour (cid::selectionlist, {}));
    // Popup background alpha 252 of 255, just short of opaque.
    lnf.setColour (juce::PopupMenu::backgroundColourId, getColour (cid::popupbackground, {}).withAlpha ((juce::uint8) 252));
    lnf.setColour (juce::PopupMenu::textColourId, getColour (cid::popuptext, {}));
    lnf.setColour (juce::PopupMenu::highlightedTextColourId, getColour (cid::popuptext, {}));
    lnf.setColour (juce::PopupMenu::headerTextColourId, getColour (cid::popuptext, {}));
    lnf.setColour (LookNFeel::tooltipTextColourId, getColour (cid::tooltiptext, {}));
    lnf.setColour (LookNFeel::tooltipBackgroundColourId, getColour (cid::tooltipbackground, {}));
}

int PluginEditor::getWrapperType() const
{
    return (int) pluginData.getChildWithName (id::params).getProperty (id::wrappertype, 0);
}

juce::String PluginEditor::getBuildInfo() const
{
    juce::String info;
    switch (getWrapperType())
    {
        case 1: info << "vst "; break;
        case 2: info << "vst3 "; break;
        case 3: info << "au "; break;
        case 5: info << "aax "; break;
        // Wrapper types other than 1, 2, 3 and 5 give a single space.
        default: info << " "; break;
    }
    info << "x64 " << "linux ";
    // Compilation date as two-digit year, month and day.
    info << juce::Time::getCompilationDate().formatted ("%y%m%d ");
    return info;
}

void PluginEditor::openPresetMenu (juce::Component* target)
{
    if (presetManager == nullptr)
        return;
    const auto name = pluginData.getChildWithName (id::params).getProperty (id::progname).toString();
    presetManager->showPresetMenu (target, name, {});
}

int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    const auto mods = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    // Alt held alone, with no other modifier, reports no parameter; the flags must equal the Alt
    // bit exactly.
    if (mods.getRawFlags() == juce::ModifierKeys::altModifier)
        return -1;

    // Walks up from the component to the first visible one tagged by setParameterId; a hidden
    // tagged ancestor is skipped and the search continues upward.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->isVisible() && c->getProperties().contains (id::parameterid))
            return (int) c->getProperties()[id::parameterid];
    return -1;
}

void PluginEditor::timerCallback()
{
    const int period = getTimerInterval();
    // wheelCountdown only counts down while non-negative, so a negative value means no recent
    // wheel activity.
    undoCountdownMs -= period;
    if (wheelCountdown.msLeft >= 0.0)
        wheelCountdown.msLeft -= period;

    // A transaction closes only once the undo countdown has run out with no mouse button down, no
    // recent wheel and no gesture. While any of these holds, the countdown keeps falling below
    // zero and the transaction stays open. Example: at a 33 ms period that is about 16 idle ticks.
    if (undoCountdownMs < 0 && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        && wheelCountdown.msLeft < 0.0 && ! isUserGestureActive())
    {
        // New transactions start only when the current one holds actions, so idle ticks add no
        // empty ones.
        if (auto* um = getUndoManager(); um != nullptr && um->getNumActionsInCurrentTransaction() > 0)
            um->beginNewTransaction();
        undoCountdownMs = 500;
    }

    onTimer();
}

void PluginEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == globalParams && property == id::tooltips)
    {
        const bool on = (bool) tree.getProperty (property);
        // The window is created or destroyed only when the setting differs from whether one
        // exists.
        if (on != (tooltipWindow != nullptr))
        {
            if (on)
            {
                // Tips appear after 1000 ms over components of this editor.
                tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 1000);
                tooltipWindow->setOpaque (false);
            }
            else
            {
                tooltipWindow.reset();
            }
        }
    }
    else if (tree == globalParams && property == id::guirate)
    {
        const float r = (float) tree.getProperty (property, 0.0);
        // Rate in Hz, raised to 1 and capped at 250, so the period runs from 1000 ms down to 4 ms;
        // 30 gives 33 ms.
        const float c = r >= 1.0f ? juce::jmin (r, 250.0f) : 1.0f; // NaN lands on 1 too
        startTimer (juce::jmax (1, (int) (1000.0f / c)));
    }
    else if (tree.hasType (id::params) && tree.getParent() == pluginData && property == id::progname
             && presetManager != nullptr)
    {
        presetManager->currentPresetName = tree.getProperty (property).toString();
    }
}

//==============================================================================
PluginEditor* PluginComponent::getPluginEditor()
{
    // The editor is found once and cached; a null result is retried on the next call.
    if (pluginEditor == nullptr)
        if (auto* self = dynamic_cast<juce::Component*> (this))
            pluginEditor = self->findParentComponentOfClass<PluginEditor>();
    return pluginEditor;
}

juce::ValueTree PluginComponent::getStateChild (const juce::Identifier& type)
{
    auto* editor = getPluginEditor();
    return editor != nullptr ? editor->getStateChild (type) : juce::ValueTree();
}

juce::Colour PluginComponent::getColour (juce::Identifier id, juce::Identifier fallbackId)
{
    auto* editor = getPluginEditor();
    // Transparent black when no editor is found, matching PluginEditor::getColour without a
    // scheme.
    return editor != nullptr ? editor->getColour (id, fallbackId) : juce::Colour (0x00000000);
}

juce::UndoManager* PluginComponent::getUndoManager()
{
    auto* editor = getPluginEditor();
    return editor != nullptr ? editor->getUndoManager() : nullptr;
}

void setParameterId (juce::Component& component, int parameterIndex)
{
    // The tag read by getControlParameterIndex, which uses the nearest visible tagged ancestor.
    component.getProperties().set (id::parameterid, parameterIndex);
}
} // namespace qrel
