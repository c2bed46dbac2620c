// Holding a frame while it is prepared for GIF output.
#include <gtest/gtest.h>

#include "FrameSupport.h"
#include "image/AllocationBudget.h"

using namespace kivtest;

namespace {

const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

// An optimiser that releases what it holds when the test ends.
struct Held : CKivSingleFrmGIFOptimal {
    Held(DibPtr frame, DibPtr mask, POINT at = {0, 0}) {
        SetOptimalFrame(frame.release(), mask.release(), at);
    }
    ~Held() { Destroy(); }
};

// A 24-bit picture with `n` distinct colours, one per pixel, none sharing a class of
// the octree (they differ in the high bits).
DibPtr Distinct(int n) {
    Grid g(1, std::vector<std::uint32_t>(n));
    for (int i = 0; i < n; ++i)
        g[0][i] = std::uint32_t(i * 16) << 16 | std::uint32_t(255 - i * 16) << 8 | 0x40;
    return Picture(24, g);
}

struct Cancelling : CKivCommonProgress {
    void SetProgress(float) override { Cancel(); }
};

TEST(GIFFrameOptimal, MapTo2PowGivesTheTableSizeThatHoldsTheColours) {
    const std::pair<int, int> cases[] = {{-5, 2},    {0, 2},     {1, 2},     {2, 2},   {3, 4},
                                         {4, 4},     {5, 8},     {9, 16},    {16, 16}, {17, 32},
                                         {128, 128}, {129, 256}, {256, 256}, {257, 2}};
    for (auto [n, size] : cases) EXPECT_EQ(CKivGIFFrameOptimal::MapTo2Pow(n), size) << n;
}

TEST(GIFFrameOptimal, CropFrameCutsToTheOpaqueAreaAndMovesTheOffset) {
    // 3 transparent columns at the left, 2 rows at the top, 1 column at the right.
    Held f(Picture(24, {{K, K, K, K, K, K}, {K, K, K, K, K, K}, {K, K, K, R, G, K}, {K, K, K, B, W, K}}),
           Mask({"######", "######", "###..#", "###.##"}), POINT{10, 20});
    ASSERT_NE(f.CropFrame(), 0);
    EXPECT_EQ(f.GetPointOffset().x, 13);
    EXPECT_EQ(f.GetPointOffset().y, 22);
    EXPECT_EQ(Shown(f.GetOptimalBmp(), f.GetOptimalMask()), (Grid{{R, G}, {B, kClear}}));

    // Wholly transparent: the top-left pixel stays, at the old offset; again, nothing to do.
    Held clear(Picture(24, {{R, G}, {B, W}}), Mask({"##", "##"}), POINT{5, 6});
    ASSERT_NE(clear.CropFrame(), 0);
    EXPECT_EQ(Shown(clear.GetOptimalBmp(), clear.GetOptimalMask()), (Grid{{kClear}}));
    EXPECT_EQ(clear.GetPointOffset().x, 5);
    EXPECT_EQ(clear.GetPointOffset().y, 6);
    BITMAPINFOHEADER* one = clear.GetOptimalBmp();
    EXPECT_EQ(clear.CropFrame(), 1);
    EXPECT_EQ(clear.GetOptimalBmp(), one);

    // No mask, or nothing to cut: the same bitmaps stay.
    Held opaque(Picture(24, {{R, G}}), nullptr);
    BITMAPINFOHEADER* before = opaque.GetOptimalBmp();
    EXPECT_EQ(opaque.CropFrame(), 1);
    EXPECT_EQ(opaque.GetOptimalBmp(), before);
    Held full(Picture(24, {{R, G}}), Mask({".."}));
    before = full.GetOptimalBmp();
    EXPECT_EQ(full.CropFrame(), 1);
    EXPECT_EQ(full.GetOptimalBmp(), before);
}

TEST(GIFFrameOptimal, MarkMakesASingleColourFrameShapedByTheMarks) {
    DibPtr marks = Mask({"#.#", ".#."});  // 3 x 2, over a 2 x 3 frame: 2 x 2 shared
    // Without a mask the fill is the top-left pixel and the new mask takes the marks'
    // bits over the shared area, 0 elsewhere.
    Held plain(Picture(24, {{R, G}, {B, W}, {K, G}}), nullptr);
    ASSERT_EQ(plain.Mark(marks.get()), 1);
    EXPECT_EQ(Colors(plain.GetOptimalBmp()), (Grid{{R, R}, {R, R}, {K, G}}));
    EXPECT_EQ(MaskRowsOf(plain.GetOptimalMask()), (std::vector<std::string>{"#.", ".#", ".."}));

    // With a mask the fill is the first opaque pixel from the top; a 32-bit frame keeps
    // its fourth bytes.
    Held masked(Picture(32, {{0x11FF0000, 0x2200FF00}, {0x330000FF, 0x44FFFFFF}, {0x55000000, 0x6600FF00}}),
                Mask({"##", "#.", ".."}));
    ASSERT_EQ(masked.Mark(marks.get()), 1);
    EXPECT_EQ(Stored(masked.GetOptimalBmp(), 0, 0), 0x11FFFFFFu);
    EXPECT_EQ(Stored(masked.GetOptimalBmp(), 1, 1), 0x44FFFFFFu);
    EXPECT_EQ(Stored(masked.GetOptimalBmp(), 1, 2), 0x6600FF00u);
    EXPECT_EQ(MaskRowsOf(masked.GetOptimalMask()), (std::vector<std::string>{"#.", ".#", ".."}));

    // Every pixel masked: the top-left pixel's index.
    DibPtr indexed = Picture(8, {{2, 1}, {1, 1}}, {K, R, G});
    DibPtr all = Mask({"##", "##"});
    DibPtr copy(CKivGIFFrameOptimal::MarkedGifBmpDIB(indexed.get(), all.get(), marks.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(Colors(copy.get()), (Grid{{G, G}, {G, G}}));
}

TEST(GIFFrameOptimal, FailuresKeepTheHeldFrame) {
    DibPtr marks = Mask({"#.", ".#"});
    DibPtr wrongMarks = Picture(8, {{0, 0}}, {K, W});
    for (bool withMask : {false, true}) {
        for (int op = 0; op < 2; ++op)
            for (long long allowed = 0; allowed < 3; ++allowed) {
                Held f(Picture(24, {{R, G, B}, {K, W, R}}), withMask ? Mask({"#..", "#.."}) : nullptr);
                const BITMAPINFOHEADER *frame = f.GetOptimalBmp(), *mask = f.GetOptimalMask();
                KivImageTransform::testing::SetBitmapAllocationBudget(allowed);
                const int done = op ? f.CropFrame() : f.Mark(marks.get());
                KivImageTransform::testing::SetBitmapAllocationBudget(-1);
                if (done) continue;
                EXPECT_EQ(f.GetOptimalBmp(), frame);
                EXPECT_EQ(f.GetOptimalMask(), mask);
                EXPECT_EQ(Colors(f.GetOptimalBmp()), (Grid{{R, G, B}, {K, W, R}}));
            }
        Held f(Picture(24, {{R, G, B}, {K, W, R}}), withMask ? Mask({"#..", "..."}) : nullptr);
        EXPECT_EQ(f.Mark(wrongMarks.get()), 0);
        EXPECT_EQ(Colors(f.GetOptimalBmp()), (Grid{{R, G, B}, {K, W, R}}));
    }
    // A mask of another size than the frame is refused.
    Held bad(Picture(24, {{R, G, B}}), Mask({"#.", ".."}));
    BITMAPINFOHEADER* frame = bad.GetOptimalBmp();
    EXPECT_EQ(bad.CropFrame(), 0);
    EXPECT_EQ(bad.GetOptimalBmp(), frame);
    EXPECT_EQ(CKivGIFFrameOptimal::MarkedGifBmpDIB(frame, bad.GetOptimalMask(), frame), nullptr);
}

TEST(GIFFrameOptimal, ResetWithoutFreeingHandsTheBitmapsBack) {
    DibPtr frame = Picture(24, {{R}}), mask = Mask({"."});
    CKivGIFFrameOptimal f;
    f.SetOptimalFrame(frame.get(), mask.get(), POINT{1, 2});
    f.Reset(nullptr, nullptr, POINT{0, 0}, 0);
    EXPECT_EQ(Colors(frame.get()), (Grid{{R}}));  // still valid, still ours
    // Handing in the held frame again keeps it alive.
    CKivGIFFrameOptimal g;
    g.SetOptimalFrame(Picture(24, {{G}}).release(), nullptr, POINT{0, 0});
    g.SetOptimalFrame(g.GetOptimalBmp(), nullptr, POINT{3, 3});
    EXPECT_EQ(Colors(g.GetOptimalBmp()), (Grid{{G}}));
    g.Destroy();
    EXPECT_EQ(g.GetOptimalBmp(), nullptr);
}

TEST(GIFFrameOptimal, QuantizeColorsKeepsAnIndexForTransparency) {
    struct Case {
        int colours;
        bool masked;
        int transparent, table;
    };
    // 16 distinct colours, the first pixel masked when `masked`: 15 stay.
    const Case cases[] = {{17, true, 15, 16}, {32, false, 16, 16}, {16, false, 16, 16}, {8, false, 8, 8}};
    for (const Case& c : cases) {
        std::string rows(16, '.');
        if (c.masked) rows[0] = '#';
        Held f(Distinct(16), c.masked ? Mask({rows}) : nullptr);
        BITMAPINFOHEADER* frame = f.GetOptimalBmp();
        DibPtr out(f.QuantizeColors(c.colours, 0, 100, nullptr));
        ASSERT_TRUE(out);
        EXPECT_EQ(f.m_nTransparentIndex, c.masked ? c.transparent : -1) << c.colours;
        EXPECT_EQ(f.m_nTableSize, c.table) << c.colours;
        EXPECT_EQ(out->biBitCount, 8);
        EXPECT_EQ(f.GetOptimalBmp(), frame);
        if (c.colours >= 16) {
            // Fewer colours than the limit: each pixel gets its own colour back exactly.
            Grid want = Colors(frame), got = Colors(out.get());
            if (c.masked) {
                EXPECT_EQ(Stored(out.get(), 0, 0), 0u);
                want[0][0] = got[0][0] = 0;
            }
            EXPECT_EQ(got, want);
        }
    }
    // 16 opaque colours with a mask: 16 leaves, the transparent index 16 needs 32 entries.
    DibPtr wide = Distinct(17);
    Held f(std::move(wide), Mask({"................#"}));
    DibPtr out(f.QuantizeColors(17, 0, 100, nullptr));
    ASSERT_TRUE(out);
    EXPECT_EQ(f.m_nTransparentIndex, 16);
    EXPECT_EQ(f.m_nTableSize, 32);
}

TEST(GIFFrameOptimal, CancellingLeavesEverythingAsItWas) {
    Held f(Distinct(8), nullptr);
    BITMAPINFOHEADER* frame = f.GetOptimalBmp();
    Cancelling cancel;
    EXPECT_EQ(f.QuantizeColors(4, 0, 100, &cancel), nullptr);
    EXPECT_EQ(f.m_nTransparentIndex, -1);
    EXPECT_EQ(f.m_nTableSize, 0);
    CKivQColorQuantizer q(4);
    f.DelectGlobalPalette(q, nullptr);
    HPALETTE palette = q.FillPalette();
    Cancelling again;
    EXPECT_EQ(f.ApplyGlobalPalette(palette, 0, 100, &again), 0);
    EXPECT_EQ(f.GetOptimalBmp(), frame);
    DeleteObject(palette);
}

TEST(GIFFrameOptimal, FramesShareOnePalette) {
    // Two frames with colours of their own and one in common; the shared palette holds
    // all five and each frame maps onto it exactly, its mask and offset kept.
    Held a(Picture(24, {{R, G}, {W, W}}), Mask({"..", ".#"}), POINT{4, 5});
    Held b(Picture(24, {{B, K}, {W, R}}), nullptr);
    CKivQColorQuantizer q(256);
    a.DelectGlobalPalette(q, nullptr);
    b.DelectGlobalPalette(q, nullptr);
    EXPECT_EQ(q.GetLeafs(), 5u);
    HPALETTE palette = q.FillPalette();
    BITMAPINFOHEADER* maskA = a.GetOptimalMask();
    ASSERT_EQ(a.ApplyGlobalPalette(palette, 1, 100, nullptr), 1);
    ASSERT_EQ(b.ApplyGlobalPalette(palette, 5, 100, nullptr), 1);
    DeleteObject(palette);
    EXPECT_EQ(a.GetOptimalBmp()->biBitCount, 8);
    EXPECT_EQ(TableOf(a.GetOptimalBmp()), TableOf(b.GetOptimalBmp()));
    EXPECT_EQ(Shown(a.GetOptimalBmp(), a.GetOptimalMask()), (Grid{{R, G}, {W, kClear}}));
    EXPECT_EQ(Stored(a.GetOptimalBmp(), 1, 1), 0u);
    EXPECT_EQ(Colors(b.GetOptimalBmp()), (Grid{{B, K}, {W, R}}));
    EXPECT_EQ(a.GetOptimalMask(), maskA);
    EXPECT_EQ(a.GetPointOffset().x, 4);
}

}  // namespace
