/*
 * Defines, once for the whole program, the identifier objects the header declares; each is built
 * from the literal text that scheme files carry in their id attribute and that colour lookups are
 * keyed on. They are namespace-scope objects with dynamic initialisation, so code running in
 * another translation unit's static initialisers cannot rely on them being constructed yet. Each
 * definition here pairs by name with one extern declaration in the header; a name declared there
 * but not defined here fails at link time.
 */
#include "editor/ColourIds.h"

namespace cid
{
// Scheme-file keys.
const juce::Identifier colorscheme ("colorscheme");
const juce::Identifier color ("color");
// loadFromFile matches the text of this attribute against the literal strings below, so renaming a
// string stops every scheme file that used the old spelling from reaching that colour.
const juce::Identifier id ("id");
// r, g, b and a carry an entry's channels; a also serves Okhsl entries. ok_h holds hue in degrees,
// while ok_s and ok_l hold saturation and lightness in percent.
const juce::Identifier r ("r");
const juce::Identifier g ("g");
const juce::Identifier b ("b");
const juce::Identifier a ("a");
const juce::Identifier ok_h ("ok_h");
const juce::Identifier ok_s ("ok_s");
const juce::Identifier ok_l ("ok_l");

// Library colours.
const juce::Identifier backgroundbottommost ("backgroundbottommost");
// The ColourScheme constructor gives every library id but widgetrail a built-in default, and
// colourIds takes its initial order from those calls.
const juce::Identifier backgroundbottom ("backgroundbottom");
const juce::Identifier backgroundmiddle ("backgroundmiddle");
const juce::Identifier backgroundtop ("backgroundtop");
const juce::Identifier backgroundtopmost ("backgroundtopmost");
const juce::Identifier textmain ("textmain");
const juce::Identifier texttitle ("texttitle");
const juce::Identifier buttoncontent ("buttoncontent");
const juce::Identifier dispbackground ("dispbackground");
const juce::Identifier dispruler ("dispruler");
const juce::Identifier dispsignal ("dispsignal");
const juce::Identifier disphinttext ("disphinttext");
const juce::Identifier invaliddata ("invaliddata");
const juce::Identifier handle ("handle");
const juce::Identifier bandwidthfill ("bandwidthfill");
const juce::Identifier bandwithfilldisabled ("bandwithfilldisabled");
const juce::Identifier scrollbarrail ("scrollbarrail");
const juce::Identifier scrollbarhandle ("scrollbarhandle");
const juce::Identifier scrollbarhandleselected ("scrollbarhandleselected");
const juce::Identifier scrollbarinternal ("scrollbarinternal");
const juce::Identifier mouseguidebackground ("mouseguidebackground");
const juce::Identifier mouseguideforeground ("mouseguideforeground");
const juce::Identifier dispzebrastripe ("dispzebrastripe");
const juce::Identifier selectionmain ("selectionmain");
const juce::Identifier selectionglow ("selectionglow");
const juce::Identifier selectiondisabled ("selectiondisabled");
const juce::Identifier selectionlist ("selectionlist");
const juce::Identifier calloutoutline ("calloutoutline");
const juce::Identifier sliderhandlearea ("sliderhandlearea");
const juce::Identifier displaydragrect ("displaydragrect");
const juce::Identifier displaydragrectframe ("displaydragrectframe");
const juce::Identifier popupbackground ("popupbackground");
const juce::Identifier popuptext ("popuptext");
const juce::Identifier presettext ("presettext");
const juce::Identifier presetbackground ("presetbackground");
const juce::Identifier tooltiptext ("tooltiptext");
const juce::Identifier tooltipbackground ("tooltipbackground");
const juce::Identifier thresholdflag ("thresholdflag");
const juce::Identifier thresholdtext ("thresholdtext");
const juce::Identifier xfadearea ("xfadearea");
const juce::Identifier dynamiclevellines ("dynamiclevellines");
const juce::Identifier outsidethresholdarea ("outsidethresholdarea");
const juce::Identifier hysteresisarea ("hysteresisarea");
const juce::Identifier hysteresistext ("hysteresistext");
const juce::Identifier triggerfill ("triggerfill");
const juce::Identifier waveformfill ("waveformfill");
const juce::Identifier waveformfillinactive ("waveformfillinactive");
const juce::Identifier waveformbackgroundinactive ("waveformbackgroundinactive");
const juce::Identifier waveformfadefill ("waveformfadefill");
const juce::Identifier fftpre ("fftpre");
const juce::Identifier fftpost ("fftpost");
const juce::Identifier triggersignal ("triggersignal");
const juce::Identifier filtersum ("filtersum");
// No default is set for this id in the ColourScheme constructor, so until something sets it
// getColour returns the fallback's colour or transparent black.
const juce::Identifier widgetrail ("widgetrail");

// Product colours.
const juce::Identifier bgcontrols ("bgcontrols");
// The ColourScheme constructor sets none of the product ids; a lookup before they are set gets the
// fallback's colour or transparent black.
const juce::Identifier horivertlockrails ("horivertlockrails");
const juce::Identifier textlabels ("textlabels");
const juce::Identifier toprowbuttonbg ("toprowbuttonbg");
const juce::Identifier harmonic1slider ("harmonic1slider");
const juce::Identifier harmonic2slider ("harmonic2slider");
const juce::Identifier harmonic3slider ("harmonic3slider");
const juce::Identifier harmonic4slider ("harmonic4slider");
const juce::Identifier harmonic5slider ("harmonic5slider");
const juce::Identifier harmonic1graph ("harmonic1graph");
const juce::Identifier harmonic2graph ("harmonic2graph");
const juce::Identifier harmonic3graph ("harmonic3graph");
const juce::Identifier harmonic4graph ("harmonic4graph");
const juce::Identifier harmonic5graph ("harmonic5graph");
const juce::Identifier horisliders ("horisliders");
const juce::Identifier bottomtext ("bottomtext");
const juce::Identifier dialogbg ("dialogbg");
const juce::Identifier dialogtext ("dialogtext");
const juce::Identifier dialogbuttonbg ("dialogbuttonbg");
} // namespace cid
