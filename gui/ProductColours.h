#pragma once

class ColourScheme;

// The product's look over the library defaults: dark display and control
// area, light text, a blue accent and one colour per harmonic. Some colours
// replace the defaults, others only fill ids a scheme file has not set.
void applyProductDefaultColours (ColourScheme& scheme);
