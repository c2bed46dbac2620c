// Runs that cannot get the memory for a copy, a new image or their work buffers fail
// and leave the image as it was; with enough memory they give their normal result.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FailingAllocation.h"
#include "FilterSupport.h"
#include "ProcessCatalogue.h"
#include "image/AllocationBudget.h"

namespace kivtest {
namespace {

using KivImageTransform::testing::SetBitmapAllocationBudget;

// Lets `allowed` packed-bitmap allocations through while it lives.
struct Budget {
    // The budget is a process-wide setting, not a member, so it outlives this object unless the
    // destructor puts back -1. The tests therefore close the scope before they read pixels or
    // compare, which keeps the limit on the run alone. Two budgets must not overlap, because the
    // first one destroyed would end the limit of both.
    explicit Budget(long long allowed) { SetBitmapAllocationBudget(allowed); }
    ~Budget() { SetBitmapAllocationBudget(-1); }
};

// A snapshot by value, so it stays comparable after the image has been changed or replaced. Size
// and depth are compared along with the bytes: a quarter turn of a 7 x 5 image gives 5 x 7 with
// the same number of pixels, and a bare byte comparison would not say which size the image
// reports.
struct Shape {
    int width, height, bits;
    std::vector<unsigned char> bytes;
    explicit Shape(const CKivObjImage& image)
        : width(image.Width()), height(image.Height()), bits(image.ColorBits()), bytes(PixelBytes(image)) {}
    bool operator==(const Shape&) const = default;
};

TEST(OutOfMemory, RunsFailAndKeepTheImageOrGiveTheirNormalResult) {
    CatalogueInputs in;
    for (const CatalogueEntry& c : ProcessCatalogue()) {
        SCOPED_TRACE(c.name);
        CKivObjImage original = SeededImage(9, 7, c.bits, 3);  // the size of the knockout picture
        if (c.bits == 8) original.SetGrayPalette();
        CKivObjImage normal(original);
        // The random generator is seeded after construction, so every run draws alike.
        Process first = c.Make(in);
        KivSrand(17);
        ASSERT_EQ(normal.SinglePixelProcessProc(*first, nullptr), 1);
        const Shape before(original), after(normal);
        for (long long allowed = 0; allowed < 4; ++allowed) {
            SCOPED_TRACE(allowed);
            CKivObjImage image(original);
            Process process = c.Make(in);
            KivSrand(17);
            int result;
            {
                Budget budget(allowed);
                result = image.SinglePixelProcessProc(*process, nullptr);
            }
            // A run that reports success without the memory it needed leaves an image
            // other than the normal one.
            EXPECT_EQ(Shape(image), result ? after : before);
        }
    }
}

TEST(OutOfMemory, DepthAndFrameChangesKeepTheImage) {
    const struct {
        std::string name;
        int bits;
        std::function<void(CKivObjImage&)> change;
    } cases[] = {
        {"to 24 bits", 32, [](CKivObjImage& i) { i.ConvertTo24Bit(); }},
        {"to 32 bits", 24, [](CKivObjImage& i) { i.ConvertTo32Bit(); }},
        {"expand frame", 32, [](CKivObjImage& i) { i.ExpandFrame(true, 2, 1, 2, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKivObjImage image = SeededImage(6, 4, c.bits, 5);
        const Shape before(image);
        {
            Budget budget(0);
            c.change(image);
        }
        EXPECT_EQ(Shape(image), before);
    }
}

// Processes whose work buffers live on the heap, beside their bitmaps.
struct BufferCase {
    std::string name;
    int bits;
    std::function<std::unique_ptr<CKivInterfacePixelProcess>()> make;
    // Whether a failed run keeps the image. The recursive Gaussian runs its passes on
    // the image itself, so a pass that cannot get its buffers leaves the passes before
    // it done, as a cancel does.
    bool keepsImage = true;
};

// The last member is left out where its default of true applies. Only the recursive Gaussian
// passes false, and for it the check below skips the comparison with the original after a failed
// run.
const BufferCase kBufferCases[] = {
    {"rotate-90", 24, [] { return std::make_unique<CKivPixelRotate90>(); }},
    {"box-blur", 32, [] { return std::make_unique<CKivPixelBlurBox>(3, true); }},
    {"recursive gauss", 24, [] { return std::make_unique<CKivPixelBlurGaussIIR>(3, 2); }, false},
    {"spin", 32, [] { return std::make_unique<CKivPixelBlurRadial>(30); }},
    {"zoom", 32, [] { return std::make_unique<CKivPixelBlurZoom>(5); }},
    {"motion", 32, [] { return std::make_unique<CPixelBlurMotion>(3, DIRECT_TO_LEFT); }},
    {"alpha gauss", 32, [] { return std::make_unique<CKivGaussianBlurAlphaChannel>(2.0); }},
    {"grey gauss", 8, [] { return std::make_unique<CKivGaussianBlurGrayImg>(2); }},
    {"gaussian-3x3", 24, [] { return std::make_unique<CKivPixelGaussianBlur3x3>(); }},
    {"gaussian-5x5", 32, [] { return std::make_unique<CKivPixelGaussianBlur5x5>(); }},
    {"sharp", 32, [] { return std::make_unique<CKivPixelSharp>(3000); }},
    {"median-3", 24, [] { return std::make_unique<CKivPixelMedianFilter>(3); }},
    {"median-4", 32, [] { return std::make_unique<CKivPixelMedianFilter>(4); }},
    {"oil", 24, [] { return std::make_unique<CKivPixelOilPaint>(2); }},
    {"levels", 24, [] { return std::make_unique<CKivPixelColorLevel>(true, 0, 255, CHANNEL_RGB); }},
    {"colours count", 24, [] { return std::make_unique<CKivPixelColorsCount>(); }},
    {"key colour", 24, [] { return std::make_unique<CKivPixelGetKeyColor>(); }},
};

// Work buffers refused from the n-th allocation on: the run fails without throwing
// and keeps the image, or gives its normal result.
TEST(OutOfMemory, RefusedWorkBuffersFailTheRunWithoutThrowing) {
    for (const BufferCase& c : kBufferCases) {
        SCOPED_TRACE(c.name);
        const CKivObjImage original = SeededImage(9, 6, c.bits);
        std::vector<unsigned char> normal;
        {
            CKivObjImage image(original);
            auto p = c.make();
            ASSERT_EQ(image.SinglePixelProcessProc(*p, nullptr), 1);
            normal = PixelBytes(image);
        }
        CKivObjImage image;
        std::unique_ptr<CKivInterfacePixelProcess> p;
        int result = -1;
        ForEachAllocationFailure(
            [&] {
                image = original;
                p = c.make();
            },
            [&] {
                try {
                    result = image.SinglePixelProcessProc(*p, nullptr);
                } catch (...) {
                    result = -2;
                }
            },
            [&](bool refused) {
                ASSERT_NE(result, -2) << "an exception escaped";
                if (!refused) {
                    EXPECT_EQ(result, 1);
                    EXPECT_EQ(PixelBytes(image), normal);
                } else if (result == 0) {
                    if (c.keepsImage) {
                        EXPECT_EQ(PixelBytes(image), PixelBytes(original));
                    }
                } else {
                    EXPECT_EQ(PixelBytes(image), normal);
                }
            });
    }
}

}  // namespace
}  // namespace kivtest
