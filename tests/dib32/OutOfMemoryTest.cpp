// The flood fill and the magic wand keep their work stacks and visited sets in raw
// memory; with the allocator failing from the n-th allocation on, for every n, they
// report the failure (0 or a null region) or give their full result, and never throw.
#include <gtest/gtest.h>

#include <exception>

#include "Dib32Support.h"
#include "FailingAllocation.h"

using namespace kivtest;

namespace {

// A comb: a full top row and a tooth down every other column, so that the fill from
// the top-left corner holds hundreds of row spans at once.
constexpr int kTeeth = 250, kWidth = 2 * kTeeth, kHeight = 3;
const Px kComb{10, 20, 30, 255}, kGap{200, 100, 50, 255};
constexpr unsigned long kCombValue = 0xFF1E140A;  // kComb as 0xAARRGGBB

DibPtr Comb() {
    DibPtr d = New32(kWidth, kHeight, kGap);
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y)
            if (y == 0 || x % 2 == 0) Set(d.get(), x, y, kComb);
    return d;
}

bool InComb(int x, int y) { return y == 0 || x % 2 == 0; }

TEST(OutOfMemory, FloodFillFailsOrFillsTheWholeArea) {
    DibPtr d;
    int result = -1;
    bool threw = false;
    ForEachAllocationFailure([&] { d = Comb(); },
                             [&] {
                                 POINT seed{0, 0};
                                 try {
                                     result = CDIB32::ExtFillConnectedPixels(
                                         d.get(), kCombValue, RGB(0, 0, 0), 1, 255, 0, seed, nullptr);
                                 } catch (...) {
                                     threw = true;
                                 }
                             },
                             [&](bool refused) {
                                 ASSERT_FALSE(threw);
                                 if (refused && result == 0) return;
                                 ASSERT_EQ(result, 1);
                                 for (int y = 0; y < kHeight; ++y)
                                     for (int x = 0; x < kWidth; ++x)
                                         ASSERT_EQ(Get(d.get(), x, y)[3], InComb(x, y) ? 0 : 255)
                                             << x << "," << y;
                             });
}

TEST(OutOfMemory, MagicWandFailsOrGivesTheWholeArea) {
    const DibPtr d = Comb();
    HRGN region = nullptr;
    bool threw = false;
    ForEachAllocationFailure([&] { region = nullptr; },
                             [&] {
                                 try {
                                     region = CDIB32::MagicWandRegion(d.get(), POINT{0, 0}, 0);
                                 } catch (...) {
                                     threw = true;
                                 }
                             },
                             [&](bool refused) {
                                 ASSERT_FALSE(threw);
                                 if (refused && !region) return;
                                 ASSERT_NE(region, nullptr);
                                 for (int y = 0; y < kHeight; ++y)
                                     for (int x = 0; x < kWidth; ++x)
                                         EXPECT_EQ(PtInRegion(region, x, y) != 0, InComb(x, y))
                                             << x << "," << y;
                                 DeleteObject(region);
                             });
}

}  // namespace
