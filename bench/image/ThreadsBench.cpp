// Processes of each family over a 4096 x 4096 32-bit image at 1, 2, 4 and 8 threads and
// at every core, next to a plain copy of the same pixels split over the same threads:
// the speed-up of each is its time at 1 thread over its time at N, in the same run.
// Beside the processes: compositing members (a source of the same size laid on a
// destination), depth conversions (each making and releasing its result) and shaped
// gradients.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "common/WorkPool.h"

namespace {

using namespace kivbench;

constexpr int kSize = 4096;

const CKivObjImage& Source() {
    static const CKivObjImage source = MakeImage(kSize, kSize, 32);
    return source;
}

// Copies the pixels band by band on `threads` threads.
void BandedCopy(const CKivObjImage& src, CKivObjImage& dst, int threads) {
    const std::size_t pitch = static_cast<std::size_t>(src.GetPitch());
    KivCommon::RunBands(src.Height(), threads, [&](int first, int last, int) {
        std::memcpy(dst.GetMemStart() + pitch * first, src.GetMemStart() + pitch * first,
                    pitch * (last - first));
    });
}

void RunCopy(benchmark::State& state, int threads) {
    CKivObjImage dst(kSize, kSize, 32);
    BandedCopy(Source(), dst, threads);
    for (auto _ : state) {
        BandedCopy(Source(), dst, threads);
        benchmark::DoNotOptimize(dst.GetMemStart());
    }
}

using MakeProcess = std::function<std::unique_ptr<CKivInterfacePixelProcess>()>;

template <class P, class... A>
MakeProcess Make(A... a) {
    return [=] { return std::make_unique<P>(a...); };
}

const RGBQUAD kFrom{200, 40, 10, 255}, kTo{30, 220, 250, 255};

struct Family {
    const char* name;
    MakeProcess make;
};

// Work other than a process: run once per iteration on bitmaps made before timing.
struct Work {
    const char* name;
    std::function<void()> run;
};

BITMAPINFOHEADER* Header(const CKivObjImage& image) { return image.GetImageBits(); }

// A half-transparent source and a destination of the bench size, made once.
CKivObjImage& Layer(int which) {
    static CKivObjImage layers[2] = {MakeImage(kSize, kSize, 32), MakeImage(kSize, kSize, 32)};
    return layers[which];
}

const CKivObjImage& Source24() {
    static const CKivObjImage source = MakeImage(kSize, kSize, 24);
    return source;
}

void Convert(BITMAPINFOHEADER* (*convert)(const BITMAPINFOHEADER*, CKivCommonProgress*),
             const CKivObjImage& from) {
    BITMAPINFOHEADER* result = convert(Header(from), nullptr);
    benchmark::DoNotOptimize(result);
    ReleaseBitmapBlock(result);
}

const CKivGradientColorsDefine& Stops() {
    static const CKivGradientColorsDefine d = [] {
        CKivGradientColorsDefine def;
        const unsigned colours[] = {0x2040FF, 0x00C060, 0xFF3010};
        for (int i = 0; i < 3; ++i) {
            KivGradientColorStop stop;
            stop.location = 2048 * i;
            stop.color = colours[i];
            stop.midpoint = 50;
            def.AddColorStop(stop);
        }
        return def;
    }();
    return d;
}

std::vector<Work> Works() {
    const auto place = [](void (*f)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char)) {
        return [f] {
            POINT d{0, 0}, s{0, 0};
            f(Header(Layer(0)), d, Header(Layer(1)), s, 0);
        };
    };
    return {
        {"BitBlt32DIB", place(&CDIB32::BitBlt32DIB)},
        {"Mix32BitsDIBMMX", place(&CDIB32::Mix32BitsDIBMMX)},
        {"ZoomIn32DIB",
         [] {
             POINT d{0, 0}, s{0, 0};
             CDIB32::ZoomIn32DIB(Header(Layer(0)), d, Header(Layer(1)), s, 2, 0);
         }},
        {"Stretch32DIBMMX",
         [] {
             POINT s{0, 0};
             CDIB32::Stretch32DIBMMX(Header(Layer(0)), Header(Layer(1)), s, 45000);
         }},
        {"Convert24BitsTo32Bits",
         [] {
             BITMAPINFOHEADER* r = CBitmapConverter::Convert24BitsTo32Bits(Header(Source24()), 0, nullptr);
             benchmark::DoNotOptimize(r);
             ReleaseBitmapBlock(r);
         }},
        {"Convert32BitsTo24Bits", [] { Convert(&CBitmapConverter::Convert32BitsTo24Bits, Source()); }},
        {"Convert24BitsToGreys",
         [] { Convert(&CBitmapConverter::Convert24BitsDIBTo256GraysDIB, Source24()); }},
    };
}

int Register() {
    const Family families[] = {
        {"Invert", Make<CKivPixelInvert>(CHANNEL_RGB)},
        {"HueSaturation", Make<CKivPixelHueSaturation>(30, 20)},
        {"Median3", Make<CKivPixelMedianFilter>(3)},
        {"OilPaint2", Make<CKivPixelOilPaint>(2)},
        {"GaussianBlur5x5", Make<CKivPixelGaussianBlur5x5>()},
        {"BoxBlur11", Make<CKivPixelBlurBox>(11, true)},
        {"Wave", Make<CKivPixelWave>(40, 12, 0.3)},
        {"Rotate", Make<CKivPixelRotate>(17)},
        {"WhirlPinch", Make<CKivPixelWhirlPinch>(45.0, 0.3)},
        {"GradientLine",
         Make<CKivPixelGradientLine>(POINT{10, 20}, POINT{3000, 4000}, kFrom, kTo, REPEAT_CLAMP)},
        {"AdjustRGB", Make<CKivPixelAdjustRGB>(20, -15, 40)},
        {"Gamma", Make<CKivPixelGamma>(1.8, CHANNEL_RGB)},
        {"ShapedLinear",
         [] {
             return std::make_unique<CKivLinearGradient>(Stops(), false, POINT{100, 300}, POINT{3900, 3500});
         }},
        {"ShapedRadial",
         [] {
             return std::make_unique<CKivRadialGradient>(Stops(), false, POINT{1500, 2200}, 2500);
         }},
        {"ShapedAngle",
         [] {
             return std::make_unique<CKivAngleGradient>(Stops(), false, POINT{1500, 2200}, 30);
         }},
        {"ShapedDiamond",
         [] {
             return std::make_unique<CKivDiamondGradient>(Stops(), false, POINT{1500, 2200}, 1800, 20);
         }},
    };
    std::set<int> counts = {1, 2, 4, 8, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))};
    for (int n : counts) {
        benchmark::RegisterBenchmark(("BM_PlainCopy/threads:" + std::to_string(n)).c_str(),
                                     [n](benchmark::State& state) { RunCopy(state, n); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const Family& f : families) {
        for (int n : counts) {
            benchmark::RegisterBenchmark(
                (std::string("BM_") + f.name + "/threads:" + std::to_string(n)).c_str(),
                [n, make = f.make](benchmark::State& state) {
                    SetThreadCount(n);
                    const auto process = make();
                    RunProcessOnCopy(state, Source(), *process);
                    SetThreadCount(0);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    for (const Work& w : Works()) {
        for (int n : counts) {
            benchmark::RegisterBenchmark(
                (std::string("BM_") + w.name + "/threads:" + std::to_string(n)).c_str(),
                [n, run = w.run](benchmark::State& state) {
                    SetThreadCount(n);
                    run();
                    for (auto _ : state) run();
                    SetThreadCount(0);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return 0;
}

const int kRegistered = Register();

}  // namespace
