#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Single-precision approximations the engine uses in place of pow, log2, exp
// and 10^(x/20) on the audio thread.
namespace brivane::fastmath
{
inline float bitsToFloat (uint32_t bits) noexcept
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

inline uint32_t floatToBits (float f) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}

// Rational fit of log2 over the mantissa; 0 gives about -127, never a fault.
inline float log2Approx (float v) noexcept
{
    const uint32_t bits = floatToBits (v);
    const int e = int ((bits >> 23) & 0xffu);
    const float m = bitsToFloat ((bits & 0x007fffffu) | 0x40000000u); // in [2, 4)
    return (0.7114995f * m * m + 2.1369512f * m - 2.8286488f)
               / (0.12113383f * m * m + 1.4033582f * m + 1.0f)
           + float (e - 128);
}

// exp(y) by range reduction to a power of two and a polynomial.
inline float expApprox (float y) noexcept
{
    if (y > 87.3f)
        return INFINITY;
    if (y < -87.3f)
        return 0.0f;
    const float g = std::nearbyint (y * 1.442695f);
    const float h = y - g * 0.69314575f - g * 1.4286068e-6f;
    const float l = h * h;
    const float q = 1.0f + h
                    + l * (0.5f + 0.16666667f * h + l * (0.041666485f + 0.008333361f * h)
                           + l * l * (0.0013930436f + 0.00019852762f * h));
    const uint32_t scaleBits = uint32_t (int32_t (g) + 8388735) << 23;
    return q * bitsToFloat (scaleBits);
}

// v^a for v >= 0.
inline float powApprox (float v, float a) noexcept
{
    return expApprox (a * 0.6931472f * log2Approx (v));
}

// 10^(dB/20) by a Pade form of 2^f; exactly 1 at 0 dB.
inline float fastDecibelsToGain (float dB) noexcept
{
    const float y = dB * 0.1660964f;
    int n = int (y);
    if (std::signbit (y))
        n -= 1;
    const float f = y - float (n);
    const float p = (1.0f + 0.36685514f * f + 0.047886018f * f * f)
                    / (1.0f - 0.3262717f * f + 0.033642303f * f * f);
    return p * bitsToFloat (uint32_t (n + 127) << 23);
}
} // namespace brivane::fastmath
