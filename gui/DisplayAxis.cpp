/*
 * Maps axis values to pixels and back, either linearly or through log2. update() turns min, max
 * and the pixel span into a cached scale, its reciprocal and an origin. Each batch conversion then
 * applies that map to every element, in double or in float. The logarithmic axis clamps values to
 * [min/2, 2·max] before taking log2, and sends non-normal results through normalOrZero. After
 * changing the range fields, callers must call update() again, because the conversions read only
 * the cached terms.
 */
#include "gui/DisplayAxis.h"

#include <cmath>

namespace qrel
{
namespace
{
    // Zero, subnormal, infinite and NaN results all count as "no position".
    template <typename T>
    T normalOrZero (T x) noexcept
    {
        // Because log2(1) is 0, a value of 1 gives the same result either way; log2(0) = -inf and
        // NaN are the cases that change, both to 0.
        return std::isnormal (x) ? x : T (0);
    }
} // namespace

//==============================================================================
void DisplayAxisLinear::update()
{
    offset = min;
    // Example: min -40, max 40, pixelStart 200, pixelEnd 0 gives scale = -200 / 80 = -2.5 pixels
    // per unit, so value 0 maps to (0 + 40) × -2.5 + 200 = 100.
    scale = double (pixelEnd - pixelStart) / (max - min);
    inverseScale = 1.0 / scale;
}

void DisplayAxisLinear::valuesToPixels (const double* values, float* pixels, int count) const
{
    // A count of zero or less writes nothing.
    for (int i = 0; i < count; ++i)
        pixels[i] = float ((values[i] - offset) * scale) + pixelStart;
}

void DisplayAxisLinear::pixelsToValues (const float* pixels, double* values, int count) const
{
    for (int i = 0; i < count; ++i)
        values[i] = double (pixels[i] - pixelStart) * inverseScale + offset;
}

void DisplayAxisLinear::floatValuesToPixels (const float* values, float* pixels, int count) const
{
    for (int i = 0; i < count; ++i)
        pixels[i] = float ((double (values[i]) - offset) * scale) + pixelStart;
}

void DisplayAxisLinear::pixelsToFloatValues (const float* pixels, float* values, int count) const
{
    for (int i = 0; i < count; ++i)
        values[i] = float (double (pixels[i] - pixelStart) * inverseScale + offset);
}

//==============================================================================
void DisplayAxisLogarithmic::update()
{
    // The negated test also rejects a NaN min, since log2 of a non-positive min has no finite
    // value.
    if (! (min > 0.0))
        return;
    // Example: 30 to 21000 Hz spans log2(700) ≈ 9.45 octaves; at 400 pixels wide that is about
    // 42.3 pixels per octave.
    log2Range = std::log2 (max / min);
    scale = double (pixelEnd - pixelStart) / log2Range;
    inverseScale = 1.0 / scale;
    log2Min = std::log2 (min);
}

void DisplayAxisLogarithmic::valuesToPixels (const double* values, float* pixels, int count) const
{
    // The clamp allows one octave beyond each end. For example, a 0 Hz input with min 30 is held
    // at 15 Hz, one octave's worth of pixels before pixelStart.
    const double low = min * 0.5, high = max * 2.0;
    for (int i = 0; i < count; ++i)
    {
        double v = values[i];
        // Written as a negation so that NaN fails the test and takes the high bound.
        if (! (v <= high)) // NaN too
            v = high;
        else if (v < low)
            v = low;
        const double e = normalOrZero (std::log2 (v));
        pixels[i] = float ((e - log2Min) * scale) + pixelStart;
    }
}

void DisplayAxisLogarithmic::floatValuesToPixels (const float* values, float* pixels, int count) const
{
    // high is doubled in double before narrowing, so a max near the float limit still yields a
    // finite bound.
    const float low = float (min) * 0.5f, high = float (max * 2.0);
    for (int i = 0; i < count; ++i)
    {
        float v = values[i];
        if (! (v <= high))
            v = high;
        else if (v < low)
            v = low;
        const float e = normalOrZero (std::log2 (v));
        pixels[i] = float ((double (e) - log2Min) * scale) + pixelStart;
    }
}

void DisplayAxisLogarithmic::pixelsToValues (const float* pixels, double* values, int count) const
{
    // The inverse runs exp2 on the log position without clamping; results that overflow to
    // infinity or underflow to subnormal come back as 0.
    for (int i = 0; i < count; ++i)
        values[i] = normalOrZero (std::exp2 (double (pixels[i] - pixelStart) * inverseScale + log2Min));
}

void DisplayAxisLogarithmic::pixelsToFloatValues (const float* pixels, float* values, int count) const
{
    for (int i = 0; i < count; ++i)
        values[i] = float (normalOrZero (std::exp2 (double (pixels[i] - pixelStart) * inverseScale + log2Min)));
}
} // namespace qrel
