// Registering a frame function as a benchmark: each iteration calls it and releases
// the image and mask it hands back.
#pragma once

#include "BenchSupport.h"

namespace kivbench {

// prepare() builds the inputs before timing starts; fn(image, mask) makes the result.
template <class Prepare, class Fn>
void RegisterFrameRun(const char* name, Prepare prepare, Fn fn) {
    benchmark::RegisterBenchmark(name, [prepare, fn](benchmark::State& state) {
        prepare();
        for (auto _ : state) {
            BITMAPINFOHEADER *image = nullptr, *mask = nullptr;
            fn(image, mask);
            benchmark::DoNotOptimize(image);
            ReleaseBitmapBlock(image);
            ReleaseBitmapBlock(mask);
        }
    })->Unit(benchmark::kMillisecond);
}

}  // namespace kivbench
