// The colour table of the shaped gradients and the approximate square root.
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "GradientFixtures.h"

namespace {

using namespace gradtest;

// Table entries hold the alpha in the top byte, above the three colour bytes, and 255 is opaque.
constexpr unsigned int Grey(unsigned int g, unsigned int alpha = 255) {
    return g | g << 8 | g << 16 | alpha << 24;
}

TEST(GradientTable, ApproximateSquareRoot) {
    // The expected values are those of the approximation, not of the exact root: 10000.5 gives 102
    // where the true root is about 100, and 1000000.5 gives 977, not 1000.
    const std::pair<float, int> cases[] = {
        {10000.5f, 102}, {1000000.5f, 977}, {2.0f, 1}, {100.0f, 10}, {25.0f, 5},
    };
    for (const auto& [v, truncated] : cases) {
        EXPECT_EQ(static_cast<int>(CKivGradientBase::approxSqrt(v)), truncated) << v;
    }
    // Within a few percent of the exact root over a wide range.
    for (float v = 1.0f; v < 1e9f; v *= 3.7f)
        EXPECT_NEAR(CKivGradientBase::approxSqrt(v) / std::sqrt(v), 1.0, 0.04) << v;
}

TEST(GradientTable, EntriesFollowTheStops) {
    const unsigned int red = 0xFF0000, blue = 0x0000FF;
    struct Case {
        const char* name;
        CKivGradientColorsDefine define;
        int n;
        bool reverse;
        std::vector<std::pair<int, unsigned int>> entries;
    };
    // Entry i of n stands for location i * 4096 / n. Of 256 entries the last is at 4080, so black
    // to white ends at 254 and not at 255. A stop at 1024 falls on entry 64 and one at 3072 on
    // entry 192. Reversing swaps entry i with entry n - 1 - i, and a midpoint of 25 puts the mean
    // colour at 256 * 25 / 100 = 64.
    const Case cases[] = {
        {"black to white",
         Define({Stop(0, 0), Stop(4096, 0xFFFFFF)}),
         256,
         false,
         {{0, Grey(0)}, {64, Grey(64)}, {128, Grey(127)}, {255, Grey(254)}}},
        {"reversed",
         Define({Stop(0, 0), Stop(4096, 0xFFFFFF)}),
         256,
         true,
         {{0, Grey(254)}, {127, Grey(127)}, {255, Grey(0)}}},
        {"midpoint 25 puts the mean a quarter along",
         Define({Stop(0, 0), Stop(4096, 0xFEFEFE, 25)}),
         256,
         false,
         {{0, Grey(0)}, {63, Grey(125)}, {64, Grey(127)}, {255, Grey(253)}}},
        {"before the first stop",
         Define({Stop(1024, red), Stop(4096, blue)}),
         256,
         false,
         {{0, red | 0xFF000000}, {63, red | 0xFF000000}, {64, red | 0xFF000000}}},
        {"after the last stop",
         Define({Stop(0, red), Stop(3072, blue)}),
         256,
         false,
         {{192, blue | 0xFF000000}, {255, blue | 0xFF000000}}},
        {"equal colours",
         Define({Stop(0, 0x123456), Stop(4096, 0x123456, 10)}),
         16,
         false,
         {{0, 0xFF123456}, {15, 0xFF123456}}},
        {"top colour byte ignored",
         Define({Stop(0, 0xAB000000), Stop(4096, 0xCD000000)}),
         4,
         false,
         {{0, 0xFF000000}, {3, 0xFF000000}}},
        {"opacity 0 to 100",
         Define({Stop(0, 0xFFFFFF), Stop(4096, 0xFFFFFF)}, {Alpha(0, 0), Alpha(4096, 100)}),
         256,
         false,
         {{0, Grey(255, 0)}, {128, Grey(255, 127)}, {255, Grey(255, 254)}}},
        {"one transparency stop",
         Define({Stop(0, 0), Stop(4096, 0)}, {Alpha(2048, 50)}),
         256,
         false,
         {{0, Grey(0, 128)}, {127, Grey(0, 128)}, {128, Grey(0, 128)}, {255, Grey(0, 128)}}},
        {"opaque pair untouched",
         Define({Stop(0, 0), Stop(4096, 0)}, {Alpha(0, 100), Alpha(4096, 100)}),
         8,
         false,
         {{0, Grey(0)}, {7, Grey(0)}}},
        {"opacity midpoint",
         Define({Stop(0, 0), Stop(4096, 0)}, {Alpha(0, 0), Alpha(4096, 100, 75)}),
         100,
         false,
         {{0, Grey(0, 0)}, {75, Grey(0, 127)}}},
        {"out-of-range stops stay inside the table",
         Define({Stop(-5000, 0x000010), Stop(9000, 0x0000F0, 500)}, {Alpha(-1, 300), Alpha(99999, -7)}),
         64,
         false,
         {{0, 0xFF000010}, {63, 0x0400007E}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table starts out filled with zeros, so an opaque entry that was left unwritten would
        // show up as a wrong alpha.
        const std::vector<unsigned int> t = TableOf(c.define, c.n, c.reverse);
        for (const auto& [i, v] : c.entries) EXPECT_EQ(t[i], v) << "entry " << i;
    }
}

TEST(GradientTable, ColourStopsAloneGiveOpaqueEntries) {
    // Location 1500 is about 109.9 in a table of 300, so the middle stop falls between two
    // entries. The joint must not leave a gap with zero alpha.
    const std::vector<unsigned int> t =
        TableOf(Define({Stop(0, 0x102030), Stop(1500, 0xFFFFFF, 80), Stop(4096, 0x000000, 20)}), 300, false);
    for (unsigned int v : t) EXPECT_EQ(v >> 24, 255u);
}

TEST(GradientTable, InvalidDefinitionWritesNothing) {
    // A definition needs two colour stops to be valid, and this one has a single stop.
    const CKivGradientColorsDefine one = Define({Stop(0, 0xFFFFFF)});
    // The fill value marks entries that were not written. The build has to leave the caller's
    // buffer as it was, so a caller must not count on a filled table after an invalid definition.
    const std::vector<unsigned int> t = TableProbe(one, false).Build(8, false, 0xDEADBEEF);
    for (unsigned int v : t) EXPECT_EQ(v, 0xDEADBEEFu);
}

}  // namespace
