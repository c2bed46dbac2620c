// Resampling and smooth stretching of large images, each next to a plain copy of the
// pixels it is measured against.
#include "BenchSupport.h"

namespace {

using namespace kivbench;

void CopyBench(benchmark::State& state, int size, int bits) {
    const CKivObjImage src = MakeImage(size, size, bits);
    CKivObjImage dst(size, size, bits);
    CopyPixels(src, dst);  // every destination page touched before timing
    for (auto _ : state) {
        CopyPixels(src, dst);
        benchmark::DoNotOptimize(dst.GetMemStart());
    }
}

// Yardstick of the area average: the 4096 x 4096 24-bit source pixels.
void BM_ScaleCopy4096x24(benchmark::State& state) { CopyBench(state, 4096, 24); }
BENCHMARK(BM_ScaleCopy4096x24)->Unit(benchmark::kMillisecond);

void BM_ResampleAreaAverage4096To1024x24(benchmark::State& state) {
    CKivObjImage src = MakeImage(4096, 4096, 24);
    for (auto _ : state) {
        CKivObjImage out;
        src.Resample(1024, 1024, 0, &out);
        benchmark::DoNotOptimize(out.GetMemStart());
    }
}
BENCHMARK(BM_ResampleAreaAverage4096To1024x24)->Unit(benchmark::kMillisecond);

// Yardstick of the doubling: the 4096 x 4096 32-bit target pixels.
void BM_ScaleCopy4096x32(benchmark::State& state) { CopyBench(state, 4096, 32); }
BENCHMARK(BM_ScaleCopy4096x32)->Unit(benchmark::kMillisecond);

// Doubling 2048 x 2048 to 4096 x 4096 with the interpolating modes of Resample, next
// to the yardstick of the 4096 x 4096 32-bit target pixels.
void ResampleUpBench(benchmark::State& state, int mode) {
    CKivObjImage src = MakeImage(2048, 2048, 32);
    for (auto _ : state) {
        CKivObjImage out;
        src.Resample(4096, 4096, mode, &out);
        benchmark::DoNotOptimize(out.GetMemStart());
    }
}
void BM_ResampleBilinear2048To4096x32(benchmark::State& state) { ResampleUpBench(state, 0); }
BENCHMARK(BM_ResampleBilinear2048To4096x32)->Unit(benchmark::kMillisecond);
void BM_ResampleBSpline2048To4096x32(benchmark::State& state) { ResampleUpBench(state, 2); }
BENCHMARK(BM_ResampleBSpline2048To4096x32)->Unit(benchmark::kMillisecond);

void SmoothBench(benchmark::State& state, bool opaque) {
    CKivObjImage src = MakeImage(2048, 2048, 32);
    if (opaque) src.SetAlphaChannelValue(255);
    for (auto _ : state) {
        state.PauseTiming();
        CKivObjImage image(src);
        state.ResumeTiming();
        image.Stretch_Smooth(4096, 4096, nullptr);
        benchmark::DoNotOptimize(image.GetMemStart());
    }
}

void BM_StretchSmoothDoubleOpaque2048x32(benchmark::State& state) { SmoothBench(state, true); }
BENCHMARK(BM_StretchSmoothDoubleOpaque2048x32)->Unit(benchmark::kMillisecond);

void BM_StretchSmoothDoubleTranslucent2048x32(benchmark::State& state) { SmoothBench(state, false); }
BENCHMARK(BM_StretchSmoothDoubleTranslucent2048x32)->Unit(benchmark::kMillisecond);

}  // namespace
