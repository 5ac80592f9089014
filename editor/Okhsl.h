#pragma once

#include <juce_graphics/juce_graphics.h>

// Okhsl to sRGB, as published with the Okhsl colour space (OKLab matrices,
// max saturation per hue with one Halley step, cusp, gamut intersection,
// soft-minimum chroma scale around s = 0.8, inverse toe, sRGB curve).
// Single precision throughout, so results match the published code bit for
// bit where it matters: the byte values of scheme colours.

struct OkhslRgb
{
    float r, g, b;
};

struct OkhslChroma
{
    float c0, cMid, cMax;
};

// h in turns, s and l in 0..1, alpha in 0..1; nothing is limited before the
// conversion, the bytes are clamped afterwards.
juce::Colour okhslToColour (float h, float s, float l, float alpha);

// Non-linear sRGB, nominally 0..1, not clamped.
OkhslRgb okhslToSrgb (float h, float s, float l);

// Chroma at the low, middle and high points of the saturation scale for
// OKLab lightness L along the unit hue direction (a, b).
OkhslChroma okhslChromaLimits (float L, float a, float b);

// Fraction of the line (L0, 0) -> (L1, 1) at which it leaves the sRGB gamut.
float okhslGamutIntersection (float a, float b, float L1, float L0, float cuspL, float cuspC);

// Largest C/L inside sRGB along the unit hue direction (a, b).
float okhslMaxSaturation (float a, float b);
