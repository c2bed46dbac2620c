// Octree picking, error diffusion and plain mapping on a 4096 x 4096 24-bit
// photograph (a sample picture scaled up bilinearly), each beside a plain copy of the
// same pixels. The palette is the octree's 256 colours for that picture. Diffusion and
// mapping run at several thread counts (wall-clock time); the copy stays on one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "PhotoFile.h"
#include "quantize/DitherSupport.h"

namespace {

using namespace KivImageTransform;

constexpr int kSide = 4096;

const CKivObjImage& Photo() {
    static const CKivObjImage photo = [] {
        CKivObjImage small = kivtest::LoadPhoto24("astronaut.png");
        CKivObjImage big;
        if (small.IsValidImage()) small.Resample(kSide, kSide, 2, &big);
        return big;
    }();
    return photo;
}

HPALETTE PhotoPalette() {
    static const HPALETTE palette = [] {
        CKivQColorQuantizer q(256);
        q.PickColorBitmap(Photo(), CKivObjImage(), nullptr);
        return q.FillPalette();
    }();
    return palette;
}

bool Ready(benchmark::State& state) {
    if (Photo().IsValidImage() && Photo().ColorBits() == 24) return true;
    state.SkipWithError("sample photograph not found (set KIV_SAMPLE_IMAGES)");
    return false;
}

void BM_PlainCopy(benchmark::State& state) {
    if (Ready(state)) kivbench::RunPlainCopy(state, Photo());
}

void BM_OctreePick256(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        CKivQColorQuantizer q(256);
        benchmark::DoNotOptimize(q.PickColorBitmap(Photo(), CKivObjImage(), nullptr));
    }
}

// Sets the library's thread count for one benchmark (and lets error diffusion use
// them all), back to every core and one-thread diffusion after it.
struct Threads {
    explicit Threads(std::int64_t n) {
        SetThreadCount(static_cast<int>(n));
        quantize::SetMostDiffusionThreads(static_cast<int>(n));
    }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;
    ~Threads() {
        SetThreadCount(0);
        quantize::SetMostDiffusionThreads(1);
    }
};

// Arguments: the method, the threads.
void BM_Dither(benchmark::State& state) {
    if (!Ready(state)) return;
    const Threads threads(state.range(1));
    CDitherMaskedBitmap dither(PhotoPalette());
    CKivObjImage out;
    for (auto _ : state)
        benchmark::DoNotOptimize(dither.DitherBitmap(Photo(), CKivObjImage(), out,
                                                     static_cast<int>(state.range(0)), 100, nullptr));
}

// Argument: the threads.
void BM_PlainMapping(benchmark::State& state) {
    if (!Ready(state)) return;
    const Threads threads(state.range(0));
    CDitherMaskedBitmap dither(PhotoPalette());
    CKivObjImage out;
    for (auto _ : state)
        benchmark::DoNotOptimize(dither.QuantizeBitmap(Photo(), CKivObjImage(), out, nullptr));
}

// 1, 2, 4, 8 and one per core.
std::vector<std::int64_t> ThreadCounts() {
    std::vector<std::int64_t> counts = {1, 2, 4, 8};
    const std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    if (std::find(counts.begin(), counts.end(), cores) == counts.end()) counts.push_back(cores);
    return counts;
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OctreePick256)->Unit(benchmark::kMillisecond);
// 0 Floyd-Steinberg, 1 Burkes, 2 Stucki, 3 Sierra, 4 Jarvis.
BENCHMARK(BM_Dither)
    ->ArgsProduct({{0, 1, 2, 3, 4}, ThreadCounts()})
    ->ArgNames({"method", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlainMapping)
    ->ArgsProduct({ThreadCounts()})
    ->ArgNames({"threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
