// The frame fills, regions and noise removal, next to the plain copy of a 4096 x 4096
// 24-bit frame registered by FramesBench.cpp. The opaque-area region runs on masks of
// 1024, 2048 and 4096 pixels a side, so that its growth with the pixel count shows.
#include <cstring>
#include <map>

#include "FrameRuns.h"

namespace {

using namespace kivbench;

// Must equal the frame side in FramesBench.cpp, or the plain copy registered there no longer
// measures the same number of pixels.
constexpr int kSize = 4096;

// A side x side mask whose opaque pixels are those for which opaque(x, y) is true.
template <class Opaque>
CKivObjImage MakeMask(int side, Opaque opaque) {
    CKivObjImage m(side, side, 1);
    m.SetPaletteColor(1, 255, 255, 255, 0);
    for (int y = 0; y < side; ++y) {
        unsigned char* row = m.GetBits(y);
        std::memset(row, 0, static_cast<std::size_t>(m.GetPitch()));
        // Rows start as all zero bits, meaning opaque, and only transparent pixels set theirs, the
        // leftmost pixel in the highest bit. Pixel x = 10 is bit 0x80 >> 2 = 0x20 of byte 1.
        for (int x = 0; x < side; ++x)
            if (!opaque(x, y)) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    return m;
}

struct Inputs {
    CKivObjImage flat{kSize, kSize, 24};  // one colour
    CKivObjImage noise = MakeImage(kSize, kSize, 24);
    CKivObjImage quarter = MakeMask(kSize, [](int x, int) { return x >= kSize / 4; });
    std::map<int, CKivObjImage> cells, isolated;
    Inputs() {
        // With every byte equal, each pixel reads 0x5A5A5A in either channel order, the same
        // colour that BM_ExtFillAdjacentAreaOneColour passes.
        std::memset(flat.GetMemStart(), 0x5A, static_cast<std::size_t>(flat.GetPitch()) * kSize);
        for (int side : {1024, 2048, 4096}) {
            // Squares of 64 pixels alternate like a chessboard: (70, 10) gives 1 + 0, which is
            // odd, so it is transparent.
            cells.emplace(side, MakeMask(side, [](int x, int y) { return (x / 64 + y / 64) % 2 == 0; }));
            // Here opaque pixels touch only at their corners, so every opaque run in a row is one
            // pixel long.
            isolated.emplace(side, MakeMask(side, [](int x, int y) { return (x + y) % 2 == 0; }));
        }
    }
};

Inputs& In() {
    static Inputs in;
    return in;
}

BITMAPINFOHEADER* H(CKivObjImage& i) { return i.GetImageBits(); }

template <class Fn>
void Register(const char* name, Fn fn) {
    // Calling In() as the preparation builds all inputs before timing starts.
    RegisterFrameRun(
        name, [] { In(); }, fn);
}

// Takes a pointer to the member instead of a map, so that registering does not build the inputs.
void RegisterRegion(const char* name, std::map<int, CKivObjImage> Inputs::*masks) {
    auto* b = benchmark::RegisterBenchmark(name, [masks](benchmark::State& state) {
        // at() throws for a side without a mask, so the Arg values below must match the sides
        // listed in Inputs.
        CKivObjImage& mask = (In().*masks).at(static_cast<int>(state.range(0)));
        for (auto _ : state) {
            HRGN r = CalcOpacityAreaRgn(H(mask));
            benchmark::DoNotOptimize(r);
            DeleteObject(r);
        }
        // Counts pixels as items, so the rate stays level across the sides if the time grows in
        // proportion to the area.
        state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
    });
    b->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
}

void RegisterAll() {
    const POINT centre{kSize / 2, kSize / 2};
    Register("BM_ExtFillAdjacentAreaOneColour", [=](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        ExtFillAdjacentArea(H(In().flat), nullptr, 0x5A5A5A, 0x336699, 50, 0, centre, &i, &m);
    });
    Register("BM_ExtFillFrameNoise", [](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        ExtFillFrame(H(In().noise), H(In().quarter), 0x808080, 0x336699, 50, 40, &i, &m);
    });
    Register("BM_ExtFillBkgnd", [](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        POINT out;
        ExtFillBkgnd(H(In().noise), H(In().quarter), POINT{64, 64}, SIZE{kSize + 128, kSize + 128}, 0x336699,
                     50, 0, POINT{0, 0}, &i, &m, &out);
    });
    // Leaves image and mask null and deletes the region itself, because RegisterFrameRun releases
    // only picture blocks.
    Register("BM_MagicWandRegionOneColour", [=](BITMAPINFOHEADER*&, BITMAPINFOHEADER*&) {
        HRGN r = MagicWandRegion(H(In().flat), nullptr, POINT{0, 0}, centre, 0, SIZE{kSize, kSize});
        benchmark::DoNotOptimize(r);
        DeleteObject(r);
    });
    RegisterRegion("BM_CalcOpacityAreaRgnCells64", &Inputs::cells);
    RegisterRegion("BM_CalcOpacityAreaRgnIsolated", &Inputs::isolated);
    Register("BM_RemoveNoiseDIB", [](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*&) {
        i = RemoveNoiseDIB(H(In().noise), H(In().quarter), nullptr);
    });
}

// The comma expression lets a void function run as part of initialising a constant, which is what
// registers the benchmarks.
const int kRegistered = (RegisterAll(), 0);

}  // namespace
