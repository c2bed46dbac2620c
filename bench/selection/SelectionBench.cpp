// Selections on 4096 x 4096: a table filter through a full rectangle selection and
// through a feathered ellipse covering half the picture, next to the same filter
// without a selection; building an ellipse selection next to a plain copy of a mask of
// its size; and the outline of ellipses of growing size, and of more and more discs
// on one mask, per outline point.
#include <cmath>
#include <numbers>

#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSize = 4096;

CKivObjImage& Source() {
    static CKivObjImage image = MakeImage(kSize, kSize, 32);
    return image;
}

void BM_PlainCopy(benchmark::State& state) { RunPlainCopy(state, Source()); }

void BM_FilterWithoutSelection(benchmark::State& state) {
    CKivPixelInvert invert(CHANNEL_RGB);
    RunProcessOnCopy(state, Source(), invert);
}

// Runs the filter through `selection` on a fresh copy each iteration (copy not timed).
void RunInSelection(benchmark::State& state, const CKivObjSelection& selection) {
    CKivPixelInvert invert(CHANNEL_RGB);
    CKivObjImage image(kSize, kSize, 32);
    for (auto _ : state) {
        state.PauseTiming();
        CopyPixels(Source(), image);
        state.ResumeTiming();
        selection.SinglePixelProcessProc(invert, image, POINT{0, 0}, nullptr);
        benchmark::DoNotOptimize(image.GetMemStart());
    }
}

void BM_FilterInFullRectangle(benchmark::State& state) {
    CKivObjSelection all;
    all.CreateRectanleSelection(0, 0, kSize, kSize, 0);
    RunInSelection(state, all);
}

// An ellipse of half the picture's area (full width, height 2/pi of it), its border
// softened by the grey Gaussian over 16 pixels.
CKivObjSelection FeatheredEllipse() {
    constexpr double h = kSize * 2 / std::numbers::pi;
    CKivObjSelection ellipse;
    ellipse.CreateEllipseSelection(0, (kSize - h) / 2, kSize, (kSize + h) / 2, 0);
    constexpr int radius = 16;
    CKivObjImage& mask = ellipse;
    mask.ExpandFrame(false, radius, radius, radius, radius);
    CKivGaussianBlurGrayImg blur(radius);
    mask.SinglePixelProcessProc(blur, nullptr);
    const POINT at = ellipse.GetSelectionPos();
    ellipse.SetSelectionPos(at.x - radius, at.y - radius);
    return ellipse;
}

void BM_FilterInFeatheredEllipse(benchmark::State& state) { RunInSelection(state, FeatheredEllipse()); }

void BM_PlainCopyOfMask(benchmark::State& state) { RunPlainCopy(state, CKivObjImage(kSize, kSize, 8)); }

void BM_BuildEllipseSelection(benchmark::State& state) {
    for (auto _ : state) {
        CKivObjSelection ellipse;
        ellipse.CreateEllipseSelection(0, 0, kSize, kSize, 0);
        benchmark::DoNotOptimize(ellipse.GetImageBits());
    }
}

// Rebuilds the outline at zoom 1 per iteration; items are outline points.
void TimeOutline(benchmark::State& state, CKivObjSelection& selection) {
    std::size_t points = 0;
    for (auto _ : state) {
        selection.RecalculateEdge(1, true);
        points = selection.GetEdges().size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
    state.counters["points"] = static_cast<double>(points);
}

// Outline of an n x n ellipse at zoom 1, timed per point of the outline.
void BM_RecalculateEdge(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CKivObjSelection ellipse;
    ellipse.CreateEllipseSelection(0, 0, n, n, 0);
    TimeOutline(state, ellipse);
}

// Outline of a 2048 x 2048 mask holding n discs in a grid: the same area scanned, the
// outline growing with n.
void BM_RecalculateEdgeDiscs(benchmark::State& state) {
    const int perSide = static_cast<int>(state.range(0)), cell = 2048 / perSide;
    CKivObjSelection discs;
    for (int j = 0; j < perSide; ++j)
        for (int i = 0; i < perSide; ++i) {
            CKivObjSelection disc;
            disc.CreateEllipseSelection(i * cell + 2, j * cell + 2, (i + 1) * cell - 2, (j + 1) * cell - 2,
                                        0);
            discs.AddSelection(disc);
        }
    TimeOutline(state, discs);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterWithoutSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterInFullRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterInFeatheredEllipse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEllipseSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculateEdge)->RangeMultiplier(2)->Range(512, 4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecalculateEdgeDiscs)->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMicrosecond);

}  // namespace
