// The compositing toolkit on 4096 x 4096 32-bit bitmaps, each figure next to a
// plain copy of the same pixels: blits and blends of a half-transparent source, the
// 2x stretch (against a copy of its target), a flood fill over the whole bitmap and
// the magic wand of a 1024 x 1024 area (against a copy of that area, alone and in
// place inside the large bitmaps).
#include <cstring>
#include <utility>

#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSize = 4096;
constexpr int kWand = 1024;

// Random colours with every alpha 128.
CKivObjImage HalfTransparent(int w, int h) {
    CKivObjImage image = MakeImage(w, h, 32);
    unsigned char* p = image.GetMemStart();
    for (std::size_t i = 3; i < static_cast<std::size_t>(w) * h * 4; i += 4) p[i] = 128;
    return image;
}

CKivObjImage& Source() {
    static CKivObjImage image = HalfTransparent(kSize, kSize);
    return image;
}

// One colour everywhere, opaque: a flood fill with that colour at alpha 255 leaves
// it unchanged, so every iteration does the same work.
CKivObjImage Flat(int w, int h) {
    CKivObjImage image(w, h, 32);
    unsigned char* p = image.GetMemStart();
    const unsigned char px[4] = {40, 80, 120, 255};
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) std::memcpy(p + 4 * i, px, 4);
    return image;
}

void PlainCopy(benchmark::State& state, int size) {
    CKivObjImage src = MakeImage(size, size, 32), dst(size, size, 32);
    for (auto _ : state) {
        CopyPixels(src, dst);
        benchmark::ClobberMemory();
    }
}
void BM_PlainCopy(benchmark::State& state) { PlainCopy(state, kSize); }

// The wand's area copied row by row between two 4096 x 4096 bitmaps.
void BM_PlainCopyWandAreaInPlace(benchmark::State& state) {
    CKivObjImage src = MakeImage(kSize, kSize, 32), dst(kSize, kSize, 32);
    for (auto _ : state) {
        for (int y = 1000; y < 1000 + kWand; ++y)
            std::memcpy(dst.GetBits(1000, y), src.GetBits(1000, y), 4 * kWand);
        benchmark::ClobberMemory();
    }
}
void BM_PlainCopyWandArea(benchmark::State& state) { PlainCopy(state, kWand); }

using Blit = void (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char);

void RunBlit(benchmark::State& state, Blit blit) {
    CKivObjImage dst = MakeImage(kSize, kSize, 32);
    POINT o{0, 0}, so{0, 0};
    for (auto _ : state) {
        blit(dst.GetImageBits(), o, Source().GetImageBits(), so, 0);
        benchmark::ClobberMemory();
    }
}
void BM_BitBlt32DIBMMX(benchmark::State& state) { RunBlit(state, &CDIB32::BitBlt32DIBMMX); }
void BM_Mix32BitsDIBMMX(benchmark::State& state) { RunBlit(state, &CDIB32::Mix32BitsDIBMMX); }
void BM_CombineBlock(benchmark::State& state) { RunBlit(state, &CDIB32::CombineBlock); }

void BM_Stretch32DIBMMX_2x(benchmark::State& state) {
    CKivObjImage src = HalfTransparent(kSize / 2, kSize / 2), dst = MakeImage(kSize, kSize, 32);
    POINT so{0, 0};
    for (auto _ : state) {
        CDIB32::Stretch32DIBMMX(dst.GetImageBits(), src.GetImageBits(), so, 65536);
        benchmark::ClobberMemory();
    }
}

void BM_FloodFillWhole(benchmark::State& state) {
    CKivObjImage image = Flat(kSize, kSize);
    POINT seed{kSize / 2, kSize / 2};
    for (auto _ : state) {
        const int ok = CDIB32::ExtFillConnectedPixels(image.GetImageBits(), 0xFF785028, RGB(120, 80, 40), 0,
                                                      255, 0, seed, nullptr);
        benchmark::DoNotOptimize(ok);
    }
}

// A 1024 x 1024 area of one colour inside a 4096 x 4096 bitmap of another.
void BM_MagicWandArea(benchmark::State& state) {
    CKivObjImage image = MakeImage(kSize, kSize, 32);
    for (int y = 0; y < kWand; ++y) {
        unsigned char* row = image.GetBits(1000, 1000 + y);
        for (int x = 0; x < kWand; ++x)
            row[4 * x] = 40, row[4 * x + 1] = 80, row[4 * x + 2] = 120, row[4 * x + 3] = 255;
    }
    // The border of the area differs from it by more than the tolerance.
    for (int i = -1; i <= kWand; ++i)
        for (const auto& [x, y] : {std::pair{999 + 0, 1000 + i}, std::pair{1000 + kWand, 1000 + i},
                                   std::pair{1000 + i, 999}, std::pair{1000 + i, 1000 + kWand}})
            std::memset(image.GetBits(x, y), 0, 4);
    for (auto _ : state) {
        HRGN rgn = CDIB32::MagicWandRegion(image.GetImageBits(), POINT{1500, 1500}, 8);
        benchmark::DoNotOptimize(rgn);
        DeleteObject(rgn);
    }
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitBlt32DIBMMX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32BitsDIBMMX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombineBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch32DIBMMX_2x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyWandArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyWandAreaInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagicWandArea)->Unit(benchmark::kMillisecond);

}  // namespace
