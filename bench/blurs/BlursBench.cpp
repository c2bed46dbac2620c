// Box and recursive Gaussian blurs, the median and the 3 x 3 convolution presets on a
// 4096 x 4096 32-bit image through the image driver, beside a plain copy of the same
// pixels.
#include <functional>
#include <memory>

#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSide = 4096;

const CKivObjImage& Source() {
    static const CKivObjImage source = MakeImage(kSide, kSide, 32);
    return source;
}

void BM_PlainCopy(benchmark::State& state) {
    CKivObjImage dst(kSide, kSide, 32);
    for (auto _ : state) {
        CopyPixels(Source(), dst);
        benchmark::DoNotOptimize(dst.GetMemStart());
    }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

// Each iteration restores the source pixels (untimed) and runs the process once.
void RunProcess(benchmark::State& state, CKivInterfacePixelProcess& process) {
    CKivObjImage image(kSide, kSide, 32);
    for (auto _ : state) {
        state.PauseTiming();
        if (image.Width() != kSide || image.Height() != kSide) image.Create(kSide, kSide, 32, 0);
        CopyPixels(Source(), image);
        state.ResumeTiming();
        image.SinglePixelProcessProc(process, nullptr);
        benchmark::DoNotOptimize(image.GetMemStart());
    }
}

template <class P, class... Args>
void Register(const char* name, Args... args) {
    benchmark::RegisterBenchmark(name, [=](benchmark::State& state) {
        auto process = std::make_unique<P>(args...);
        RunProcess(state, *process);
    })->Unit(benchmark::kMillisecond);
}

const bool kRegistered = [] {
    Register<CKivPixelBlurBox>("BlurBox/3", 3, true);
    Register<CKivPixelBlurBox>("BlurBox/31", 31, true);
    Register<CKivPixelBlurGaussIIR>("BlurGaussIIR/5", 5, 5);
    Register<CKivPixelBlurGaussIIR>("BlurGaussIIR/40", 40, 40);
    Register<CKivPixelRotate90>("Rotate90");
    Register<CKivPixelMedianFilter>("Median/3", 3);
    Register<CKivPixelGaussianBlur3x3>("GaussianBlur3x3");
    Register<CKivPixelDetectEdges>("DetectEdges/1", 1);
    Register<CKivPixelSharp>("Sharp/3", 3);
    return true;
}();

}  // namespace
