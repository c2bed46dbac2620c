// Shaped gradients painting a 4096 x 4096 32-bit image, beside a plain copy of the
// same pixels as the yardstick.
#include <memory>

#include "BenchSupport.h"

namespace {

using namespace kivbench;

// Times how fast each shaped gradient fills a large image. Every gradient benchmark hands a small
// factory to Paint, which builds the image and the gradient outside the timed loop and then runs
// that gradient over the image once per iteration. All of them share one colour definition, so
// their timings differ by shape and geometry and not by the stops. BM_PlainCopy moves the same
// number of pixels without computing any.
constexpr int kSize = 4096;

// Builds the stops on the first call and returns the same object afterwards; being static, it
// outlives each gradient made from it.
const CKivGradientColorsDefine& Colours() {
    static const CKivGradientColorsDefine d = [] {
        CKivGradientColorsDefine def;
        const unsigned int colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
        for (int i = 0; i < 4; ++i) {
            KivGradientColorStop s;
            // Integer division puts the four stops at 0, 1365, 2730 and 4096.
            s.location = i * 4096 / 3;
            s.color = colours[i];
            s.midpoint = i == 2 ? 30 : 50;
            def.AddColorStop(s);
        }
        KivGradientTransparencyStop a;
        a.opacity = 40;
        def.AddTransparencyStop(a);
        // The second stop reuses the object, so fields not set here carry over from the first.
        a.location = 4096;
        a.opacity = 100;
        def.AddTransparencyStop(a);
        return def;
    }();
    return d;
}

void BM_PlainCopy(benchmark::State& state) {
    const CKivObjImage src = MakeImage(kSize, kSize, 32);
    CKivObjImage dst(kSize, kSize, 32);
    for (auto _ : state) {
        CopyPixels(src, dst);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

template <class Make>
void Paint(benchmark::State& state, Make make) {
    CKivObjImage image = MakeImage(kSize, kSize, 32);
    auto gradient = make();
    for (auto _ : state) {
        // The image is not reset between iterations, so each pass paints over the result of the
        // one before.
        benchmark::DoNotOptimize(image.SinglePixelProcessProc(*gradient, nullptr));
        benchmark::ClobberMemory();
    }
}

const POINT kCentre{kSize / 2, kSize / 2};

void BM_Linear(benchmark::State& state) {
    Paint(state, [] {
        return std::make_unique<CKivLinearGradient>(Colours(), false, POINT{100, 300}, POINT{3900, 3500});
    });
}
void BM_LinearVertical(benchmark::State& state) {
    Paint(state, [] {
        return std::make_unique<CKivLinearGradient>(Colours(), false, POINT{0, 200}, POINT{0, 3900});
    });
}
void BM_Reflected(benchmark::State& state) {
    Paint(state, [] {
        return std::make_unique<CKivReflectedGradient>(Colours(), false, POINT{500, 400}, POINT{3000, 3700});
    });
}
void BM_Radial(benchmark::State& state) {
    Paint(state, [] { return std::make_unique<CKivRadialGradient>(Colours(), false, kCentre, 2500); });
}
void BM_Angle(benchmark::State& state) {
    Paint(state, [] { return std::make_unique<CKivAngleGradient>(Colours(), false, kCentre, 30); });
}
void BM_Diamond(benchmark::State& state) {
    Paint(state, [] { return std::make_unique<CKivDiamondGradient>(Colours(), false, kCentre, 1800, 0); });
}
void BM_DiamondTurned(benchmark::State& state) {
    Paint(state, [] { return std::make_unique<CKivDiamondGradient>(Colours(), false, kCentre, 1800, 30); });
}

BENCHMARK(BM_Linear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearVertical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reflected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Radial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Angle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diamond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiamondTurned)->Unit(benchmark::kMillisecond);

}  // namespace
