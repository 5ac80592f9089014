/*
 * Sets the product's colours on the given scheme in one straight run, each id once. Many ids share
 * one Okhsl triple: the display background, preset text, ruler and popup text use one, and the
 * title, labels, handle and popup background use another.
 */
#include "gui/ProductColours.h"

#include "editor/ColourIds.h"
#include "editor/ColourScheme.h"

void applyProductDefaultColours (ColourScheme& scheme)
{
    using namespace cid;
    scheme.setDefaultColour (horivertlockrails, juce::Colour (0x13000000));
    scheme.setOkhsla (dispbackground, 298, 28, 14, 255);
    scheme.setOkhsla (presettext, 298, 28, 14, 255);
    scheme.setOkhsla (presetbackground, 107, 8, 83, 255);
    scheme.setOkhsla (texttitle, 107, 8, 83, 255);
    scheme.setOkhsla (textlabels, 107, 8, 83, 255);
    scheme.setOkhsla (toprowbuttonbg, 298, 28, 28, 255);
    scheme.setOkhsla (buttoncontent, 221, 68, 32, 255);
    scheme.setOkhsla (handle, 107, 8, 83, 255);
    scheme.setOkhsla (dispruler, 298, 28, 14, 255);
    scheme.setColour (bandwidthfill, juce::Colour (0x80FFFFFF));
    scheme.setOkhsla (popupbackground, 107, 8, 83, 255);
    scheme.setOkhsla (popuptext, 298, 28, 14, 255);
    // Each harmonic's slider and graph colours share hue and saturation; only harmonic 1's slider
    // is lighter, 87 against 83.
    scheme.setDefaultOkhsl (harmonic1slider, 107, 8, 87);
    scheme.setDefaultOkhsl (harmonic2slider, 23, 84, 62);
    scheme.setDefaultOkhsl (harmonic3slider, 101, 86, 81);
    scheme.setDefaultOkhsl (harmonic4slider, 163, 91, 84);
    scheme.setDefaultOkhsl (harmonic5slider, 253, 82, 69);
    scheme.setDefaultOkhsl (harmonic1graph, 107, 8, 83);
    scheme.setDefaultOkhsl (harmonic2graph, 23, 84, 62);
    scheme.setDefaultOkhsl (harmonic3graph, 101, 86, 81);
    scheme.setDefaultOkhsl (harmonic4graph, 163, 91, 84);
    scheme.setDefaultOkhsl (harmonic5graph, 253, 82, 69);
    scheme.setDefaultOkhsl (horisliders, 221, 68, 63);
    scheme.setDefaultOkhsl (bottomtext, 221, 68, 17);
    // This is the only Okhsl colour set here with an alpha below 255, at 160.
    scheme.setOkhsla (selectiondisabled, 221, 68, 54, 160);
    scheme.setDefaultOkhsl (bgcontrols, 221, 68, 40);
    scheme.setDefaultOkhsl (dialogbg, 298, 28, 30);
    scheme.setDefaultOkhsl (dialogtext, 107, 8, 87);
    scheme.setDefaultOkhsl (dialogbuttonbg, 298, 28, 40);
}
