#pragma once

#include <cstdint>

// Non-owning views of sample memory. They never allocate; sizes are trusted.

struct FloatSpan
{
    float* data = nullptr;
    int32_t size = 0;

    struct MinMax { float min = 0.0f; float max = 0.0f; };
    struct MaxAndIndex { float value = 0.0f; int32_t index = -1; };

    float& operator[] (int i) const noexcept { return data[i]; }
    float* begin() const noexcept { return data; }
    float* end() const noexcept { return data + size; }

    // this[i] *= other[i] for every i < size; other holds at least size values.
    void multiply (const FloatSpan& other) const noexcept;

    // Falling fade: x = 1 - (i + 1) * step, data[i] = smooth-step polynomial of x.
    // With step = 1 / (size + 1) the table runs from just below 1 to just above 0.
    void fillFadeCurve (const float& step) const noexcept;

    // Smallest and largest value; both 0 for an empty span.
    MinMax findMinAndMax() const noexcept;

    // The first largest value and its index; index -1 for an empty span.
    MaxAndIndex findMaxAndIndex() const noexcept;

    // In place: values above threshold become 20 log10(value), all others
    // (NaN included) -200 dB.
    void toDecibels (float threshold) const noexcept;
};

struct SplitComplexSpan
{
    float* re = nullptr;
    float* im = nullptr;
    int32_t size = 0;
};
