// Box and recursive Gaussian blurs, median, oil paint and the 3 x 3 convolution presets on a
// 4096 x 4096 32-bit image through the image driver, beside a plain copy of the same
// pixels.
#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSide = 4096;
using Bench = SquareSource<kSide>;

const bool kRegistered = [] {
    Bench::RegisterPlainCopy();
    Bench::Register<CKivPixelBlurBox>("BlurBox/3", 3, true);
    Bench::Register<CKivPixelBlurBox>("BlurBox/31", 31, true);
    Bench::Register<CKivPixelBlurGaussIIR>("BlurGaussIIR/5", 5, 5);
    Bench::Register<CKivPixelBlurGaussIIR>("BlurGaussIIR/40", 40, 40);
    Bench::Register<CKivPixelRotate90>("Rotate90");
    Bench::Register<CKivPixelMedianFilter>("Median/3", 3);
    Bench::Register<CKivPixelMedianFilter>("Median/5", 5);
    Bench::Register<CKivPixelMedianFilter>("Median/9", 9);
    Bench::Register<CKivPixelMedianFilter>("Median/15", 15);
    Bench::Register<CKivPixelOilPaint>("OilPaint/2", 2);
    Bench::Register<CKivPixelGaussianBlur3x3>("GaussianBlur3x3");
    Bench::Register<CKivPixelDetectEdges>("DetectEdges/1", 1);
    Bench::Register<CKivPixelSharp>("Sharp/3", 3);
    return true;
}();

}  // namespace
