// Every process of the catalogue, built with its ordinary parameters and then with
// one parameter at a time at the extremes of its type and the others ordinary: a run
// is free of undefined behaviour, ends quickly, returns 0 or 1 and leaves a valid
// image.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FilterSupport.h"
#include "ProcessCatalogue.h"

namespace kivtest {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
// A double holds every 32-bit int exactly, so storing these values as double loses nothing.
const Params kInts{INT_MIN, -1, 0, INT_MAX};
// 1e308 is finite but close to the largest double, about 1.8e308, so doubling or squaring it
// inside a process already gives infinity.
const Params kReals{-1e308, 0, 1e308, std::numeric_limits<double>::quiet_NaN(), kInf, -kInf};

// Runs the process over a fresh 9 x 7 image of `bits` and returns the result after
// checking that the run was quick and left an image (or none, where allowed).
int RunOnce(const CatalogueEntry& c, CatalogueInputs& in, const Params& p, int bits, bool perPixel = false) {
    CKivObjImage image = SeededImage(9, 7, bits, 31);
    if (bits == 8) image.SetGrayPalette();
    Process process = c.make(in, p, perPixel);
    const auto start = std::chrono::steady_clock::now();
    const int result = image.SinglePixelProcessProc(*process, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result == 0 || result == 1) << result;
    EXPECT_TRUE(c.mayEmpty || image.IsValidImage());
    EXPECT_LT(took.count(), 1.0);
    return result;
}

TEST(ExtremeParameters, EveryRunEndsQuicklyWithAValidImage) {
    CatalogueInputs in;
    for (const CatalogueEntry& c : ProcessCatalogue()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.ordinary.size(), c.kinds.size());
        EXPECT_EQ(RunOnce(c, in, c.ordinary, c.bits), 1);
        // Both true-colour depths, since several processes have a path for each.
        const std::vector<int> depths = c.bits == 8 ? std::vector<int>{8} : std::vector<int>{24, 32};
        for (std::size_t k = 0; k < c.kinds.size(); ++k) {
            for (double v : c.kinds[k] == 'd' ? kReals : kInts) {
                Params p = c.ordinary;
                p[k] = c.kinds[k] == 'i' ? std::clamp(v, -1.0 * c.most, 1.0 * c.most) : v;
                SCOPED_TRACE("parameter " + std::to_string(k) + " = " + ::testing::PrintToString(p[k]));
                for (int bits : depths) {
                    for (bool perPixel : {false, true}) RunOnce(c, in, p, bits, perPixel);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kivtest
