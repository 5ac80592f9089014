#pragma once

#include <cstdint>
#include <cstring>

// The vector lane types the hot loops share. GCC's vector extensions map them
// to SSE or AVX registers in each compilation of a loop (see VectorClones.h),
// with the same arithmetic as the scalar code on every lane.
typedef double Double2 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));
typedef float Float8 __attribute__ ((vector_size (32)));
typedef int32_t Int8 __attribute__ ((vector_size (32)));
typedef uint32_t UInt8 __attribute__ ((vector_size (32)));

// Loops written once for a lane type and for its scalar, for the tail of a block.
namespace lanes
{
// Every lane x.
template <typename T, typename Scalar>
[[gnu::always_inline]] inline T splat (Scalar x) noexcept
{
    if constexpr (sizeof (T) == sizeof (Scalar))
        return x;
    else
        return T {} + x;
}

// Lanes from p on, without an alignment requirement.
template <typename T, typename Scalar>
[[gnu::always_inline]] inline T load (const Scalar* p) noexcept
{
    T v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename T, typename Scalar>
[[gnu::always_inline]] inline void store (Scalar* p, T v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}
} // namespace lanes
