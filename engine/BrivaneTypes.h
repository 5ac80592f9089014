#pragma once

#include "dsp/SpectrumAxis.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// The product's plain data, shared by the engine and the editor: band and
// phase modes, the published analyser curves, and a band's edges. The editor
// includes this instead of the processor, which brings the DSP with it.

// Band modes and phase modes, as the slots and the state hold them.
enum BandMode : int { bandOff = 0, bandOn = 1, bandTrack = 2 };
enum PhaseMode : int { phaseMinimal = 0, phaseMatch = 1 };

// Ids of the display analysers: the dry signal at its level, then the dry
// signal plus H2, H3, H4, H5 cumulatively, and the dry input before its level.
enum AnalyserCurveId : int32_t
{
    curveDry = 0,
    curveH2 = 1,
    curveH3 = 2,
    curveH4 = 3,
    curveH5 = 4,
    curveDryInput = 5
};

// The published analyser curves: a count, six ids and count curves of 640
// dB points on a log axis from 15 Hz to 22 kHz. Published as its first
// 28 + 2560 * count bytes.
struct AnalyserCurveBlock
{
    static constexpr int numPoints = 640;
    static constexpr int maxCurves = 6;

    int32_t count = 0;
    int32_t ids[maxCurves] = {};
    float curves[maxCurves][numPoints] = {};

    static constexpr size_t bytesFor (int n) noexcept { return 28 + size_t (numPoints) * sizeof (float) * size_t (n); }
};

static_assert (sizeof (AnalyserCurveBlock) == 15388, "the published layout has no padding");

// A band's lower and upper edge: its centre divided and multiplied by 2 to
// the half of its width in octaves.
struct BandEdges
{
    float low;
    float high;
};

inline BandEdges bandEdges (float centre, float widthOctaves) noexcept
{
    const float h = std::exp2 (widthOctaves / 2.0f);
    return { centre / h, centre * h };
}
