// Whole-image effects (and a few per-pixel effects) on a 2048 x 2048 32-bit image
// through the image driver, beside a plain copy of the same pixels; the edge smoothing
// also on a ragged alpha edge at two sizes, to show that its time grows with the
// number of edge points.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSide = 2048;
using Bench = SquareSource<kSide>;

const CKivObjImage& Source() { return Bench::Get(); }

// A side x side picture whose alpha is opaque left of a boundary that zigzags by up
// to 64 pixels from row to row, and pitted with scattered transparent pixels there:
// a long ragged edge whose points grow with the area.
CKivObjImage RaggedAlpha(int side) {
    CKivObjImage image = MakeImage(side, side, 32);
    unsigned seed = 99;
    for (int y = 0; y < side; ++y) {
        seed = seed * 1664525u + 1013904223u;
        const int boundary = side / 2 + static_cast<int>(seed >> 26) - 32;
        unsigned char* p = image.GetBits(y);
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const bool pit = (seed >> 24) < 40;
            p[4 * x + 3] = x < boundary && !pit ? 255 : 0;
        }
    }
    return image;
}

void BM_SmoothEdgeRagged(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const CKivObjImage source = RaggedAlpha(side);
    CKivObjImage alpha;
    source.GetAlphaChannel(&alpha);
    std::deque<POINT> points;
    CKivPixelSmoothEdge::RecordHaloPoint(alpha, points);
    CKivPixelSmoothEdge smooth(3);
    RunProcessOnCopy(state, source, smooth);
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["ns_per_point"] =
        benchmark::Counter(static_cast<double>(points.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SmoothEdgeRagged)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

std::string ScratchPath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kiv_bench_ascii.txt";
}

void BM_ExportAscII(benchmark::State& state) {
    const std::string path = ScratchPath();
    {
        CKivPixelExportAscII ascii(path.c_str());
        RunProcessOnCopy(state, Source(), ascii);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportAscII)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
    Bench::RegisterPlainCopy();
    Bench::Register<CKivPixelGlasstile>("Glasstile", 20, 20);
    // A few per-pixel effects, on their row paths.
    Bench::Register<CKivPixelAddRandomNoise>("AddRandomNoise", 60, 1);
    Bench::Register<CKivPixelMosaic>("Mosaic", 8);
    Bench::Register<CKivPixelFill3DSolidFrame>("Fill3DSolidFrame", 40);
    Bench::Register<CKivPixelSmoothEdge>("SmoothEdgeNoisyAlpha", 3);
    SHADOWDATA shadow;
    Bench::Register<CKivPixelAddShadow>("AddShadow", shadow);
    Bench::Register<CKivPixelInnerBevel>("InnerBevel", 8, 5);
    benchmark::RegisterBenchmark("Knockout", [](benchmark::State& state) {
        static const CKivObjImage knock = MakeImage(kSide, kSide, 32);
        CKivPixelKnockout knockout(knock);
        RunProcessOnCopy(state, Source(), knockout);
    })->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
