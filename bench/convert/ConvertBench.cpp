// Depth converters over a 2048 x 2048 picture, each next to a plain copy of the
// source's pixels measured in the same run. The copy allocates its result like the
// converters do, so the ratios show the conversion work.
#include <KivImageTransform/BitmapConverter.h>
#include <KivImageTransform/PaletteFuns.h>

#include <functional>

#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSide = 2048;

// All three pictures are made on the first call, whichever depth is asked for, and live until the
// program ends, so callers may keep pointers into them. Any depth other than 24 or 32 yields the
// 8-bit picture, the only one that needs a palette.
const CKivObjImage& Source(int bits) {
    static const CKivObjImage s24 = MakeImage(kSide, kSide, 24);
    static const CKivObjImage s32 = MakeImage(kSide, kSide, 32);
    static const CKivObjImage s8 = [] {
        CKivObjImage image = MakeImage(kSide, kSide, 8);
        image.SetGrayPalette();
        return image;
    }();
    return bits == 24 ? s24 : bits == 32 ? s32 : s8;
}

// A 24-bit picture of 256 colours (4 levels of red, 8 of green, 8 of blue).
const CKivObjImage& FewColours() {
    static const CKivObjImage image = [] {
        CKivObjImage i = MakeImage(kSide, kSide, 24);
        for (int y = 0; y < kSide; ++y) {
            unsigned char* p = i.GetBits(y);
            // Masking with 0xE0 keeps the top three bits (8 levels) and with 0xC0 the top two (4
            // levels), so at most 8 * 8 * 4 = 256 colours remain. A byte of 0xB7 becomes 0xA0 in
            // blue or green and 0x80 in red.
            for (int x = 0; x < 3 * kSide; x += 3) p[x] &= 0xE0, p[x + 1] &= 0xE0, p[x + 2] &= 0xC0;
        }
        return i;
    }();
    return image;
}

// The release is timed with the conversion. convert must hand over a new block on each call,
// because the block is gone before the next iteration starts.
void Run(benchmark::State& state, const std::function<BITMAPINFOHEADER*()>& convert) {
    for (auto _ : state) {
        BITMAPINFOHEADER* out = convert();
        benchmark::DoNotOptimize(out);
        ReleaseBitmapBlock(out);
    }
}

// The function object is copied into the benchmark, which runs long after this call has returned.
void Register(const char* name, std::function<BITMAPINFOHEADER*()> convert) {
    benchmark::RegisterBenchmark(name, [convert](benchmark::State& state) {
        Run(state, convert);
    })->Unit(benchmark::kMillisecond);
}

// The header belongs to the static picture, so converters may read it but nobody may release it.
const BITMAPINFOHEADER* Bits(int bits) { return Source(bits).GetImageBits(); }

const int kRegistered = [] {
    Register("BM_PlainCopy24", [] { return CBitmapCreator::Clone(Bits(24)); });
    Register("BM_Convert24BitsTo16Bits", [] { return CBitmapConverter::Convert24BitsTo16Bits(Bits(24)); });
    Register("BM_Convert24BitsTo32Bits", [] { return CBitmapConverter::Convert24BitsTo32Bits(Bits(24), 0); });
    Register("BM_Convert32BitsTo24Bits", [] { return CBitmapConverter::Convert32BitsTo24Bits(Bits(32)); });
    Register("BM_Convert24BitsDIBTo256GraysDIB",
             [] { return CBitmapConverter::Convert24BitsDIBTo256GraysDIB(Bits(24)); });
    Register("BM_Convert8BitsTo24Bits", [] { return CBitmapConverter::Convert8BitsTo24Bits(Bits(8)); });
    Register("BM_Convert8BitsGrayDibTo1BitsDib",
             [] { return CBitmapConverter::Convert8BitsGrayDibTo1BitsDib(Bits(8), 128); });
    Register("BM_Convert8BitsDibTo8BitsThroughMap", [] {
        // The first call builds the map from the picture's own palette; later calls reuse it and
        // do only the remapping.
        static ColorIndexMap map = [] {
            ColorIndexMap m;
            CPaletteFuns::SumDibImagePalEntries(m, Source(8).GetPalette(), 256);
            return m;
        }();
        return CPaletteFuns::ChangeDibBitsPalette(Bits(8), &map);
    });
    Register("BM_ConvertTrueDibTo8BitsDib256Colours",
             [] { return CBitmapConverter::ConvertTrueDibTo8BitsDib(FewColours().GetImageBits(), 256); });
    Register("BM_Convert24BitsDIBToLowerBitsDIB256Colours", [] {
        static ColorIndexMap map = [] {
            ColorIndexMap m;
            CPaletteFuns::GetColorsNumFromTrueDib(FewColours().GetImageBits(), &m);
            // Keys back to blue | green << 8 | red << 16.
            ColorIndexMap swapped;
            // Swaps the outer bytes and keeps the middle one: 0x112233 becomes 0x330000 | 0x2200 |
            // 0x11 = 0x332211. The colour's value is carried over unchanged.
            for (const auto& pair : m)
                swapped.SetAt((pair.key & 0xFF) << 16 | (pair.key & 0xFF00) | pair.key >> 16, pair.value);
            return swapped;
        }();
        return Convert24BitsDIBToLowerBitsDIB(FewColours().GetImageBits(), map);
    });
    Register("BM_ConvertDIBFormat24To8FewColours", [] {
        static HPALETTE palette = [] {
            unsigned char triples[3 * 256];
            // The index is split into 3, 3 and 2 bits, scaled to 0..252, 0..252 and 0..255. Index
            // 100 gives 3 * 36 = 108, 1 * 36 = 36 and 0.
            for (int i = 0; i < 256; ++i)
                triples[3 * i] = (i >> 5) * 36, triples[3 * i + 1] = ((i >> 2) & 7) * 36,
                            triples[3 * i + 2] = (i & 3) * 85;
            return CPaletteFuns::BulidPalette(triples, 256);
        }();
        return ConvertDIBFormat(FewColours().GetImageBits(), 8, palette);
    });
    // Registered directly, since Register accepts only functions that return a picture block for
    // Run to release.
    benchmark::RegisterBenchmark("BM_GetColorsNumFrom24BitsDib256Colours", [](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(CPaletteFuns::GetColorsNumFrom24BitsDib(FewColours().GetImageBits()));
    })->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace
