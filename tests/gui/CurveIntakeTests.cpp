// The display's intake of published curve blocks. Built with AddressSanitizer:
// every block sits in a heap buffer of exactly its own size, so reading past
// a short block, or writing past the six curves, is caught.
#include "gui/CurveIntake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int points = AnalyserCurveBlock::numPoints;

// A block of `count` curves with the given ids, each curve filled with
// 10 * (its index + 1) dB, laid out in a buffer of `size` bytes (the
// published size when size is 0).
std::vector<char> makeBlock (int32_t count, std::vector<int32_t> ids, size_t size = 0)
{
    AnalyserCurveBlock block;
    block.count = count;
    for (size_t i = 0; i < ids.size() && i < 6; ++i)
        block.ids[i] = ids[i];
    for (int i = 0; i < 6; ++i)
        std::fill (block.curves[i], block.curves[i] + points, 10.0f * float (i + 1));
    if (size == 0)
        size = AnalyserCurveBlock::bytesFor (std::clamp (count, 0, 6));
    std::vector<char> bytes (size);
    std::memcpy (bytes.data(), &block, std::min (size, sizeof (block)));
    return bytes;
}

struct Intake
{
    std::unique_ptr<AnalyserCurveBlock> incoming = std::make_unique<AnalyserCurveBlock>();
    std::unique_ptr<AnalyserCurveBlock> shown = std::make_unique<AnalyserCurveBlock>();
    juce::SpinLock lock;

    Intake()
    {
        for (auto& curve : shown->curves)
            std::fill (curve, curve + points, -200.0f);
    }

    bool take (const std::vector<char>& bytes)
    {
        // An exact-size heap copy: the sanitizer sees any read past its end.
        auto exact = std::make_unique<char[]> (bytes.size());
        std::memcpy (exact.get(), bytes.data(), bytes.size());
        return qrel::takeCurveBlock (exact.get(), bytes.size(), *incoming, *shown, lock);
    }

    // The level of each shown curve (they are flat).
    std::vector<float> levels() const
    {
        std::vector<float> v;
        for (auto& curve : shown->curves)
        {
            EXPECT_EQ (curve[0], curve[points - 1]);
            v.push_back (curve[0]);
        }
        return v;
    }
};

constexpr float off = -200.0f;
} // namespace

TEST (CurveIntake, TakesWellFormedBlocksAndIgnoresBrokenOnes)
{
    struct Case
    {
        const char* name;
        std::vector<char> block;
        bool taken;
        std::vector<float> levels; // of curves 0..5 afterwards
    };
    const size_t two = AnalyserCurveBlock::bytesFor (2);
    const Case table[] = {
        { "all six", makeBlock (6, { 0, 1, 2, 3, 4, 5 }), true, { 10, 20, 30, 40, 50, 60 } },
        { "two: ids 1 and 4 only", makeBlock (2, { 1, 4 }), true, { off, 10, off, off, 20, off } },
        { "ids in any order", makeBlock (2, { 5, 0 }), true, { 20, off, off, off, off, 10 } },
        { "no curves", makeBlock (0, {}), false, { off, off, off, off, off, off } },
        { "count 7", makeBlock (7, { 0, 1, 2, 3, 4, 5 }, sizeof (AnalyserCurveBlock)), false, { off, off, off, off, off, off } },
        { "count -1", makeBlock (-1, { 0 }, 28), false, { off, off, off, off, off, off } },
        { "shorter than its count", makeBlock (2, { 1, 4 }, two - 4), false, { off, off, off, off, off, off } },
        { "longer than its count", makeBlock (1, { 1 }, two), false, { off, off, off, off, off, off } },
        { "header cut short", makeBlock (0, {}, 3), false, { off, off, off, off, off, off } },
        { "ids 6 and -1 dropped, 2 kept", makeBlock (3, { 6, 2, -1 }), true, { off, off, 20, off, off, off } },
        { "huge id", makeBlock (1, { 1 << 30 }), false, { off, off, off, off, off, off } },
    };

    for (const auto& c : table)
    {
        Intake intake;
        EXPECT_EQ (intake.take (c.block), c.taken) << c.name;
        EXPECT_EQ (intake.levels(), c.levels) << c.name;
    }
}

TEST (CurveIntake, CurvesMissingFromABlockKeepTheirLastValues)
{
    Intake intake;
    ASSERT_TRUE (intake.take (makeBlock (6, { 0, 1, 2, 3, 4, 5 })));
    ASSERT_TRUE (intake.take (makeBlock (1, { 3 })));
    EXPECT_EQ (intake.levels(), (std::vector<float> { 10, 20, 30, 10, 50, 60 }));
    // A broken block in between changes nothing.
    EXPECT_FALSE (intake.take (makeBlock (6, { 0, 1, 2, 3, 4, 5 }, 100)));
    EXPECT_EQ (intake.levels(), (std::vector<float> { 10, 20, 30, 10, 50, 60 }));
    EXPECT_FALSE (qrel::takeCurveBlock (nullptr, 28, *intake.incoming, *intake.shown, intake.lock));
}
