// The frame functions and the GIF optimiser on 4096 x 4096 frames, each figure next to a plain copy of a
// 24-bit frame of that size, and to making and filling a new one, measured in the same
// run. Frames are 24-bit photographs
// of noise (so results keep 24 bits) with a mask whose left quarter is transparent,
// or 8-bit frames of 16 colours, whose results go through the palette reduction.
#include <cstring>

#include "FrameRuns.h"

namespace {

using namespace kivbench;

constexpr int kSize = 4096;

struct Frames {
    CKivObjImage noise = MakeImage(kSize, kSize, 24);
    CKivObjImage shifted = MakeImage(kSize, kSize, 24);
    CKivObjImage mask{kSize, kSize, 1};
    CKivObjImage few = MakeImage(kSize, kSize, 8);
    CKivObjImage fewOther = MakeImage(kSize, kSize, 8);
    CKivObjImage next;  // the noise frame with a changed 1024 x 1024 block
    Frames() {
        mask.SetPaletteColor(1, 255, 255, 255, 0);
        for (int y = 0; y < kSize; ++y) std::memset(mask.GetBits(y), 0xFF, kSize / 32);
        for (CKivObjImage* f : {&few, &fewOther}) {
            unsigned char* p = f->GetMemStart();
            for (std::size_t i = 0; i < static_cast<std::size_t>(kSize) * kSize; ++i) p[i] &= 15;
            f->SetGrayPalette();
        }
        unsigned char* s = shifted.GetMemStart();
        for (std::size_t i = 0; i < static_cast<std::size_t>(shifted.GetPitch()) * kSize; ++i) s[i] ^= 0x55;
        next = noise;
        for (int y = 1024; y < 2048; ++y) std::memset(next.GetBits(1024, y), 7, 3 * 1024);
    }
};

Frames& F() {
    static Frames f;
    return f;
}

template <class Fn>
void Register(const char* name, Fn fn) {
    RegisterFrameRun(
        name, [] { F(); }, fn);
}

BITMAPINFOHEADER* H(CKivObjImage& i) { return i.GetImageBits(); }

void RegisterAll() {
    benchmark::RegisterBenchmark("BM_PlainCopy", [](benchmark::State& state) {
        RunPlainCopy(state, F().noise);
    })->Unit(benchmark::kMillisecond);
    // A second yardstick: making and filling a new frame of that size, which every
    // function returning a frame pays.
    benchmark::RegisterBenchmark("BM_NewFilledFrame", [](benchmark::State& state) {
        for (auto _ : state) {
            BITMAPINFOHEADER* h = CBitmapCreator::CreateDibImage(kSize, kSize, 24, 0);
            std::memset(reinterpret_cast<unsigned char*>(h) + 40, 1,
                        static_cast<std::size_t>(kSize) * kSize * 3);
            benchmark::DoNotOptimize(h);
            ReleaseBitmapBlock(h);
        }
    })->Unit(benchmark::kMillisecond);
    const POINT o{0, 0}, half{kSize / 2, kSize / 2};
    Register("BM_MergeFrames", [=](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        POINT out;
        MergeFrames(H(F().noise), H(F().mask), o, H(F().shifted), nullptr, half, &i, &m, &out);
    });
    Register("BM_MergeFrames16Colours", [=](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        POINT out;
        MergeFrames(H(F().few), H(F().mask), o, H(F().fewOther), nullptr, o, &i, &m, &out);
    });
    Register("BM_AlphaBlendByColor", [](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        AlphaBlendByColor(H(F().noise), H(F().mask), 0x336699, 100, &i, &m);
    });
    Register("BM_AlphaBlendByFrame", [=](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        AlphaBlendByFrame(H(F().noise), H(F().mask), o, H(F().shifted), nullptr, half, 0x336699, 100, &i, &m);
    });
    Register("BM_AlphaBlendByFrame2", [=](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        POINT out;
        AlphaBlendByFrame2(H(F().noise), H(F().mask), o, H(F().shifted), nullptr, o, 0x336699, 100,
                           SIZE{kSize, kSize}, &i, &m, &out);
    });
    Register("BM_CompareFrame", [](BITMAPINFOHEADER*&, BITMAPINFOHEADER*&) {
        benchmark::DoNotOptimize(CompareFrame(H(F().noise), H(F().mask), H(F().noise), H(F().mask)));
    });
    Register("BM_CropFrameEllipse", [](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        HRGN rgn = CreateEllipticRgn(0, 0, kSize, kSize);
        CropFrame(H(F().noise), H(F().mask), rgn, &i, &m);
        DeleteObject(rgn);
    });
    Register("BM_InflateDib", [](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*&) {
        i = InflateDib(H(F().noise), H(F().mask), 0x336699, 16, 16, 16, 16);
    });
    Register("BM_CaclOpaqueBoundary", [](BITMAPINFOHEADER*&, BITMAPINFOHEADER*&) {
        int l, t, r, b;
        CaclOpaqueBoundary(H(F().mask), &l, &t, &r, &b);
        benchmark::DoNotOptimize(l);
    });
    Register("BM_ExpandDIB", [](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        CMaskedBitmapTransform::ExpandDIB(H(F().noise), H(F().mask), &i, &m, 16, 16, 16, 16);
    });
    Register("BM_SplitEmbededEx", [](BITMAPINFOHEADER*& i, BITMAPINFOHEADER*& m) {
        CSpiltEmbededDIBEx s;
        s.Reset(H(F().noise), nullptr, POINT{0, 0}, H(F().next), nullptr, POINT{0, 0});
        POINT out;
        s.SplitTransparency(&i, &m, &out, nullptr);
    });
}

// The GIF optimiser on a fresh copy of the masked noise frame per iteration (the
// copy is not timed); it releases what it ends up holding.
template <class Fn>
void RegisterOptimal(const char* name, Fn fn) {
    benchmark::RegisterBenchmark(name, [fn](benchmark::State& state) {
        F();
        for (auto _ : state) {
            state.PauseTiming();
            CKivSingleFrmGIFOptimal optimal;
            optimal.SetOptimalFrame(CBitmapCreator::Clone(H(F().noise)), CBitmapCreator::Clone(H(F().mask)),
                                    POINT{0, 0});
            state.ResumeTiming();
            fn(optimal);
            state.PauseTiming();
            optimal.Destroy();
            state.ResumeTiming();
        }
    })->Unit(benchmark::kMillisecond);
}

// The shared palette of the noise frame, made once.
HPALETTE NoisePalette() {
    static HPALETTE palette = [] {
        CKivQColorQuantizer q(255);
        q.PickColorBitmap(F().noise, F().mask, nullptr);
        return q.FillPalette();
    }();
    return palette;
}

void RegisterOptimiser() {
    RegisterOptimal("BM_OptimalCropFrame",
                    [](CKivGIFFrameOptimal& o) { benchmark::DoNotOptimize(o.CropFrame()); });
    RegisterOptimal("BM_OptimalMark", [](CKivGIFFrameOptimal& o) { o.Mark(H(F().mask)); });
    RegisterOptimal("BM_OptimalDelectGlobalPalette", [](CKivGIFFrameOptimal& o) {
        CKivQColorQuantizer q(256);
        o.DelectGlobalPalette(q, nullptr);
        benchmark::DoNotOptimize(q.GetLeafs());
    });
    RegisterOptimal("BM_OptimalApplyGlobalPaletteNearest",
                    [](CKivGIFFrameOptimal& o) { o.ApplyGlobalPalette(NoisePalette(), -1, 100, nullptr); });
    RegisterOptimal("BM_OptimalApplyGlobalPaletteFloyd",
                    [](CKivGIFFrameOptimal& o) { o.ApplyGlobalPalette(NoisePalette(), 0, 100, nullptr); });
    RegisterOptimal("BM_QuantizeColorsFloyd", [](CKivSingleFrmGIFOptimal& o) {
        ReleaseBitmapBlock(o.QuantizeColors(256, 0, 100, nullptr));
    });
}

const int kRegistered = (RegisterAll(), RegisterOptimiser(), 0);

}  // namespace
