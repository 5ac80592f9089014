/*
 * Defines the editor's help texts as global juce::String constants, with line breaks as "\n" and
 * emphasised spans wrapped in double asterisks. Most are literals; the undo and redo texts are
 * assembled from modifierKeyName and the two website texts from the URL constants, all during
 * static initialisation. Within this file, globals are built in definition order; code in other
 * files that reads these during its own static initialisation can't rely on them existing yet.
 */
#include "gui/HelpTexts.h"

namespace
{
// Upper-cases the first character and keeps the rest, e.g. "ctrl" becomes "Ctrl"; an empty word
// stays empty.
juce::String capitalised (const juce::String& word)
{
    return word.substring (0, 1).toUpperCase() + word.substring (1);
}
} // namespace

// Definition order is construction order: the undo and redo texts need the
// key name.
const juce::String makerWebsiteUrl { "https://example.invalid/quenrill" };
const juce::String contributorWebsiteUrl { "https://example.invalid/jost-typeface" };

// Gives "Ctrl", so helpUndo ends with "Shortcut: Ctrl-Z" and helpRedo lists "Shift-Ctrl-Z,
// Ctrl-Y".
const juce::String modifierKeyName = capitalised ("ctrl");

const juce::String helpSettings { "Click to open the plugin settings and info page." };
// Built by concatenation rather than brace-initialised, so it reads modifierKeyName, which must
// already be constructed above.
const juce::String helpUndo = "**Undo** the last step.\nShortcut: " + modifierKeyName + "-Z";
const juce::String helpRedo = "**Redo** the last undo step.\nShortcut: Shift-" + modifierKeyName + "-Z, " + modifierKeyName + "-Y";
const juce::String helpBypass { "Enable or disable audio processing. When disabled, audio passes through the plugin unaltered.\n\nSupported hosts link plugin **bypass** to this button." };
const juce::String helpBandGainCentre { "Adjusts the **gain and center frequency** of this band.\n\n**Gain** controls how strongly this band feeds the harmonic generators." };
const juce::String helpBandLowEdge { "Sets the **low-frequency cutoff** of this band.\n\nIn the lowest band, dragging fully to the left turns this band into a low-pass filtered band." };
const juce::String helpBandHighEdge { "Sets the **high-frequency cutoff** of this band." };
const juce::String helpBandGain { "Drag up/down to adjust the **gain** of this band.\n\n**Gain** controls how strongly this band feeds the harmonic generators.\n\nDouble-click **resets** the gain to 0dB." };
const juce::String helpBandCentre { "Drag left/right to adjust the **center frequency** of this band.\n\nUse the mousewheel or shift-drag to **change the bandwith**." };
const juce::String helpBandRemove { "Click to **remove** this band.\n\nUse Delete/Backspace to **remove** the selected band." };
const juce::String helpBandTrackPitch { "Click to toggle **pitch tracking** for this band.\n\nUse **pitch tracking** to isolate the fundamental frequency of the input signal.\n\nOnly available in the lowest band." };
const juce::String helpPhaseMatch { "**Match phases** between the dry signal and the harmonics.\n\nThis makes the phases of the new harmonics more consistent with existing ones.\n\nAdds 40ms of latency." };
const juce::String helpLevelH1 { "Set the level of the **Dry Signal/1st Harmonic**.\n\nUse it like a dry/wet control together with the **Strength** slider." };
const juce::String helpSoloH1 { "Solo the **Dry Signal/1st Harmonic**.\n\nShift-click adds other harmonics to the existing solo." };
const juce::String helpLevelH2 { "Set the level of the **2nd Harmonic**." };
const juce::String helpSoloH2 { "Solo the **2nd Harmonic**.\n\nShift-click adds other harmonics to the existing solo." };
const juce::String helpLevelH3 { "Set the level of the **3rd Harmonic**." };
const juce::String helpSoloH3 { "Solo the **3rd Harmonic**.\n\nShift-click adds other harmonics to the existing solo." };
const juce::String helpLevelH4 { "Set the level of the **4th Harmonic**." };
const juce::String helpSoloH4 { "Solo the **4th Harmonic**.\n\nShift-click adds other harmonics to the existing solo." };
const juce::String helpLevelH5 { "Set the level of the **5th Harmonic**." };
const juce::String helpSoloH5 { "Solo the **5th Harmonic**.\n\nShift-click adds other harmonics to the existing solo." };
const juce::String helpDynamics { "**Dynamics** adjusts how strongly the harmonics react to the dynamics of the input signal.\n\n**Left**: Harmonics mirror the input level exactly - sample-accurate, no extra boost on peaks.\n\n**Right**: Harmonics react to loudness - louder on peaks, softer on quiet parts (classic saturation)." };
const juce::String helpDrive { "**Drive** globally adjusts how loud the input signal is hitting the harmonic generators.\n\nTurn it up to create stronger harmonics.\n\n**Drive** is gain-compensated and thus only available when **Dynamics** is on." };
const juce::String helpSpread { "**Spread** gradually adjusts the stereo spread of the four harmonics.\n\nFully left pans the 2nd and the 5th harmonic to the left and the 3rd and the 4th to the right - and vice versa." };
const juce::String helpStrength { "**Strength** adjusts the global output gain of the harmonics, ranging from 0 to 2x.\n\nUse it like a dry/wet control together with the **Dry Signal/1st Harmonic**." };
const juce::String helpWindowSize { "Change the size of the plugin window.\n\nNew instances start at the size selected last." };
const juce::String helpManual { "Open the **Brivane** pdf **manual**." };
const juce::String helpTooltips { "Display **tooltips** on controls after hovering with the mouse pointer for a while." };
const juce::String helpUpdateCheck { "Launch your browser to check online for **updates**." };
// The URL is embedded as an emphasised span; the contributor text puts it on a line of its own
// between two line breaks.
const juce::String helpWebsite = "Click to open **" + makerWebsiteUrl + "** in your browser.";
const juce::String helpContributorWebsite = "Click to open\n**" + contributorWebsiteUrl + "**\nin your browser.";
