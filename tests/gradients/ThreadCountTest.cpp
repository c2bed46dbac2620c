// The shaped gradients give the same bytes at every thread count, on sizes whose rows
// do not divide evenly into bands; progress comes from the calling thread in order,
// and a cancel at any report returns 0.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "GradientFixtures.h"
#include "ThreadSweep.h"

namespace {

using namespace gradtest;
using kivtest::CancellingProgress;
using kivtest::SweepSize;
using kivtest::ThreadCount;

// One definition shared by the makers, with the middle stop off centre at 1500 so that a reversed
// table differs from a forward one.
const CKivGradientColorsDefine& Colours() {
    static const CKivGradientColorsDefine d =
        Define({Stop(0, 0x0000FF), Stop(1500, 0x00FF00, 30), Stop(4096, 0xFF0000)},
               {Alpha(0, 20), Alpha(4096, 100)});
    return d;
}

// A gradient laid out on a w x h image.
using Maker = std::function<std::unique_ptr<CKivGradientBase>(int w, int h)>;

struct Case {
    const char* name;
    Maker make;
};

// The sizes passed to a maker must not collapse its shape, since such gradients are refused: a
// width of 2 makes the horizontal line a point, a height of 3 the vertical one, and a longer side
// below 4 gives the turned diamond size 0.
std::vector<Case> Cases() {
    const auto centre = [](int w, int h) { return POINT{w / 3, h / 2}; };
    const auto outside = [](int, int h) { return POINT{-5, h + 3}; };
    // Makers that use the two helpers capture them by value, because they are called after this
    // function has returned.
    return {
        {"linear slanted",
         [](int w, int h) {
             return std::make_unique<CKivLinearGradient>(Colours(), false, POINT{1, 2}, POINT{w, h});
         }},
        {"linear vertical",
         [](int, int h) {
             return std::make_unique<CKivLinearGradient>(Colours(), true, POINT{0, h - 2}, POINT{0, 1});
         }},
        {"linear horizontal",
         [](int w, int) {
             return std::make_unique<CKivLinearGradient>(Colours(), false, POINT{2, 0}, POINT{w, 0});
         }},
        {"reflected slanted",
         [](int w, int h) {
             return std::make_unique<CKivReflectedGradient>(Colours(), false, POINT{w, 0}, POINT{0, h});
         }},
        {"radial",
         [=](int w, int h) {
             return std::make_unique<CKivRadialGradient>(Colours(), false, centre(w, h), std::max(w, h) / 2);
         }},
        {"radial outside",
         [=](int w, int h) {
             return std::make_unique<CKivRadialGradient>(Colours(), true, outside(w, h), w + h);
         }},
        {"angle",
         [=](int w, int h) {
             return std::make_unique<CKivAngleGradient>(Colours(), false, centre(w, h), 30);
         }},
        {"angle outside",
         [=](int w, int h) {
             return std::make_unique<CKivAngleGradient>(Colours(), false, outside(w, h), 200);
         }},
        {"diamond",
         [=](int w, int h) {
             return std::make_unique<CKivDiamondGradient>(Colours(), false, centre(w, h), std::max(w, h) / 3,
                                                          0);
         }},
        {"diamond turned",
         [=](int w, int h) {
             return std::make_unique<CKivDiamondGradient>(Colours(), true, centre(w, h), std::max(w, h) / 4,
                                                          35);
         }},
    };
}

std::vector<unsigned char> RunCase(const Case& c, SweepSize s, int threads,
                                   CKivCommonProgress* progress = nullptr, int* result = nullptr) {
    // Named so that it lives until the run is over; an unnamed temporary would be destroyed at the
    // end of this line.
    const ThreadCount count(threads);
    BITMAPINFOHEADER* dib = kivtest::NewDib(s.width, s.height, 32);
    // The pixels start 40 bytes in, after the BITMAPINFOHEADER. The pattern is the same on each
    // call, so two runs differ only by what the gradient painted.
    kivtest::FillPattern(kivtest::Bytes(dib) + 40, 4 * static_cast<std::size_t>(s.width) * s.height, 5);
    CKivObjImage image(dib, 0);
    const auto g = c.make(s.width, s.height);
    const int r = image.SinglePixelProcessProc(*g, progress);
    if (result) *result = r;
    std::vector<unsigned char> out;
    // Rows are gathered through GetBits, which makes the result independent of how they are laid
    // out in memory.
    for (int y = 0; y < image.Height(); ++y)
        out.insert(out.end(), image.GetBits(y), image.GetBits(y) + 4 * s.width);
    return out;
}

TEST(GradientThreads, EveryShapeGivesTheBytesOfOneThread) {
    for (const Case& c : Cases()) {
        kivtest::ExpectTheResultOfOneThread(c.name, [&](SweepSize s, int threads) {
            int result = 0;
            std::vector<unsigned char> bytes = RunCase(c, s, threads, nullptr, &result);
            // Two refused runs would both return the untouched pattern and compare equal, so
            // success has to be checked apart from the bytes.
            EXPECT_EQ(result, 1) << threads;
            return bytes;
        });
    }
}

TEST(GradientThreads, ReportsComeInOrderFromTheCallerAndCancelStopsAtAnyReport) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        CancellingProgress full(0);
        int result = 0;
        // With 8 threads, 89 rows leave one over: 8 * 11 + 1. The uncancelled run supplies the
        // number of reports for the loop below.
        RunCase(c, {97, 89}, 8, &full, &result);
        ASSERT_EQ(result, 1);
        EXPECT_EQ(full.reports.back(), 1.0f);
        EXPECT_TRUE(full.InOrderFromTheCaller());
        // Counts from 1 and includes the final report, so a cancel at 1.0 must still return 0. The
        // count equal to `at` shows that nothing is reported after the cancel.
        for (int at = 1; at <= static_cast<int>(full.reports.size()); ++at) {
            CancellingProgress progress(at);
            RunCase(c, {97, 89}, 8, &progress, &result);
            EXPECT_EQ(result, 0) << at;
            EXPECT_EQ(static_cast<int>(progress.reports.size()), at);
        }
    }
}

}  // namespace
