/*
 * Implements FloatSpan's in-place loops over memory the caller owns: element-wise multiply, a
 * polynomial fade table, min/max and argmax scans, and conversion to decibels. The multiply and
 * min/max loops take four elements per step and then finish the remainder one at a time. Nothing
 * is allocated and no size is checked.
 */
#include "dsp/Spans.h"

#include <algorithm>
#include <cmath>

void FloatSpan::multiply (const FloatSpan& other) const noexcept
{
    float* d = data;
    const float* f = other.data;
    const int n = size;
    int i = 0;
    // Four products per step, then the tail loop does the last n % 4; for n = 10 that is two
    // blocks and then two single steps.
    for (; i + 4 <= n; i += 4)
    {
        d[i] *= f[i];
        d[i + 1] *= f[i + 1];
        d[i + 2] *= f[i + 2];
        d[i + 3] *= f[i + 3];
    }
    for (; i < n; ++i)
        d[i] *= f[i];
}

void FloatSpan::fillFadeCurve (const float& step) const noexcept
{
    for (int i = 0; i < size; ++i)
    {
        const float x = 1.0f - float (i + 1) * step;
        data[i] = x * (4.02f + x * (-6.45f + x * (5.6f + x * (-3.3f + x * (1.5f + x * -0.37f)))));
    }
}

FloatSpan::MinMax FloatSpan::findMinAndMax() const noexcept
{
    MinMax r;
    if (size <= 0)
        return r;

    // Every lane starts at data[0], so lanes that see no values (size below 4) still hold a real
    // sample and the final fold over the four lanes stays correct.
    float lo[4], hi[4];
    std::fill (lo, lo + 4, data[0]);
    std::fill (hi, hi + 4, data[0]);
    int i = 0;
    for (; i + 4 <= size; i += 4)
        for (int j = 0; j < 4; ++j)
        {
            lo[j] = std::min (lo[j], data[i + j]);
            hi[j] = std::max (hi[j], data[i + j]);
        }
    // The size % 4 values left over all go into lane 0.
    for (; i < size; ++i)
    {
        lo[0] = std::min (lo[0], data[i]);
        hi[0] = std::max (hi[0], data[i]);
    }
    r.min = std::min (std::min (lo[0], lo[1]), std::min (lo[2], lo[3]));
    r.max = std::max (std::max (hi[0], hi[1]), std::max (hi[2], hi[3]));
    return r;
}

FloatSpan::MaxAndIndex FloatSpan::findMaxAndIndex() const noexcept
{
    MaxAndIndex r;
    if (size <= 0)
        return r;

    r.value = data[0];
    r.index = 0;
    // The strict comparison keeps the first index when values tie.
    for (int i = 1; i < size; ++i)
        if (data[i] > r.value)
        {
            r.value = data[i];
            r.index = i;
        }
    return r;
}

void FloatSpan::toDecibels (float threshold) const noexcept
{
    // The comparison is false for NaN, so NaN takes the floor value too.
    for (int i = 0; i < size; ++i)
        data[i] = (data[i] > threshold) ? 20.0f * std::log10 (data[i]) : -200.0f;
}
