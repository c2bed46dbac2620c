// Helpers shared by the benchmarks. Every benchmark program registers a plain copy of
// the same pixels so that its figures can be read as ratios measured in one run.
#pragma once

#include <cstring>

#include <benchmark/benchmark.h>
#include <KivImageTransform/KivImageTransform.h>

namespace kivbench {

using namespace KivImageTransform;

// A width x height image of the given depth with deterministic contents.
inline CKivObjImage MakeImage(int width, int height, int bits) {
    CKivObjImage image(width, height, bits);
    unsigned seed = 12345;
    unsigned char* p = image.GetMemStart();
    const std::size_t n = static_cast<std::size_t>(image.GetPitch()) * height;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = static_cast<unsigned char>(seed >> 24);
    }
    return image;
}

// The yardstick: copying all pixel bytes of `src` into `dst`.
inline void CopyPixels(const CKivObjImage& src, CKivObjImage& dst) {
    std::memcpy(dst.GetMemStart(), src.GetMemStart(),
                static_cast<std::size_t>(src.GetPitch()) * src.Height());
}

// The yardstick as a benchmark body: copies `source` into an image of its size.
inline void RunPlainCopy(benchmark::State& state, const CKivObjImage& source) {
    CKivObjImage dst(source.Width(), source.Height(), source.ColorBits());
    for (auto _ : state) {
        CopyPixels(source, dst);
        benchmark::DoNotOptimize(dst.GetMemStart());
    }
}

// Runs `process` through the image driver once per iteration on a fresh copy of
// `source`; restoring the copy is not timed. A process that changed the image's size or
// depth gets a new image of the source's format first.
inline void RunProcessOnCopy(benchmark::State& state, const CKivObjImage& source,
                             CKivInterfacePixelProcess& process) {
    CKivObjImage image(source.Width(), source.Height(), source.ColorBits());
    for (auto _ : state) {
        state.PauseTiming();
        if (image.Width() != source.Width() || image.Height() != source.Height() ||
            image.ColorBits() != source.ColorBits()) {
            image.Create(source.Width(), source.Height(), source.ColorBits(), 0);
        }
        CopyPixels(source, image);
        state.ResumeTiming();
        image.SinglePixelProcessProc(process, nullptr);
        benchmark::DoNotOptimize(image.GetMemStart());
    }
}

}  // namespace kivbench
