/*
 * Float ring buffer whose capacity is always a power of two, so a position wraps with a single AND
 * against mask. grow sizes it and zeroes it, write appends at writeIndex, and copyIn and copyOut
 * move blocks at any position, splitting each transfer at the end of the buffer. Moves hand the
 * malloc block to the new owner and leave the source empty.
 */
#include "dsp/SampleRing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

SampleRing::~SampleRing() { std::free (data); }

SampleRing::SampleRing (SampleRing&& other) noexcept
    : data (std::exchange (other.data, nullptr)),
      writeIndex (std::exchange (other.writeIndex, 0)),
      capacity (std::exchange (other.capacity, 0)),
      mask (std::exchange (other.mask, 0))
{
}

SampleRing& SampleRing::operator= (SampleRing&& other) noexcept
{
    // Without this check, a self-move would free the block it is about to keep.
    if (this != &other)
    {
        std::free (data);
        data = std::exchange (other.data, nullptr);
        writeIndex = std::exchange (other.writeIndex, 0);
        capacity = std::exchange (other.capacity, 0);
        mask = std::exchange (other.mask, 0);
    }
    return *this;
}

void SampleRing::grow (int n) noexcept
{
    if (capacity < n)
    {
        // Rounds up to a power of two, so n = 600 gives c = 1024 and mask = 1023.
        int32_t c = 1;
        while (c < n)
            c *= 2;
        // A refused reallocation keeps the old block and its capacity.
        if (auto* p = static_cast<float*> (std::realloc (data, std::size_t (c) * sizeof (float))))
        {
            data = p;
            capacity = c;
            mask = c - 1;
        }
    }
    // Runs even when no growth happened, so every call zeroes the samples and rewinds writeIndex.
    clear();
}

void SampleRing::clear() noexcept
{
    if (data != nullptr)
        std::memset (data, 0, std::size_t (capacity) * sizeof (float));
    writeIndex = 0;
}

void SampleRing::copyIn (int position, const float* src, int k) noexcept
{
    if (capacity == 0)
        return;
    // Positions past the end wrap, so 1030 & 1023 gives 6.
    int p = position & mask;
    while (k > 0)
    {
        // A run stops at the buffer's end and the next pass restarts at 0: with capacity 1024, p =
        // 1000 and k = 50, it copies 24 and then 26.
        const int run = std::min (k, capacity - p);
        std::memcpy (data + p, src, std::size_t (run) * sizeof (float));
        src += run;
        k -= run;
        p = 0;
    }
}

void SampleRing::copyOut (int position, float* dst, int k) const noexcept
{
    if (capacity == 0)
        return;
    int p = position & mask;
    while (k > 0)
    {
        const int run = std::min (k, capacity - p);
        std::memcpy (dst, data + p, std::size_t (run) * sizeof (float));
        dst += run;
        k -= run;
        p = 0;
    }
}

void SampleRing::write (const float* src, int k) noexcept
{
    if (capacity == 0)
        return;
    copyIn (writeIndex, src, k);
    writeIndex = (writeIndex + k) & mask;
}
