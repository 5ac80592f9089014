#pragma once

namespace qrel
{
// Maps one quantity (a frequency, a level) to pixel positions along one
// direction of a graph and back. Owners write the four range fields and then
// call update(); the derived terms are valid only after that.
class DisplayAxis
{
public:
    DisplayAxis() = default;
    DisplayAxis (const DisplayAxis&) = default;
    DisplayAxis& operator= (const DisplayAxis&) = default;
    virtual ~DisplayAxis() = default;

    // Recomputes the derived terms from min, max, pixelStart and pixelEnd.
    virtual void update() = 0;
    virtual void valuesToPixels (const double* values, float* pixels, int count) const = 0;
    virtual void pixelsToValues (const float* pixels, double* values, int count) const = 0;
    virtual void floatValuesToPixels (const float* values, float* pixels, int count) const = 0;
    virtual void pixelsToFloatValues (const float* pixels, float* values, int count) const = 0;

    // One-value forms of the mappings above.
    float toPixel (double value) const
    {
        float p = 0.0f;
        valuesToPixels (&value, &p, 1);
        return p;
    }
    double toValue (float pixel) const
    {
        double v = 0.0;
        pixelsToValues (&pixel, &v, 1);
        return v;
    }

    double min = 0.0;
    double max = 1.0;
    float pixelStart = 0.0f;
    // May lie below pixelStart: a level axis runs from the bottom up.
    float pixelEnd = 100.0f;
};

// pixel = (value - min) * scale + pixelStart; no clamping either way.
class DisplayAxisLinear : public DisplayAxis
{
public:
    void update() override;
    void valuesToPixels (const double* values, float* pixels, int count) const override;
    void pixelsToValues (const float* pixels, double* values, int count) const override;
    void floatValuesToPixels (const float* values, float* pixels, int count) const override;
    void pixelsToFloatValues (const float* pixels, float* values, int count) const override;

    double scale = 0.0;
    double inverseScale = 0.0;
    double offset = 0.0;
};

// Maps log2 of the value linearly. Values are held within half the minimum
// and twice the maximum before the logarithm, so silence, NaN and runaway
// values stay near the graph; the inverse does not clamp.
class DisplayAxisLogarithmic : public DisplayAxis
{
public:
    // Ignored unless min > 0: the earlier terms stay.
    void update() override;
    void valuesToPixels (const double* values, float* pixels, int count) const override;
    void pixelsToValues (const float* pixels, double* values, int count) const override;
    void floatValuesToPixels (const float* values, float* pixels, int count) const override;
    void pixelsToFloatValues (const float* pixels, float* values, int count) const override;

    double log2Range = 4.0; // octaves spanned
    double scale = 20.0;    // pixels per octave
    double inverseScale = 0.05;
    double log2Min = 1.0;
};
} // namespace qrel
