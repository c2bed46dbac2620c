// Free rotation of a large 32-bit picture against a plain copy of its pixels.
#include "BenchSupport.h"

namespace {

using namespace kivbench;

// Only the fourth byte of each pixel is overwritten; the colours stay the pseudo-random ones from
// MakeImage.
CKivObjImage Opaque(int w, int h) {
    CKivObjImage image = MakeImage(w, h, 32);
    for (int y = 0; y < h; ++y) {
        unsigned char* p = image.GetBits(y);
        for (int x = 0; x < w; ++x) p[4 * x + 3] = 255;
    }
    return image;
}

void BM_CopyPixels2048x32(benchmark::State& state) {
    const CKivObjImage src = Opaque(2048, 2048);
    CKivObjImage dst(2048, 2048, 32);
    for (auto _ : state) {
        CopyPixels(src, dst);
        benchmark::DoNotOptimize(dst.GetMemStart());
    }
}
BENCHMARK(BM_CopyPixels2048x32)->Unit(benchmark::kMillisecond);

void RotateBench(benchmark::State& state, bool opaque) {
    // MakeImage starts from a fixed seed, so the two pictures share their colours and differ in
    // alpha alone.
    const CKivObjImage src = opaque ? Opaque(2048, 2048) : MakeImage(2048, 2048, 32);
    CKivPixelRotate rotate(30);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass turns a new copy, as it would otherwise start from the already turned picture;
        // the copy is made while the clock is stopped.
        CKivObjImage image(src);
        state.ResumeTiming();
        image.SinglePixelProcessProc(rotate, nullptr);
        benchmark::DoNotOptimize(image.GetMemStart());
    }
}

void BM_Rotate30Opaque2048x32(benchmark::State& state) { RotateBench(state, true); }
BENCHMARK(BM_Rotate30Opaque2048x32)->Unit(benchmark::kMillisecond);

void BM_Rotate30Translucent2048x32(benchmark::State& state) { RotateBench(state, false); }
BENCHMARK(BM_Rotate30Translucent2048x32)->Unit(benchmark::kMillisecond);

void BM_Whirl2048x32(benchmark::State& state) {
    const CKivObjImage src = Opaque(2048, 2048);
    CKivPixelWhirlPinch whirl(2.0, 0.3);
    // One copy serves the whole run: each pass distorts the result of the pass before, so no
    // copying or pausing falls inside the loop.
    CKivObjImage image(src);
    for (auto _ : state) {
        image.SinglePixelProcessProc(whirl, nullptr);
        benchmark::DoNotOptimize(image.GetMemStart());
    }
}
BENCHMARK(BM_Whirl2048x32)->Unit(benchmark::kMillisecond);

}  // namespace
