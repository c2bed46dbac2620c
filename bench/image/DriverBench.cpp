// The image driver over a 4096 x 4096 32-bit image: a per-pixel process that the
// driver calls pixel by pixel, and a LUT process on the row path, each next to a
// plain copy of the same pixels.
#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSize = 4096;

class TouchBlue : public CKivSinglePixelProcessBase {
public:
    void ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) override { pixel[0] ^= 1; }
};

class Negate : public CKivPixelLUTRoutine {
public:
    Negate() { m_rowOwner = &typeid(Negate); }
    int InitLUTtable(int v) override { return 255 - v; }
};

CKivObjImage& Source() {
    static CKivObjImage image = MakeImage(kSize, kSize, 32);
    return image;
}

void BM_PlainCopy(benchmark::State& state) {
    CKivObjImage dst(kSize, kSize, 32);
    // Touch every page of the destination once so that no iteration pays for first use.
    CopyPixels(Source(), dst);
    for (auto _ : state) {
        CopyPixels(Source(), dst);
        benchmark::ClobberMemory();
    }
}

void BM_DriverPerPixel(benchmark::State& state) {
    TouchBlue process;
    for (auto _ : state) Source().SinglePixelProcessProc(process, nullptr);
}

void BM_DriverLut(benchmark::State& state) {
    Negate process;
    for (auto _ : state) Source().SinglePixelProcessProc(process, nullptr);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverPerPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverLut)->Unit(benchmark::kMillisecond);

}  // namespace
