#include "gui/CurveIntake.h"

#include <cstdint>
#include <cstring>

namespace qrel
{
bool takeCurveBlock (const void* data, size_t size, AnalyserCurveBlock& incoming, AnalyserCurveBlock& shown,
                     juce::SpinLock& lock) noexcept
{
    constexpr int numCurves = AnalyserCurveBlock::maxCurves;

    int32_t count = 0;
    if (data == nullptr || size < sizeof (count))
        return false;
    std::memcpy (&count, data, sizeof (count));
    // A count past the six curves, or a size that disagrees with the count,
    // marks a broken block: none of it can be trusted.
    if (count < 0 || count > numCurves || size != AnalyserCurveBlock::bytesFor (count))
        return false;

    std::memcpy (&incoming, data, size);

    bool taken = false;
    const juce::SpinLock::ScopedLockType scoped (lock);
    for (int i = 0; i < count; ++i)
    {
        const int32_t curveId = incoming.ids[i];
        if (curveId < 0 || curveId >= numCurves)
            continue;
        std::memcpy (shown.curves[curveId], incoming.curves[i], sizeof (float) * AnalyserCurveBlock::numPoints);
        taken = true;
    }
    return taken;
}
} // namespace qrel
