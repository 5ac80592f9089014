#pragma once

#include "engine/BrivaneTypes.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace qrel
{
// Copies a published curve block into the shown curves (curve k of `shown`
// is the curve with id k) and says whether any curve was taken. A block whose
// count lies outside 0..6 or whose size differs from what its count says is
// ignored whole, and so is each curve with an id outside 0..5. The lock is
// held only for the copy into place; nothing is allocated.
bool takeCurveBlock (const void* data, size_t size, AnalyserCurveBlock& incoming, AnalyserCurveBlock& shown,
                     juce::SpinLock& lock) noexcept;
} // namespace qrel
