#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Pure integer delay on a power-of-two ring. Every change of delay restarts the
// line: the next 'delay' outputs are silence, so stale ring contents are never
// heard. The ring grows on demand and is never given back.
template <typename T>
struct DelayLine
{
    int32_t delay = 0;
    int32_t mask = 0;
    int32_t pending = 0;
    int32_t writeIndex = 0;
    std::vector<T> ring;

    // Sets the delay in samples (0 = bypass). Allocates only when the ring must grow.
    void setDelay (int d)
    {
        d = std::max (d, 0);
        if (d == delay)
            return;
        delay = d;
        if (d > 0)
        {
            ring.resize (std::size_t (d));
            int32_t c = 1;
            while (c < d)
                c *= 2;
            mask = c - 1;
            if (ring.size() != std::size_t (c))
                ring.resize (std::size_t (c));
        }
        else
        {
            mask = 0;
            ring.clear();
        }
        restart();
    }

    // Prepare path: room for delays up to maxDelay, so that later changes up
    // to it never allocate.
    void reserve (int maxDelay)
    {
        std::size_t c = 1;
        while (c < std::size_t (std::max (maxDelay, 1)))
            c *= 2;
        ring.reserve (c);
    }

    // Silence for the next 'delay' samples, then the signal from here on.
    void restart() noexcept
    {
        pending = delay;
        writeIndex = 0;
    }

    // Delays n samples in place.
    void process (T* samples, int n) noexcept
    {
        if (delay == 0 || n <= 0)
            return;

        const int m = std::min (pending, n);
        for (int i = 0; i < m; ++i)
        {
            ring[std::size_t (writeIndex)] = samples[i];
            writeIndex = (writeIndex + 1) & mask;
            samples[i] = T (0);
        }
        pending -= m;

        // When delay equals the ring length the read slot is the write slot:
        // read it before overwriting.
        for (int i = m; i < n; ++i)
        {
            const T out = ring[std::size_t ((writeIndex - delay) & mask)];
            ring[std::size_t (writeIndex)] = samples[i];
            writeIndex = (writeIndex + 1) & mask;
            samples[i] = out;
        }
    }
};
