// Tone, colour, geometry and channel filters on a 4096 x 4096 32-bit image through the
// image driver, beside a plain copy of the same pixels.

#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSide = 4096;
using Bench = SquareSource<kSide>;

// The lambda runs during static initialisation, so the benchmarks are registered before main
// starts; the bool only triggers it. Each run builds its own process from the captured arguments,
// while the source image is made on the first call of Get and shared.
const bool kRegistered = [] {
    Bench::RegisterPlainCopy();
    Bench::Register<CKivPixelBrightness>("Brightness", 130, CHANNEL_RGB);
    Bench::Register<CKivPixelContrast>("Contrast", 130, CHANNEL_RGB);
    Bench::Register<CKivPixelGamma>("Gamma", 1.8, CHANNEL_RGB);
    Bench::Register<CKivPixelInvert>("Invert", CHANNEL_RGB);
    Bench::Register<CKivPixelPosterize>("Posterize", 6, CHANNEL_RGB);
    Bench::Register<CKivPixelSolarize>("Solarize", 128, CHANNEL_RGB);
    Bench::Register<CKivPixelAdjustRGB>("AdjustRGB", 20, -10, 5);
    Bench::Register<CKivPixelGrayscale>("Grayscale");
    Bench::Register<CKivPixelFlip>("Flip");
    Bench::Register<CKivPixelMirror>("Mirror");
    Bench::Register<CKivPixelRotate90>("Rotate90");
    Bench::Register<CKivPixelRotate180>("Rotate180");
    Bench::Register<CKivPixelRotate270>("Rotate270");
    Bench::Register<CKivPixelHueSaturation>("HueSaturation", 80, 120);
    // RGBQUAD lists blue, green, red and then the reserved byte, so this is red 200, green 90,
    // blue 40.
    Bench::Register<CKivPixelColorTone>("ColorTone", RGBQUAD{40, 90, 200, 0});
    Bench::Register<CKivPixelThreshold>("Threshold", 128);
    Bench::Register<CKivPixelAdjustRange>("AdjustRange", 50);
    Bench::Register<CKivPixelTransparency>("Transparency", 40);
    Bench::Register<CKivPixelCombineColor>("CombineColor", RGBQUAD{40, 90, 200, 100});
    // When a process leaves the image at another depth, RunProcessOnCopy creates a 32-bit one
    // again before the next pass, with the clock stopped.
    Bench::Register<CKivPixelConvertTo16Bit>("ConvertTo16Bit");
    Bench::Register<CKivPixelConvertTo8BitGray>("ConvertTo8BitGray");
    return true;
}();

}  // namespace
