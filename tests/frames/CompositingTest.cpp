// Merging and blending frames, and the palette reduction of their results.
#include <gtest/gtest.h>

#include "FrameSupport.h"

using namespace kivtest;

namespace {

const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000, T = kClear;

TEST(MergeFrames, FrameOneOverFrameTwoOnTheUnionWithTheGapTransparent) {
    // Frame 1: 2 x 2 at (1, 1) with a hole at its top-left; frame 2: 2 x 1 at (0, 1) and
    // a 4-bit picture, so that the union is (0, 1) - (3, 3).
    DibPtr f1 = Picture(24, {{R, R}, {R, G}});
    DibPtr m1 = Mask({"#.", ".."});
    DibPtr f2 = Picture(4, {{0, 1}}, {B, W});
    Out out;
    ASSERT_EQ(MergeFrames(f1.get(), m1.get(), POINT{1, 1}, f2.get(), nullptr, POINT{0, 1}, &out.image,
                          &out.mask, &out.offset),
              1);
    EXPECT_EQ(out.offset.x, 0);
    EXPECT_EQ(out.offset.y, 1);
    ASSERT_EQ(out.image->biWidth, 3);
    ASSERT_EQ(out.image->biHeight, 2);
    EXPECT_EQ(out.image->biBitCount, 4);  // blue, white, red, green
    EXPECT_EQ(MaskRowsOf(out.mask), (std::vector<std::string>{"...", "#.."}));
    // The hole of frame 1 shows frame 2's white.
    EXPECT_EQ(Shown(out.image, out.mask), (Grid{{B, W, R}, {T, R, G}}));
    EXPECT_EQ(TableOf(out.image), (std::vector<std::uint32_t>{B, W, R, G}));
}

TEST(MergeFrames, FramesApartGiveTheirBoundingRectangle) {
    DibPtr f1 = Picture(24, {{R}});
    DibPtr f2 = Picture(24, {{G}});
    Out out;
    ASSERT_EQ(MergeFrames(f1.get(), nullptr, POINT{-2, 5}, f2.get(), nullptr, POINT{1, 3}, &out.image,
                          &out.mask, &out.offset),
              1);
    EXPECT_EQ(out.offset.x, -2);
    EXPECT_EQ(out.offset.y, 3);
    EXPECT_EQ(MaskRowsOf(out.mask), (std::vector<std::string>{"###.", "####", ".###"}));
    EXPECT_EQ(out.image->biBitCount, 1);
    EXPECT_EQ(TableOf(out.image), (std::vector<std::uint32_t>{G, R}));
    EXPECT_EQ(ColorAt(out.image, 3, 0), G);
    EXPECT_EQ(ColorAt(out.image, 0, 2), R);
}

TEST(MergeFrames, AWhollyTransparentResultIsOneBlackBit) {
    DibPtr f = Picture(24, {{R, G}});
    DibPtr m = Mask({"##"});
    Out out;
    ASSERT_EQ(MergeFrames(f.get(), m.get(), POINT{0, 0}, f.get(), m.get(), POINT{0, 0}, &out.image, &out.mask,
                          &out.offset),
              1);
    EXPECT_EQ(out.image->biBitCount, 1);
    EXPECT_EQ(out.image->biClrUsed, 1u);
    EXPECT_EQ(TableOf(out.image), (std::vector<std::uint32_t>{K}));
    EXPECT_EQ(MaskRowsOf(out.mask), (std::vector<std::string>{"##"}));
}

// A 1 x n frame of n distinct colours, preceded by a transparent pixel, kept as it is
// by a blend of weight 255: the result's depth follows the number of colours.
TEST(PaletteReduction, DepthAndTableFollowTheColoursInOrderOfFirstAppearance) {
    const struct {
        int colors, bits;
    } cases[] = {{1, 1}, {2, 1}, {3, 4}, {16, 4}, {17, 8}, {256, 8}, {257, 24}};
    for (const auto& c : cases) {
        Grid g(1, std::vector<std::uint32_t>{0x123456});
        std::vector<std::uint32_t> expected;
        for (int i = 0; i < c.colors; ++i) {
            const std::uint32_t color = 0x200000u + 0x0103u * static_cast<std::uint32_t>(c.colors - i);
            g[0].push_back(color);
            g[0].push_back(color);  // repeated colours are entered once
            expected.push_back(color);
        }
        DibPtr f = Picture(24, g);
        std::string maskRow(g[0].size(), '.');
        maskRow[0] = '#';
        DibPtr m = Mask({maskRow});
        Out out;
        ASSERT_EQ(AlphaBlendByColor(f.get(), m.get(), Ref(W), 255, &out.image, &out.mask), 1) << c.colors;
        EXPECT_EQ(out.image->biBitCount, c.bits) << c.colors;
        Grid colors = Colors(out.image);
        // The transparent pixel is black, which maps to index 0 at palette depths.
        if (c.bits == 24)
            EXPECT_EQ(colors[0][0], K);
        else
            EXPECT_EQ(Stored(out.image, 0, 0), 0u);
        colors[0].erase(colors[0].begin());
        Grid input = g;
        input[0].erase(input[0].begin());
        EXPECT_EQ(colors[0], input[0]) << c.colors;
        if (c.bits < 24) {
            EXPECT_EQ(out.image->biClrUsed, static_cast<DWORD>(c.colors));
            EXPECT_EQ(TableOf(out.image), expected) << c.colors;
        }
    }
}

TEST(AlphaBlendByColor, WeighsTheSolidColourAgainstThePixelAndCopiesTheMask) {
    DibPtr f = Picture(16, {{(31u << 10) | (8u << 5), 0x7FFF}});  // (248, 64, 0), (248, 248, 248)
    DibPtr m = Mask({".#"});
    const std::uint32_t solid = 0x204060;
    const struct {
        unsigned char alpha;
        std::uint32_t first;
    } cases[] = {
        {0, solid},
        {255, 0xF84000},
        {100,
         ((0x20 * 155 + 248 * 100) / 255 << 16) | ((0x40 * 155 + 64 * 100) / 255 << 8) | (0x60 * 155) / 255},
    };
    for (const auto& c : cases) {
        Out out;
        ASSERT_EQ(AlphaBlendByColor(f.get(), m.get(), Ref(solid), c.alpha, &out.image, &out.mask), 1);
        EXPECT_EQ(ColorAt(out.image, 0, 0), c.first) << int(c.alpha);
        EXPECT_EQ(Stored(out.image, 1, 0), 0u) << int(c.alpha);  // black, mapped to index 0
        ASSERT_NE(out.mask, m.get());
        EXPECT_EQ(MaskRowsOf(out.mask), MaskRowsOf(m.get()));
    }
    Out unmasked;
    ASSERT_EQ(AlphaBlendByColor(f.get(), nullptr, Ref(solid), 0, &unmasked.image, &unmasked.mask), 1);
    EXPECT_EQ(unmasked.mask, nullptr);
    EXPECT_EQ(Colors(unmasked.image), (Grid{{solid, solid}}));
}

TEST(AlphaBlendByFrame, BlendsOntoFrameTwoOrTheBackgroundKeepingFrameOne) {
    // Frame 1 (3 x 1 at (0, 0)) over frame 2 (2 x 1 at (1, 0), its last pixel masked).
    DibPtr f1 = Picture(24, {{0x646464, 0x646464, 0x646464}});
    DibPtr m1 = Mask({"..."});
    DibPtr f2 = Picture(8, {{0, 1}}, {0xC8C8C8, 0x0A0A0A});
    DibPtr m2 = Mask({".#"});
    Out out;
    ASSERT_EQ(AlphaBlendByFrame(f1.get(), m1.get(), POINT{0, 0}, f2.get(), m2.get(), POINT{1, 0},
                                Ref(0x000000), 51, &out.image, &out.mask),
              1);
    auto mix = [](unsigned under) {
        const unsigned v = (under * 204 + 100 * 51) / 255;
        return (v << 16) | (v << 8) | v;
    };
    EXPECT_EQ(Colors(out.image), (Grid{{mix(0), mix(200), mix(0)}}));
    EXPECT_EQ(MaskRowsOf(out.mask), (std::vector<std::string>{"..."}));
}

TEST(AlphaBlendByFrame2, WeighsFrameOneFrom0To256OverFrameTwoOrTheBackground) {
    // Frame 1 at (0, 0) 2 x 1, frame 2 at (1, 0) 2 x 1; the union (0, 0) - (3, 1) is cut
    // by a canvas of 3 x 1. Column 0: frame 1 over the background; column 1: frame 1
    // over frame 2; column 2: frame 2 alone.
    DibPtr f1 = Picture(24, {{0xC80000, 0xC80000}});
    DibPtr f2 = Picture(24, {{0x000064, 0x003200}});
    const std::uint32_t back = 0x0A0A0A;
    const struct {
        unsigned short alpha;
        Grid colors;
    } cases[] = {
        {256, {{0xC80000, 0xC80000, 0x003200}}},
        {0, {{back, 0x000064, 0x003200}}},
        {64, {{0x390707, 0x32004B, 0x003200}}},
        {1000, {{0xC80000, 0xC80000, 0x003200}}},  // above 256 counts as 256
    };
    for (const auto& c : cases) {
        Out out;
        ASSERT_EQ(AlphaBlendByFrame2(f1.get(), nullptr, POINT{0, 0}, f2.get(), nullptr, POINT{1, 0},
                                     Ref(back), c.alpha, SIZE{3, 1}, &out.image, &out.mask, &out.offset),
                  1);
        EXPECT_EQ(Colors(out.image), c.colors) << c.alpha;
        EXPECT_EQ(out.mask, nullptr);
        EXPECT_EQ(out.offset.x, 0);
    }
}

TEST(AlphaBlendByFrame2, PointsNeitherFrameCoversAreTransparentAndTheCanvasClips) {
    DibPtr f1 = Picture(24, {{R, R}});
    DibPtr m1 = Mask({"#."});
    DibPtr f2 = Picture(24, {{G}, {G}});
    Out out;
    // Frame 1 at (-1, 0) reaches left of the canvas; frame 2 at (2, 0).
    ASSERT_EQ(AlphaBlendByFrame2(f1.get(), m1.get(), POINT{-1, 0}, f2.get(), nullptr, POINT{2, 0}, Ref(B),
                                 256, SIZE{10, 10}, &out.image, &out.mask, &out.offset),
              1);
    EXPECT_EQ(out.offset.x, 0);
    EXPECT_EQ(out.offset.y, 0);
    EXPECT_EQ(Shown(out.image, out.mask), (Grid{{R, T, G}, {T, T, G}}));
    EXPECT_EQ(MaskRowsOf(out.mask), (std::vector<std::string>{".#.", "##."}));
}

}  // namespace
