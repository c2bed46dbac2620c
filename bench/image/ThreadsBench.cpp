// Processes of each family over a 4096 x 4096 32-bit image at 1, 2, 4 and 8 threads and
// at every core, next to a plain copy of the same pixels split over the same threads:
// the speed-up of each is its time at 1 thread over its time at N, in the same run.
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

// Measures how image work scales with the thread count. Register runs during static initialisation
// and adds one benchmark for each pairing of a workload with a thread count; the bodies run later,
// on copies of one shared source image. Processes go through RunProcessOnCopy and other operations
// through RunOnCopy, both between a SetThreadCount(n) and a SetThreadCount(0). The plain copy
// instead passes its count straight to the band splitter.
constexpr int kSize = 4096;

// Made on the first call, so registering the benchmarks does not build the image.
const CKivObjImage& Source() {
    static const CKivObjImage source = MakeImage(kSize, kSize, 32);
    return source;
}

// Copies the pixels band by band on `threads` threads.
void BandedCopy(const CKivObjImage& src, CKivObjImage& dst, int threads) {
    // One pitch serves both images, so they must agree in width and depth. At 16384 bytes a row, a
    // band starting at row 1024 begins 16,777,216 bytes in.
    const std::size_t pitch = static_cast<std::size_t>(src.GetPitch());
    KivCommon::RunBands(src.Height(), threads, [&](int first, int last, int) {
        std::memcpy(dst.GetMemStart() + pitch * first, src.GetMemStart() + pitch * first,
                    pitch * (last - first));
    });
}

void RunCopy(benchmark::State& state, int threads) {
    CKivObjImage dst(kSize, kSize, 32);
    // An untimed copy touches the destination's pages first, so the loop does not pay for their
    // first use.
    BandedCopy(Source(), dst, threads);
    for (auto _ : state) {
        BandedCopy(Source(), dst, threads);
        benchmark::DoNotOptimize(dst.GetMemStart());
    }
}

using MakeProcess = std::function<std::unique_ptr<CKivInterfacePixelProcess>()>;

// Arguments are captured by value because the factory is called long after Register has returned;
// each call builds a new process.
template <class P, class... A>
MakeProcess Make(A... a) {
    return [=] { return std::make_unique<P>(a...); };
}

// RGBQUAD lists blue first: kFrom is blue 200, green 40, red 10.
const RGBQUAD kFrom{200, 40, 10, 255}, kTo{30, 220, 250, 255};

struct Family {
    const char* name;
    MakeProcess make;
};

// Work on an image that is not a process of its own: scaling, thresholds, selection runs.
struct Operation {
    const char* name;
    std::function<void(CKivObjImage&)> run;
};

// Runs `run` once per iteration on a fresh copy of the source (the copy not timed).
void RunOnCopy(benchmark::State& state, const std::function<void(CKivObjImage&)>& run) {
    CKivObjImage image(kSize, kSize, 32);
    for (auto _ : state) {
        state.PauseTiming();
        // An operation works on the image itself and may leave it with another size or depth, as
        // the 5000 x 5000 resample can. It is then created afresh, untimed, so that the source
        // pixels fit again.
        if (image.Width() != kSize || image.Height() != kSize || image.ColorBits() != 32)
            image.Create(kSize, kSize, 32, 0);
        CopyPixels(Source(), image);
        state.ResumeTiming();
        run(image);
        benchmark::DoNotOptimize(image.GetMemStart());
    }
}

// An antialiased ellipse over most of the image.
const CKivObjSelection& Ellipse() {
    // Held through a pointer that is never deleted, so no destructor runs for it at exit.
    static const CKivObjSelection* selection = [] {
        auto* s = new CKivObjSelection;
        s->CreateEllipseSelection(100, 100, kSize - 100, kSize - 100, 0);
        return s;
    }();
    return *selection;
}

std::vector<Operation> Operations() {
    return {
        {"ResampleBilinearUp", [](CKivObjImage& i) { i.Resample(5000, 5000, 0, nullptr); }},
        {"ResampleBSplineDown", [](CKivObjImage& i) { i.Resample(2000, 2000, 2, nullptr); }},
        {"ResampleNearestUp", [](CKivObjImage& i) { i.Resample(5000, 5000, 1, nullptr); }},
        {"StretchSmoothUp", [](CKivObjImage& i) { i.Stretch_Smooth(5000, 5000, nullptr); }},
        {"AdaptiveThreshold", [](CKivObjImage& i) { i.AdaptiveThreshold(0, 64, nullptr, 0, 0.25f); }},
        {"GreyAndOtsuLevel",
         [](CKivObjImage& i) {
             i.GrayScale();
             benchmark::DoNotOptimize(i.OptimalThreshold(1, nullptr, nullptr));
         }},
        {"Gaussian5x5InEllipse",
         [](CKivObjImage& i) {
             CKivPixelGaussianBlur5x5 blur;
             Ellipse().SinglePixelProcessProc(blur, i, POINT{0, 0}, nullptr);
         }},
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
        {"RecursiveGaussian8", Make<CKivPixelBlurGaussIIR>(8, 8)},
        {"Rotate90", Make<CKivPixelRotate90>()},
        {"AlphaGaussian3", Make<CKivGaussianBlurAlphaChannel>(3.0)},
        {"ZoomBlur", Make<CKivPixelBlurZoom>(8)},
    };
    // hardware_concurrency may return 0, which max turns into 1. The set drops repeats: 8 cores
    // leave four counts, 12 cores give five, and no benchmark name is registered twice.
    std::set<int> counts = {1, 2, 4, 8, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))};
    for (int n : counts) {
        // Wall-clock time is needed because the default, the main thread's CPU time, would miss
        // work done on other threads.
        benchmark::RegisterBenchmark(("BM_PlainCopy/threads:" + std::to_string(n)).c_str(),
                                     [n](benchmark::State& state) { RunCopy(state, n); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const Family& f : families) {
        for (int n : counts) {
            // The lambda keeps its own copy of the factory, since the families array is gone by
            // the time it runs.
            benchmark::RegisterBenchmark(
                (std::string("BM_") + f.name + "/threads:" + std::to_string(n)).c_str(),
                [n, make = f.make](benchmark::State& state) {
                    SetThreadCount(n);
                    // Built once before timing, so construction is not measured and all iterations
                    // share one process.
                    const auto process = make();
                    RunProcessOnCopy(state, Source(), *process);
                    SetThreadCount(0);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    // The vector lives only as long as this loop, so each lambda copies the operation it will run.
    for (const Operation& op : Operations()) {
        for (int n : counts) {
            benchmark::RegisterBenchmark(
                (std::string("BM_") + op.name + "/threads:" + std::to_string(n)).c_str(),
                [n, run = op.run](benchmark::State& state) {
                    SetThreadCount(n);
                    RunOnCopy(state, run);
                    SetThreadCount(0);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return 0;
}

// Exists for its initialiser: Register returns an int so that this constant can trigger the
// registration at start-up.
const int kRegistered = Register();

}  // namespace
