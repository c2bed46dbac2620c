// Tone, colour, geometry and channel filters on a 4096 x 4096 32-bit image through the
// image driver, beside a plain copy of the same pixels.

#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSide = 4096;

const CKivObjImage& Source() {
    static const CKivObjImage source = MakeImage(kSide, kSide, 32);
    return source;
}

void BM_PlainCopy(benchmark::State& state) { RunPlainCopy(state, Source()); }
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

template <class P, class... Args>
void Register(const char* name, Args... args) {
    benchmark::RegisterBenchmark(name, [=](benchmark::State& state) {
        P process(args...);
        RunProcessOnCopy(state, Source(), process);
    })->Unit(benchmark::kMillisecond);
}

const bool kRegistered = [] {
    Register<CKivPixelBrightness>("Brightness", 130, CHANNEL_RGB);
    Register<CKivPixelContrast>("Contrast", 130, CHANNEL_RGB);
    Register<CKivPixelGamma>("Gamma", 1.8, CHANNEL_RGB);
    Register<CKivPixelInvert>("Invert", CHANNEL_RGB);
    Register<CKivPixelPosterize>("Posterize", 6, CHANNEL_RGB);
    Register<CKivPixelSolarize>("Solarize", 128, CHANNEL_RGB);
    Register<CKivPixelAdjustRGB>("AdjustRGB", 20, -10, 5);
    Register<CKivPixelGrayscale>("Grayscale");
    Register<CKivPixelFlip>("Flip");
    Register<CKivPixelMirror>("Mirror");
    Register<CKivPixelRotate90>("Rotate90");
    Register<CKivPixelRotate180>("Rotate180");
    Register<CKivPixelRotate270>("Rotate270");
    Register<CKivPixelHueSaturation>("HueSaturation", 80, 120);
    Register<CKivPixelColorTone>("ColorTone", RGBQUAD{40, 90, 200, 0});
    Register<CKivPixelThreshold>("Threshold", 128);
    Register<CKivPixelAdjustRange>("AdjustRange", 50);
    Register<CKivPixelTransparency>("Transparency", 40);
    Register<CKivPixelCombineColor>("CombineColor", RGBQUAD{40, 90, 200, 100});
    Register<CKivPixelConvertTo16Bit>("ConvertTo16Bit");
    Register<CKivPixelConvertTo8BitGray>("ConvertTo8BitGray");
    return true;
}();

}  // namespace
