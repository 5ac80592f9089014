#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The outline of a text set in the default face (Kelmor through the shared
// look-and-feel) at 16 px, one line from the origin. Callers fit its bounds.
juce::Path createTextPath (const juce::String& text, int fontStyleFlags);

// The editor's vector icons in fixed design units; buttons scale them to fit.
juce::DrawablePath* createRemoveBandIcon();
juce::DrawablePath* createPresetPreviousIcon (juce::Colour c);
juce::DrawablePath* createPresetNextIcon (juce::Colour c);
juce::DrawablePath* createBypassIcon (const juce::Colour& c);
// direction 0 is undo, anything else redo (the undo arrow mirrored).
std::unique_ptr<juce::DrawablePath> createUndoRedoIcon (int direction, const juce::Colour& c);
std::unique_ptr<juce::DrawablePath> createComboBoxArrowsIcon (juce::Colour c);
std::unique_ptr<juce::DrawablePath> createPhaseMatchIcon (juce::Colour c);
