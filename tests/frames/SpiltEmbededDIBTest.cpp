// Cutting a frame down to what changed since the frame before it.
#include <gtest/gtest.h>

#include "FrameSupport.h"

using namespace kivtest;

namespace {

// Colours are written as 0xRRGGBB. T is the value that Shown gives for a pixel the mask hides, so
// an expected grid can hold colours and holes together.
const std::uint32_t R = 0xFF0000, G = 0x00FF00, W = 0xFFFFFF, K = 0x000000, T = kClear;

// The splitter with its counts visible.
template <class Base>
struct Probe : Base {
    // The this-> is required: Base is a template parameter, so the compiler does not look up plain
    // m_left in it. The order is left, top, right, bottom.
    std::vector<int> Counts() const { return {this->m_left, this->m_top, this->m_right, this->m_bottom}; }
};

// An 8-bit grey frame from indices (the table is the identity ramp).
DibPtr Grey(const Grid& g) {
    std::vector<std::uint32_t> ramp(256);
    // Index i becomes the grey with i in each channel, so index 132 (0x84) reads back as 0x848484.
    for (int i = 0; i < 256; ++i) ramp[i] = 0x010101u * i;
    return Picture(8, g, ramp);
}

Grid Flat(int w, int h, std::uint32_t v) { return Grid(h, std::vector<std::uint32_t>(w, v)); }

TEST(SpiltEmbededDIB, IdenticalFramesAreEqualAsAWhole) {
    DibPtr a = Grey(Flat(4, 3, 9));
    Probe<CSpiltEmbededDIB> s;
    s.Reset(a.get(), nullptr, POINT{5, 5}, a.get(), nullptr, POINT{5, 5});
    EXPECT_EQ(s.IsCanSpilt(), 1);
    EXPECT_EQ(s.IsEqual(), 1);
    // The left and top counts use up the whole 4 x 3 frame, which leaves nothing for right and
    // bottom to count.
    EXPECT_EQ(s.Counts(), (std::vector<int>{4, 3, 0, 0}));
}

TEST(SpiltEmbededDIB, ABlockThatDiffersIsAllThatRemains) {
    // 8 x 6 frames at (10, 20) that differ in the 3 x 2 block at (2, 3).
    Grid ga = Flat(8, 6, 50), gb = ga;
    // The indices run from 132 at (2, 3) to 144 at (4, 4), so none of them equals the background
    // 50.
    for (int y = 3; y < 5; ++y)
        for (int x = 2; x < 5; ++x) gb[y][x] = static_cast<std::uint32_t>(100 + x + 10 * y);
    // Row 3 and column 3 still hold other differing pixels, so this one cannot shrink the
    // remaining block.
    gb[3][3] = 50;  // inside the block but equal to A
    DibPtr a = Grey(ga), b = Grey(gb);
    Probe<CSpiltEmbededDIB> s;
    s.Reset(a.get(), nullptr, POINT{10, 20}, b.get(), nullptr, POINT{10, 20});
    // Equal columns and rows per side: 2 on the left, 3 above, 8 - 5 = 3 on the right and 6 - 5 =
    // 1 below.
    EXPECT_EQ(s.Counts(), (std::vector<int>{2, 3, 3, 1}));
    EXPECT_EQ(s.IsEqual(), 0);
    Out opaque;
    int equal = 0;
    ASSERT_EQ(s.SplitOpacity(&opaque.image, &opaque.mask, &opaque.offset, &equal), 1);
    // The offset is the frame position plus the left and top counts: 10 + 2 and 20 + 3.
    EXPECT_EQ(opaque.offset.x, 12);
    EXPECT_EQ(opaque.offset.y, 23);
    EXPECT_EQ(opaque.image->biBitCount, 8);
    EXPECT_EQ(Colors(opaque.image), (Grid{{0x848484, 0x323232, 0x868686}, {0x8E8E8E, 0x8F8F8F, 0x909090}}));
    // No mask is returned for the opaque split, because neither input has one. The equal pixel is
    // reported through the flag instead.
    EXPECT_EQ(opaque.mask, nullptr);
    EXPECT_EQ(equal, 1);  // the pixel equal to A's under it
    Out clear;
    ASSERT_EQ(s.SplitTransparency(&clear.image, &clear.mask, &clear.offset, nullptr), 1);
    // The transparent split turns the one pixel equal to A's into a hole, marked '#'.
    EXPECT_EQ(MaskRowsOf(clear.mask), (std::vector<std::string>{".#.", "..."}));
}

TEST(SpiltEmbededDIB, ABandAlongTheBottomIsReturnedWholeWithItsMask) {
    DibPtr a = Grey(Flat(3, 4, 7));
    DibPtr maskA = Mask({"...", "...", "...", "..#"});
    DibPtr b = Grey({{7, 8, 9}});
    DibPtr maskB = Mask({"..#"});
    Probe<CSpiltEmbededDIB> s;
    // B covers row 3 of A, and its hole at (2, 3) lies over a hole of A, so the pair is accepted.
    s.Reset(a.get(), maskA.get(), POINT{0, 0}, b.get(), maskB.get(), POINT{0, 3});
    EXPECT_EQ(s.IsCanSpilt(), 1);
    // The first pixel equals A's 7, yet nothing is trimmed from this band.
    EXPECT_EQ(s.Counts(), (std::vector<int>{0, 0, 0, 0}));
    Out out;
    ASSERT_EQ(s.SplitOpacity(&out.image, &out.mask, &out.offset, nullptr), 1);
    EXPECT_EQ(out.offset.y, 3);
    EXPECT_EQ(Shown(out.image, out.mask), (Grid{{0x070707, 0x080808, T}}));
}

TEST(SpiltEmbededDIB, ABandAlongTheRightOnlyCountsRightColumns) {
    // A is 4 x 2 at (0, 0); B is its right 2 columns, equal in its last column.
    DibPtr a = Grey({{1, 2, 3, 4}, {1, 2, 3, 4}});
    DibPtr b = Grey({{9, 4}, {9, 4}});
    Probe<CSpiltEmbededDIB> s;
    s.Reset(a.get(), nullptr, POINT{0, 0}, b.get(), nullptr, POINT{2, 0});
    // B's last column equals A's column 3, so one right column goes and the 9s remain at x = 2.
    EXPECT_EQ(s.Counts(), (std::vector<int>{0, 0, 1, 0}));
    Out out;
    ASSERT_EQ(s.SplitOpacity(&out.image, &out.mask, &out.offset, nullptr), 1);
    EXPECT_EQ(out.offset.x, 2);
    EXPECT_EQ(Colors(out.image), (Grid{{0x090909}, {0x090909}}));
    // Not embedded: B's right edge is not A's.
    s.Reset(a.get(), nullptr, POINT{0, 0}, b.get(), nullptr, POINT{1, 0});
    // At x = 1, B ends at column 3 while A ends at 4. The refusal also has to clear the counts of
    // the previous Reset.
    EXPECT_EQ(s.IsCanSpilt(), 0);
    EXPECT_EQ(s.Counts(), (std::vector<int>{0, 0, 0, 0}));
}

TEST(SpiltEmbededDIB, AHoleOverAnOpaquePixelIsRefused) {
    DibPtr a = Grey(Flat(2, 2, 1));
    DibPtr b = Grey({{1, 2}, {3, 4}});
    // The hole at (0, 1) lies over a pixel that A shows. Drawing B on top of A could not remove
    // that pixel, so no split can express the change.
    DibPtr maskB = Mask({"..", "#."});
    for (int ex = 0; ex < 2; ++ex) {
        CSpiltEmbededDIB plain;
        CSpiltEmbededDIBEx extended;
        // Both branches are references to the base type, so neither splitter is copied and the
        // calls reach the chosen object.
        CSpiltEmbededDIB& s = ex ? static_cast<CSpiltEmbededDIB&>(extended) : plain;
        s.Reset(a.get(), nullptr, POINT{0, 0}, b.get(), maskB.get(), POINT{0, 0});
        Out out;
        int equal = 0;
        EXPECT_EQ(s.SplitOpacity(&out.image, &out.mask, &out.offset, &equal), 0);
        EXPECT_EQ(s.SplitTransparency(&out.image, &out.mask, &out.offset, nullptr), 0);
        // A refused split hands out no image and no mask, so there is nothing to release.
        EXPECT_EQ(out.image, nullptr);
        EXPECT_EQ(out.mask, nullptr);
        EXPECT_EQ(out.offset.x, -999);
    }
}

TEST(SpiltEmbededDIBEx, TakesAnyDepthAndGivesTheSmallestPaletteImage) {
    // 24-bit frames of 20 x 20 whose first row differs: in 2 colours, then in 300.
    Grid ga = Flat(20, 20, W);
    Grid two = ga, many = ga;
    for (int x = 0; x < 20; ++x) two[0][x] = x % 2 ? R : G;
    // 15 rows of 20 pixels give 300 distinct colours, 0x100000 to 0x10012B. That is more than a
    // 256-entry palette can hold, so the result stays at 24 bits.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) many[y][x] = 0x100000u + static_cast<std::uint32_t>(20 * y + x);
    DibPtr a = Picture(24, ga);
    for (const auto& [grid, bits] : {std::pair{two, 1}, std::pair{many, 24}}) {
        DibPtr b = Picture(24, grid);
        Probe<CSpiltEmbededDIBEx> s;
        s.Reset(a.get(), nullptr, POINT{0, 0}, b.get(), nullptr, POINT{0, 0});
        Out out;
        ASSERT_EQ(s.SplitTransparency(&out.image, &out.mask, &out.offset, nullptr), 1);
        EXPECT_EQ(out.image->biBitCount, bits);
        EXPECT_EQ(Colors(out.image)[0][1], grid[0][1]);
        // A 24-bit result has no palette to compare, so the table is checked for the two-colour
        // frame alone.
        if (bits == 1) {
            EXPECT_EQ(TableOf(out.image), (std::vector<std::uint32_t>{G, R}));
        }
    }
    // A 4-bit next frame whose middle pixel equals A's and becomes transparent.
    DibPtr a4 = Picture(4, {{1, 2, 1}}, {K, R, G});
    // Index 2 is G. A holds R, G, R, so the outer pixels change and the middle one does not.
    DibPtr b4 = Picture(4, {{2, 2, 2}}, {K, R, G});
    CSpiltEmbededDIBEx s;
    s.Reset(a4.get(), nullptr, POINT{0, 0}, b4.get(), nullptr, POINT{0, 0});
    Out out;
    ASSERT_EQ(s.SplitTransparency(&out.image, &out.mask, &out.offset, nullptr), 1);
    // One visible colour is left, and one bit per pixel is enough for it although both inputs have
    // four.
    EXPECT_EQ(out.image->biBitCount, 1);
    EXPECT_EQ(Shown(out.image, out.mask), (Grid{{G, T, G}}));
}

}  // namespace
