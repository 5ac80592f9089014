/*
 * Declares the colour identifiers as extern constants so that every translation unit shares the
 * single object of each that ColourIds.cpp defines. Without extern, a const at namespace scope has
 * internal linkage. Because ColourIds.cpp includes this header, its definitions get external
 * linkage; dropping that include leaves each use elsewhere unresolved at link time. Identifiers
 * with the same spelling compare equal, so these constants and an Identifier built from
 * scheme-file text name the same map entry.
 */
#pragma once

#include <juce_core/juce_core.h>

// The colour-id vocabulary: scheme-file keys, the library's colour names and
// the product's colour names. "bandwithfilldisabled" is spelt as scheme files
// have always written it.
namespace cid
{
// Scheme-file keys.
extern const juce::Identifier colorscheme;
extern const juce::Identifier color;
// An entry whose id is missing or empty is stored under the null Identifier by loadFromFile rather
// than one built from empty text.
extern const juce::Identifier id;
extern const juce::Identifier r;
// Channel text goes through parseSchemeInteger and is then masked to its low eight bits, so 256
// reads as 0.
extern const juce::Identifier g;
extern const juce::Identifier b;
// Shared by both kinds of entry; when it is absent the empty text parses as 0 and the colour comes
// out fully transparent.
extern const juce::Identifier a;
// The presence of ok_h alone selects the Okhsl reading, and a missing ok_s or ok_l then counts as
// 0.
extern const juce::Identifier ok_h;
extern const juce::Identifier ok_s;
extern const juce::Identifier ok_l;

// Library colours.
extern const juce::Identifier backgroundbottommost;
// The order of these declarations has no effect on lookups; only colourIds in ColourScheme records
// an order, and it follows the order of setting.
extern const juce::Identifier backgroundbottom;
extern const juce::Identifier backgroundmiddle;
extern const juce::Identifier backgroundtop;
extern const juce::Identifier backgroundtopmost;
extern const juce::Identifier textmain;
extern const juce::Identifier texttitle;
extern const juce::Identifier buttoncontent;
extern const juce::Identifier dispbackground;
extern const juce::Identifier dispruler;
extern const juce::Identifier dispsignal;
extern const juce::Identifier disphinttext;
extern const juce::Identifier invaliddata;
extern const juce::Identifier handle;
extern const juce::Identifier bandwidthfill;
extern const juce::Identifier bandwithfilldisabled;
extern const juce::Identifier scrollbarrail;
extern const juce::Identifier scrollbarhandle;
extern const juce::Identifier scrollbarhandleselected;
extern const juce::Identifier scrollbarinternal;
extern const juce::Identifier mouseguidebackground;
extern const juce::Identifier mouseguideforeground;
extern const juce::Identifier dispzebrastripe;
extern const juce::Identifier selectionmain;
extern const juce::Identifier selectionglow;
extern const juce::Identifier selectiondisabled;
extern const juce::Identifier selectionlist;
extern const juce::Identifier calloutoutline;
extern const juce::Identifier sliderhandlearea;
extern const juce::Identifier displaydragrect;
extern const juce::Identifier displaydragrectframe;
extern const juce::Identifier popupbackground;
extern const juce::Identifier popuptext;
extern const juce::Identifier presettext;
extern const juce::Identifier presetbackground;
extern const juce::Identifier tooltiptext;
extern const juce::Identifier tooltipbackground;
extern const juce::Identifier thresholdflag;
extern const juce::Identifier thresholdtext;
extern const juce::Identifier xfadearea;
extern const juce::Identifier dynamiclevellines;
extern const juce::Identifier outsidethresholdarea;
extern const juce::Identifier hysteresisarea;
extern const juce::Identifier hysteresistext;
extern const juce::Identifier triggerfill;
extern const juce::Identifier waveformfill;
extern const juce::Identifier waveformfillinactive;
extern const juce::Identifier waveformbackgroundinactive;
extern const juce::Identifier waveformfadefill;
extern const juce::Identifier fftpre;
extern const juce::Identifier fftpost;
extern const juce::Identifier triggersignal;
extern const juce::Identifier filtersum;
extern const juce::Identifier widgetrail;

// Product colours.
extern const juce::Identifier bgcontrols;
extern const juce::Identifier horivertlockrails;
extern const juce::Identifier textlabels;
extern const juce::Identifier toprowbuttonbg;
extern const juce::Identifier harmonic1slider;
extern const juce::Identifier harmonic2slider;
extern const juce::Identifier harmonic3slider;
extern const juce::Identifier harmonic4slider;
extern const juce::Identifier harmonic5slider;
extern const juce::Identifier harmonic1graph;
extern const juce::Identifier harmonic2graph;
extern const juce::Identifier harmonic3graph;
extern const juce::Identifier harmonic4graph;
extern const juce::Identifier harmonic5graph;
extern const juce::Identifier horisliders;
extern const juce::Identifier bottomtext;
extern const juce::Identifier dialogbg;
extern const juce::Identifier dialogtext;
extern const juce::Identifier dialogbuttonbg;
} // namespace cid
