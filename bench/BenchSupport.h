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
    // Touch every page of the destination once so that no iteration pays for first use.
    CopyPixels(source, dst);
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

// Registers `name`: a P built from `args` run on a fresh copy of `source` per iteration.
template <class P, class... Args>
void RegisterProcess(const char* name, const CKivObjImage& (*source)(), Args... args) {
    benchmark::RegisterBenchmark(name, [=](benchmark::State& state) {
        P process(args...);
        RunProcessOnCopy(state, source(), process);
    })->Unit(benchmark::kMillisecond);
}

// The benchmarks of one program over one side x side 32-bit source: the source, made
// once, its plain copy as "BM_PlainCopy", and processes run on fresh copies of it.
template <int Side>
struct SquareSource {
    static const CKivObjImage& Get() {
        static const CKivObjImage source = MakeImage(Side, Side, 32);
        return source;
    }
    static void RegisterPlainCopy() {
        benchmark::RegisterBenchmark("BM_PlainCopy", [](benchmark::State& state) {
            RunPlainCopy(state, Get());
        })->Unit(benchmark::kMillisecond);
    }
    template <class P, class... Args>
    static void Register(const char* name, Args... args) {
        RegisterProcess<P>(name, &Get, args...);
    }
};

}  // namespace kivbench
