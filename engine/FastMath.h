#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/VectorLanes.h"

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

// log2Approx, expApprox and powApprox on eight values: the same arithmetic lane by lane.
// Always inlined, so GCC's -Wpsabi note on passing AVX vectors does not apply to them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline Float8 log2Approx (Float8 v) noexcept
{
    const UInt8 bits = (UInt8) v;
    const Int8 e = (Int8) ((bits >> 23) & 0xffu);
    const Float8 m = (Float8) ((bits & 0x007fffffu) | 0x40000000u);
    return (0.7114995f * m * m + 2.1369512f * m - 2.8286488f) / (0.12113383f * m * m + 1.4033582f * m + 1.0f)
           + __builtin_convertvector (e - 128, Float8);
}

// nearbyint by adding and taking away 1.5 * 2^23 (exact for |y * log2 e| < 2^22; lanes
// beyond +-87.3 take their fixed results anyway).
[[gnu::always_inline]] inline Float8 expApprox (Float8 y) noexcept
{
    const Float8 g = (y * 1.442695f + 12582912.0f) - 12582912.0f;
    const Float8 h = y - g * 0.69314575f - g * 1.4286068e-6f;
    const Float8 l = h * h;
    const Float8 q = 1.0f + h
                     + l * (0.5f + 0.16666667f * h + l * (0.041666485f + 0.008333361f * h)
                            + l * l * (0.0013930436f + 0.00019852762f * h));
    const UInt8 scaleBits = (UInt8) (__builtin_convertvector (g, Int8) + 8388735) << 23;
    const Float8 r = q * (Float8) scaleBits;
    const Float8 zero {};
    return y > zero + 87.3f ? zero + INFINITY : (y < zero - 87.3f ? zero : r);
}

[[gnu::always_inline]] inline Float8 powApprox (Float8 v, Float8 a) noexcept
{
    return expApprox (a * 0.6931472f * log2Approx (v));
}
#pragma GCC diagnostic pop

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
