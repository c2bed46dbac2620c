// Runs that cannot get the memory for a copy or a new image fail and leave the image
// as it was; with enough memory they give their normal result.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilterSupport.h"
#include "image/AllocationBudget.h"

namespace kivtest {
namespace {

using KivImageTransform::testing::SetBitmapAllocationBudget;

// Lets `allowed` packed-bitmap allocations through while it lives.
struct Budget {
    explicit Budget(long long allowed) { SetBitmapAllocationBudget(allowed); }
    ~Budget() { SetBitmapAllocationBudget(-1); }
};

struct Shape {
    int width, height, bits;
    std::vector<unsigned char> bytes;
    explicit Shape(const CKivObjImage& image)
        : width(image.Width()), height(image.Height()), bits(image.ColorBits()), bytes(PixelBytes(image)) {}
    bool operator==(const Shape&) const = default;
};

struct Case {
    std::string name;
    int bits;
    std::function<std::unique_ptr<CKivInterfacePixelProcess>()> make;
};

const POINT kSkew[4] = {{0, 0}, {9, 1}, {2, 6}, {11, 7}};

const Case kCases[] = {
    {"rotate-90", 32, [] { return std::make_unique<CKivPixelRotate90>(); }},
    {"rotate-270", 24, [] { return std::make_unique<CKivPixelRotate270>(); }},
    {"rotate-180", 32, [] { return std::make_unique<CKivPixelRotate180>(); }},
    {"to-16-bit", 24, [] { return std::make_unique<CKivPixelConvertTo16Bit>(); }},
    {"to-8-bit-grey", 32, [] { return std::make_unique<CKivPixelConvertTo8BitGray>(); }},
    {"to-8-bit-grey from 16", 16, [] { return std::make_unique<CKivPixelConvertTo8BitGray>(); }},
    {"gaussian-3x3", 32, [] { return std::make_unique<CKivPixelGaussianBlur3x3>(); }},
    {"median", 24, [] { return std::make_unique<CKivPixelMedianFilter>(3); }},
    {"oil-paint", 32, [] { return std::make_unique<CKivPixelOilPaint>(2); }},
    {"box-blur", 32, [] { return std::make_unique<CKivPixelBlurBox>(3, true); }},
    {"mosaic", 32, [] { return std::make_unique<CKivPixelMosaic>(2); }},
    {"skew", 32, [] { return std::make_unique<CKivPixelSkew>(kSkew); }},
    {"free rotation", 32, [] { return std::make_unique<CKivPixelRotate>(30); }},
    {"ribbon", 32, [] { return std::make_unique<CKivPixelRibbon>(50, 3); }},
    {"lens", 32, [] { return std::make_unique<CKivPixelLens>(1.5, false); }},
};

TEST(OutOfMemory, RunsFailAndKeepTheImageOrGiveTheirNormalResult) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CKivObjImage original = PatternImage(7, 5, c.bits, 3);
        CKivObjImage normal(original);
        ASSERT_EQ(normal.SinglePixelProcessProc(*c.make(), nullptr), 1);
        const Shape before(original), after(normal);
        for (long long allowed = 0; allowed < 4; ++allowed) {
            SCOPED_TRACE(allowed);
            CKivObjImage image(original);
            auto process = c.make();
            int result;
            {
                Budget budget(allowed);
                result = image.SinglePixelProcessProc(*process, nullptr);
            }
            if (allowed == 0) {
                EXPECT_EQ(result, 0);
            }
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
        CKivObjImage image = PatternImage(6, 4, c.bits, 5);
        const Shape before(image);
        {
            Budget budget(0);
            c.change(image);
        }
        EXPECT_EQ(Shape(image), before);
    }
}

}  // namespace
}  // namespace kivtest
