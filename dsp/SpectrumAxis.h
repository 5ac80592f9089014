#pragma once

// The two ends of the spectrum graph. The analysers' display curves run on a
// log frequency axis from one to the other, the spectrum display shows that
// span, and a band whose edge passes an end reaches that end of the spectrum.
namespace spectrumAxis
{
constexpr float lowestFrequency = 15.0f;
constexpr float highestFrequency = 22000.0f;

// A band edge within 0.1 Hz of an end counts as reaching it.
constexpr float lowEndReach = 15.1f;
constexpr float highEndReach = 21999.9f;
static_assert (lowEndReach == lowestFrequency + 0.1f && highEndReach == highestFrequency - 0.1f);

constexpr bool reachesLowEnd (float lowEdge) noexcept { return lowEdge < lowEndReach; }
constexpr bool reachesHighEnd (float highEdge) noexcept { return highEdge > highEndReach; }
} // namespace spectrumAxis
