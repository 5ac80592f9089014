#pragma once

#include <juce_core/juce_core.h>

// Tooltip texts of the product's controls; "**" marks a bold run. Built when
// the library loads, before any editor exists, and never changed.

// Web addresses the about page opens (placeholders until the product has its own).
extern const juce::String makerWebsiteUrl;
extern const juce::String contributorWebsiteUrl;

// Display name of the command modifier key.
extern const juce::String modifierKeyName;

extern const juce::String helpSettings;
extern const juce::String helpUndo;
extern const juce::String helpRedo;
extern const juce::String helpBypass;
extern const juce::String helpBandGainCentre;
extern const juce::String helpBandLowEdge;
extern const juce::String helpBandHighEdge;
extern const juce::String helpBandGain;
extern const juce::String helpBandCentre;
extern const juce::String helpBandRemove;
extern const juce::String helpBandTrackPitch;
extern const juce::String helpPhaseMatch;
extern const juce::String helpLevelH1;
extern const juce::String helpSoloH1;
extern const juce::String helpLevelH2;
extern const juce::String helpSoloH2;
extern const juce::String helpLevelH3;
extern const juce::String helpSoloH3;
extern const juce::String helpLevelH4;
extern const juce::String helpSoloH4;
extern const juce::String helpLevelH5;
extern const juce::String helpSoloH5;
extern const juce::String helpDynamics;
extern const juce::String helpDrive;
extern const juce::String helpSpread;
extern const juce::String helpStrength;
extern const juce::String helpWindowSize;
extern const juce::String helpManual;
extern const juce::String helpTooltips;
extern const juce::String helpUpdateCheck;
extern const juce::String helpWebsite;
extern const juce::String helpContributorWebsite;
