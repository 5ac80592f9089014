/*
 * Checks the buffer and span utilities: 64-byte-aligned storage that reuses its block when
 * shrinking or growing within capacity and empties its source on move, split real and imaginary
 * buffers, and multichannel buffers whose channel blocks survive resizing. It checks block views
 * that add, multiply and clear across a tail shorter than four samples, and delay lines in float
 * and double that must delay an impulse exactly and restart with silence when the delay changes. A
 * power-of-two ring must return its newest samples after wrapping. Spans must convert to clamped
 * decibels, find extremes and fill a monotone fade curve.
 */
#include "dsp/AlignedBuffer.h"
#include "dsp/ChannelBlockView.h"
#include "dsp/DelayLine.h"
#include "dsp/SampleRing.h"
#include "dsp/Spans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// Tests 64-byte alignment by taking the address modulo 64.
bool isAligned64 (const void* p) { return reinterpret_cast<std::uintptr_t> (p) % 64 == 0; }
}

TEST (AlignedBuffer, EveryBlockIsAlignedAndGrowsOnlyWhenNeeded)
{
    AlignedBuffer<float> b;
    b.setSize (0);
    EXPECT_EQ (b.data, nullptr) << "an empty size must not allocate";

    for (int n : { 1, 3, 17, 64, 1000, 4097 })
    {
        AlignedBuffer<float> c;
        c.setSize (n);
        ASSERT_NE (c.data, nullptr);
        EXPECT_TRUE (isAligned64 (c.data)) << n;
        EXPECT_EQ (c.size, n);
        // A fresh buffer's capacity equals the requested size exactly, with no rounding up.
        EXPECT_EQ (c.capacity, n);
        for (int i = 0; i < n; ++i)
            c[i] = float (i);
    }

    b.setSize (1000);
    for (int i = 0; i < 1000; ++i)
        b[i] = float (i) * 0.5f;
    float* const block = b.data;

    // Shrinking keeps the first 10 values as well as the block.
    b.setSize (10);
    EXPECT_EQ (b.data, block) << "shrinking keeps the block";
    EXPECT_EQ (b.capacity, 1000);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (b[i], float (i) * 0.5f);

    b.setSize (1000);
    EXPECT_EQ (b.data, block) << "growing within the capacity keeps the block";
    EXPECT_EQ (b[999], 999 * 0.5f);

    // Reserving less than the current capacity does not reallocate.
    b.reserve (500);
    EXPECT_EQ (b.data, block);

    AlignedBuffer<float> moved (std::move (b));
    EXPECT_EQ (moved.data, block);
    EXPECT_EQ (moved.size, 1000);
    // The moved-from buffer is left empty, with null data and zero size and capacity.
    EXPECT_EQ (b.data, nullptr);
    EXPECT_EQ (b.size, 0);
    EXPECT_EQ (b.capacity, 0);
}

TEST (SplitComplexBuffer, UnsizedThenSized)
{
    // A size of -1 leaves both halves unsized and unallocated.
    SplitComplexBuffer s (-1);
    EXPECT_EQ (s.re.size, -1);
    EXPECT_EQ (s.im.size, -1);
    EXPECT_EQ (s.re.data, nullptr);
    EXPECT_EQ (s.im.data, nullptr);

    s.setSize (5);
    EXPECT_EQ (s.re.size, 5);
    EXPECT_EQ (s.im.size, 5);
    EXPECT_TRUE (isAligned64 (s.re.data));
    EXPECT_TRUE (isAligned64 (s.im.data));
    EXPECT_NE (s.re.data, s.im.data);

    SplitComplexBuffer empty (0);
    EXPECT_EQ (empty.re.data, nullptr);
    EXPECT_EQ (empty.re.size, 0);
}

TEST (MultiChannelBuffer, DroppingAChannelKeepsTheOthers)
{
    MultiChannelBuffer m;
    m.setSize (512, 2);
    ASSERT_EQ (m.getNumChannels(), 2);
    for (int i = 0; i < 512; ++i)
    {
        m.getChannel (0)[i] = float (i);
        m.getChannel (1)[i] = -1.0f;
    }
    float* const first = m.getChannel (0);

    // Dropping channel 1 keeps both the block and the contents of channel 0.
    m.setSize (512, 1);
    ASSERT_EQ (m.getNumChannels(), 1);
    EXPECT_EQ (m.getChannel (0), first);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (m.getChannel (0)[i], float (i));

    // Adding channels moves the existing ones; their blocks travel with them.
    m.setSize (256, 5);
    EXPECT_EQ (m.getChannel (0), first);
    // Value 255 was written before the resize, so the shorter length keeps existing data.
    EXPECT_EQ (m.getChannel (0)[255], 255.0f);
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE (isAligned64 (m.getChannel (c)));
}

TEST (ChannelBlockView, AddAndMultiplyCoverTheTail)
{
    // 11 samples: two groups of four plus a tail of three.
    constexpr int n = 11;
    MultiChannelBuffer a, b;
    a.setSize (n, 2);
    b.setSize (n, 3);
    std::vector<float> factors (n);
    for (int k = 0; k < n; ++k)
    {
        a.getChannel (0)[k] = float (k);
        a.getChannel (1)[k] = 100.0f;
        b.getChannel (0)[k] = 1.0f;
        b.getChannel (1)[k] = float (-k);
        b.getChannel (2)[k] = 1.0e6f;
        factors[std::size_t (k)] = 0.5f * float (k);
    }

    ChannelBlockView va (a), vb (b);
    EXPECT_EQ (va.numChannels, 2);
    // Indices outside [0, numChannels) return null on both sides.
    EXPECT_EQ (va.getChannel (2), nullptr);
    EXPECT_EQ (va.getChannel (-1), nullptr);

    // vb has a third channel that va lacks; the expected values show it is added nowhere.
    va.add (vb);
    // The same per-sample factors scale every channel. Example: at k = 10 channel 0 becomes (10 +
    // 1) × 5 = 55.
    va.multiply ({ factors.data(), n });
    for (int k = 0; k < n; ++k)
    {
        EXPECT_FLOAT_EQ (a.getChannel (0)[k], (float (k) + 1.0f) * 0.5f * float (k));
        EXPECT_FLOAT_EQ (a.getChannel (1)[k], (100.0f - float (k)) * 0.5f * float (k));
    }

    // A view of the first samples touches nothing beyond them.
    va.firstSamples (3).clear();
    // Before clearing, index 2 held 98 and index 3 held 97 × 1.5.
    EXPECT_EQ (a.getChannel (1)[2], 0.0f);
    EXPECT_NE (a.getChannel (1)[3], 0.0f);
}

template <typename T>
class DelayLineTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
// The name generator is GoogleTest's own default, named because the macro's
// variadic part may not be left empty in standard C++.
TYPED_TEST_SUITE (DelayLineTest, SampleTypes, ::testing::internal::DefaultNameGenerator);

TYPED_TEST (DelayLineTest, ImpulseArrivesAfterExactlyTheDelay)
{
    struct Case { int delay; int ringLength; int blockSize; };
    // The ring length is the delay rounded up to a power of two: 3 gives 4, 1000 gives 1024, 1024
    // stays 1024, and 1025 gives 2048.
    const Case cases[] = { { 1, 1, 1 }, { 3, 4, 7 }, { 1000, 1024, 512 }, { 1024, 1024, 333 }, { 1025, 2048, 64 } };

    for (const auto& c : cases)
    {
        DelayLine<TypeParam> line;
        line.setDelay (c.delay);
        EXPECT_EQ (line.ring.size(), std::size_t (c.ringLength)) << c.delay;

        // Fifty extra samples let both impulse samples come out, and block sizes such as 7 and 333
        // do not divide the total.
        const int total = c.delay + 50;
        std::vector<TypeParam> x (std::size_t (total), TypeParam (0));
        x[0] = TypeParam (1);
        x[1] = TypeParam (-0.5);
        for (int pos = 0; pos < total; pos += c.blockSize)
            line.process (x.data() + pos, std::min (c.blockSize, total - pos));

        for (int i = 0; i < total; ++i)
        {
            const TypeParam expected = i == c.delay ? TypeParam (1) : i == c.delay + 1 ? TypeParam (-0.5) : TypeParam (0);
            ASSERT_EQ (x[std::size_t (i)], expected) << "delay " << c.delay << " sample " << i;
        }
    }
}

TYPED_TEST (DelayLineTest, ChangingTheDelayRestartsWithSilence)
{
    DelayLine<TypeParam> line;
    line.setDelay (1000);

    // A running ramp fills the ring with non-zero history.
    std::vector<TypeParam> x (3000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = TypeParam (i + 1);
    line.process (x.data(), 3000);

    // The ring already holds non-zero history, so zeros in the first 1001 outputs show that the
    // change discarded it.
    line.setDelay (1001);
    std::vector<TypeParam> y (4000);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = TypeParam (10000 + i);
    for (std::size_t pos = 0; pos < y.size(); pos += 300)
        line.process (y.data() + pos, int (std::min<std::size_t> (300, y.size() - pos)));

    for (int i = 0; i < 4000; ++i)
    {
        // Example: output 1001 is the first new input, 10000.
        const TypeParam expected = i < 1001 ? TypeParam (0) : TypeParam (10000 + i - 1001);
        ASSERT_EQ (y[std::size_t (i)], expected) << i;
    }

    // Delay 0 leaves the signal alone.
    line.setDelay (0);
    std::vector<TypeParam> z { TypeParam (1), TypeParam (2), TypeParam (3) };
    line.process (z.data(), 3);
    EXPECT_EQ (z, (std::vector<TypeParam> { TypeParam (1), TypeParam (2), TypeParam (3) }));
}

TEST (SampleRing, WrapsAndReturnsTheNewestSamples)
{
    SampleRing ring;
    // A request for 1000 rounds up to 1024, and the mask is capacity - 1.
    ring.grow (1000);
    EXPECT_EQ (ring.capacity, 1024);
    EXPECT_EQ (ring.mask, 1023);
    EXPECT_EQ (ring.writeIndex, 0);

    // 2500 samples in uneven pieces wrap the ring twice.
    std::vector<float> src (2500);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = float (i);
    std::size_t pos = 0;
    // The pieces sum to 2500, and the last one, 1286, is longer than the ring itself.
    for (int piece : { 1, 700, 513, 1286 })
    {
        ring.write (src.data() + pos, piece);
        pos += std::size_t (piece);
    }
    // 2500 & 1023 = 452.
    EXPECT_EQ (ring.writeIndex, 2500 & 1023);

    std::vector<float> last (1000);
    // Samples come out oldest first, so last[0] is sample 1500.
    ring.readLast (last.data(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (last[std::size_t (i)], float (1500 + i));

    // Growing within the capacity keeps the block but clears it.
    float* const block = ring.data;
    // Growing to exactly the current capacity keeps the block but zeroes its contents and the
    // write index.
    ring.grow (1024);
    EXPECT_EQ (ring.data, block);
    EXPECT_EQ (ring.writeIndex, 0);
    ring.readLast (last.data(), 1000);
    for (float v : last)
        ASSERT_EQ (v, 0.0f);
}

TEST (FloatSpan, DecibelsAndExtremes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> v { 1.0f, 10.0f, 0.5f, 1.0e-3f, 1.0e-10f, 0.0f, -1.0f, nan, 2.0e-10f };
    // The values follow 20·log10: 0.5 gives -6.02 dB and 2e-10 gives -193.98 dB. Values at or
    // below the floor, zero, negatives and NaN all map to -200 dB.
    const std::vector<float> expected { 0.0f, 20.0f, -6.0206f, -60.0f, -200.0f, -200.0f, -200.0f, -200.0f, -193.9794f };
    FloatSpan { v.data(), int (v.size()) }.toDecibels (1.0000003e-10f);
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR (v[i], expected[i], 1.0e-3f) << i;

    std::vector<float> w { 0.5f, -3.0f, 7.0f, 2.0f, 7.0f, -1.0f, 6.5f }; // odd length: tail of three
    // Seven values cover a tail of three beyond a group of four.
    const auto mm = FloatSpan { w.data(), 7 }.findMinAndMax();
    EXPECT_EQ (mm.min, -3.0f);
    EXPECT_EQ (mm.max, 7.0f);
    const auto mi = FloatSpan { w.data(), 7 }.findMaxAndIndex();
    EXPECT_EQ (mi.value, 7.0f);
    EXPECT_EQ (mi.index, 2) << "the first of equal maxima";

    // An empty span gives 0 for both min and max.
    const auto none = FloatSpan {}.findMinAndMax();
    EXPECT_EQ (none.min, 0.0f);
    EXPECT_EQ (none.max, 0.0f);
}

TEST (FloatSpan, FadeCurveFallsSmoothlyWithoutReachingItsEnds)
{
    for (int size : { 3, 64, 961 })
    {
        std::vector<float> t (static_cast<std::size_t> (size));
        // A step of 1/(size+1) samples x from size/(size+1) down to 1/(size+1), never reaching 0
        // or 1.
        FloatSpan { t.data(), size }.fillFadeCurve (1.0f / float (size + 1));
        // The slope is 0 at x = 1, so near 1 the single-precision polynomial
        // wobbles by a rounding step.
        EXPECT_LE (t.front(), 1.0f + 1.0e-6f);
        EXPECT_GT (t.front(), 0.99f);
        EXPECT_GT (t.back(), 0.0f);
        // Near x = 0 the curve is about 4.02·x, so the last value stays below 4.1/(size+1).
        EXPECT_LT (t.back(), 4.1f / float (size + 1)); // slope 4.02 at x = 0
        // Values must never increase by more than a rounding step.
        for (int i = 1; i < size; ++i)
            ASSERT_LE (t[std::size_t (i)], t[std::size_t (i - 1)] + 1.0e-6f) << "size " << size << " index " << i;
        // At the low end the fall is strict.
        EXPECT_LT (t.back(), t[std::size_t (size - 2)]);
    }

    // A step of 0.25 samples the curve at x = 0.75, 0.5 and 0.25 (worked out by hand).
    std::vector<float> t (3);
    FloatSpan { t.data(), 3 }.fillFadeCurve (0.25f);
    EXPECT_NEAR (t[0], 0.995339f, 1.0e-5f);
    EXPECT_NEAR (t[1], 0.932344f, 1.0e-5f);
    EXPECT_NEAR (t[2], 0.677859f, 1.0e-5f);
}
