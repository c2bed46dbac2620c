/*
 * Runs the fills, background painters, dashed outlines and filters of CDIB32 on small bitmaps and
 * compares the pixels with values worked out on the test side. Expected blends come from Over,
 * which uses integer arithmetic, so rounding has to agree exactly; Picture turns rows of
 * characters into bitmaps for the flood fills. The members change the bitmap they are given, so a
 * case that needs a fresh start builds a new one. Fill colours are COLORREFs with red in the low
 * byte, whereas a Px starts with blue.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Dib32Support.h"

using namespace kivtest;

namespace {

// The fill blend of colour (b, g, r) with alpha s over d, from the formulas.
Px Over(Px d, Px f, unsigned s) {
    // The division truncates before the subtraction, so the resulting alpha rounds up. An opaque d
    // stays at 255 whatever s is.
    const int ad = d[3], ao = 255 - (255 - ad) * (255 - static_cast<int>(s)) / 255;
    for (int c = 0; c < 3; ++c) {
        // Multiplying before dividing keeps the precision. For kA under black with s = 200, blue
        // is 55 * 255 * 10 / 255 = 550, and 550 / 255 gives 2.
        int n = (255 - static_cast<int>(s)) * ad * d[c] / 255 + f[c] * static_cast<int>(s);
        // ao is 0 only when both alphas are 0. n is then 0 as well, so the colour becomes 0
        // without a division by zero.
        if (ao) n /= ao;
        d[c] = static_cast<unsigned char>(std::min(n, 255));
    }
    d[3] = static_cast<unsigned char>(ao);
    return d;
}

// A bitmap drawn from characters: '#' = A, '.' = B, 'o' = C.
const Px kA{10, 20, 30, 255}, kB{200, 100, 50, 255}, kC{10, 20, 30, 128};
// Needs at least one row, and no row longer than the first, whose length sets the width. A
// character other than '#' or '.' becomes kC.
DibPtr Picture(const std::vector<std::string>& rows) {
    DibPtr d = New32(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            Set(d.get(), static_cast<int>(x), static_cast<int>(y),
                rows[y][x] == '#'   ? kA
                : rows[y][x] == '.' ? kB
                                    : kC);
    return d;
}
const unsigned long kMatchA = 0xFF1E140A;  // alpha 255, red 30, green 20, blue 10

// The tolerance of 5 is inclusive and applies to blue, green and red separately: blue 5 or 15
// matches 10, blue 4 does not. Alpha gets no tolerance, so 254 fails against 255.
TEST(ColourFill, MatchesAlphaExactlyAndChannelsWithinTolerance) {
    const struct {
        Px p;
        bool match;
    } cases[] = {
        {{10, 20, 30, 255}, true},  {{5, 15, 25, 255}, true},   {{15, 25, 35, 255}, true},
        {{4, 20, 30, 255}, false},  {{10, 26, 30, 255}, false}, {{10, 20, 36, 255}, false},
        {{10, 20, 30, 254}, false},
    };
    DibPtr d = New32(7, 1);
    for (int i = 0; i < 7; ++i) Set(d.get(), i, 0, cases[i].p);
    const unsigned long fill = RGB(200, 150, 100);
    CDIB32::ExtFill32BitsDIB(d.get(), kMatchA, fill, 77, 5);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Get(d.get(), i, 0), cases[i].match ? Over(cases[i].p, {100, 150, 200, 0}, 77) : cases[i].p)
            << i;
}

// The mask byte multiplies the fill alpha with truncation, so byte 100 and alpha 200 give 20000 /
// 255 = 78. A byte of 0 and a column beyond the mask both leave the pixel as it was.
TEST(ColourFill, MaskScalesTheFillAlpha) {
    DibPtr d = New32(4, 1, kA), m = New8(4, 1);
    At8(m.get(), 1, 0) = 255, At8(m.get(), 2, 0) = 100, At8(m.get(), 3, 0) = 0;
    CPoint mo(-1, 0);  // mask column c lies over bitmap column c - 1
    CDIB32::ExtFill32BitsDIB_Mask(d.get(), kMatchA, RGB(0, 0, 0), 200, 0, m.get(), mo);
    EXPECT_EQ(Get(d.get(), 0, 0), Over(kA, {0, 0, 0, 0}, 200));
    EXPECT_EQ(Get(d.get(), 1, 0), Over(kA, {0, 0, 0, 0}, 100 * 200 / 255));
    EXPECT_EQ(Get(d.get(), 2, 0), kA);
    EXPECT_EQ(Get(d.get(), 3, 0), kA);  // outside the placed mask
}

// One flood fill and its outcome. filled needs the same dimensions as picture, since both are
// indexed with the same coordinates, and the right and bottom of bound lie one past the last
// filled pixel.
struct FloodCase {
    const char* what;
    std::vector<std::string> picture;
    POINT seed;
    std::vector<std::string> filled;  // 'x' = filled
    RECT bound;
};

// The fill spreads across shared edges only through pixels equal to the match colour. In the first
// case the '#' pixels on the right and in the lower rows match but cannot be reached from the
// seed. In the last, 'o' has the colour bytes of kA with alpha 128, so the fill goes round it
// through the second row.
TEST(FloodFill, FourConnectedPixelsOfTheMatchColour) {
    const FloodCase cases[] = {
        {"region with a diagonal neighbour",
         {"##..#", "#...#", "..#..", "#####"},
         {0, 0},
         {"xx...", "x....", ".....", "....."},
         {0, 0, 2, 2}},
        {"seed that does not match fills only the seed",
         {"##.", "#..", "..."},
         {2, 2},
         {"...", "...", "..x"},
         {2, 2, 3, 3}},
        {"partial alpha is another colour", {"#o#", "###"}, {0, 0}, {"x.x", "xxx"}, {0, 0, 3, 2}},
    };
    for (const FloodCase& c : cases) {
        // With erase set, a filled pixel loses its alpha but keeps its colour bytes; otherwise the
        // colour is blended in at alpha 255, which replaces the old one entirely.
        for (int erase : {0, 1}) {
            DibPtr d = Picture(c.picture);
            POINT seed = c.seed;
            RECT bound{};
            ASSERT_EQ(
                CDIB32::ExtFillConnectedPixels(d.get(), kMatchA, RGB(1, 2, 3), erase, 255, 0, seed, &bound),
                1);
            for (std::size_t y = 0; y < c.picture.size(); ++y)
                for (std::size_t x = 0; x < c.picture[y].size(); ++x) {
                    const int xi = static_cast<int>(x), yi = static_cast<int>(y);
                    const char ch = c.picture[y][x];
                    Px want = ch == '#' ? kA : ch == '.' ? kB : kC;
                    if (c.filled[y][x] == 'x') {
                        if (erase)
                            want[3] = 0;
                        else
                            want = Over(want, {3, 2, 1, 0}, 255);
                    }
                    EXPECT_EQ(Get(d.get(), xi, yi), want)
                        << c.what << " erase=" << erase << " at " << x << "," << y;
                }
            EXPECT_EQ(bound.left, c.bound.left) << c.what;
            EXPECT_EQ(bound.top, c.bound.top) << c.what;
            EXPECT_EQ(bound.right, c.bound.right) << c.what;
            EXPECT_EQ(bound.bottom, c.bound.bottom) << c.what;
        }
    }
}

// Column 1 gets alpha 51 * 250 / 255 = 50. Column 3 has the match colour and a mask byte of 255,
// yet stays as it is because the zero at column 2 cuts it off from the seed.
TEST(FloodFill, MaskBlocksAndScales) {
    DibPtr d = Picture({"#####"}), m = New8(5, 1);
    At8(m.get(), 0, 0) = 255, At8(m.get(), 1, 0) = 51, At8(m.get(), 2, 0) = 0, At8(m.get(), 3, 0) = 255;
    POINT seed{0, 0};
    CPoint mo(0, 0);
    ASSERT_EQ(CDIB32::ExtFillConnectedPixels_Mask(d.get(), kMatchA, RGB(0, 0, 0), 250, 0, seed, m.get(), mo),
              1);
    EXPECT_EQ(Get(d.get(), 0, 0), Over(kA, {0, 0, 0, 0}, 250));
    EXPECT_EQ(Get(d.get(), 1, 0), Over(kA, {0, 0, 0, 0}, 51 * 250 / 255));
    for (int x = 2; x < 5; ++x) EXPECT_EQ(Get(d.get(), x, 0), kA) << x;  // the gap stops the fill
}

// The solid column 1 splits the transparent area. The block fill paints both sides, while the
// connected fills start at (3, 0) and stay on the right. An alpha of 0 gives the old colour no
// weight, so painted pixels take the fill colour and alpha unmixed.
TEST(TransparentFills, BlockAndConnected) {
    const Px clear{9, 9, 9, 0}, solid{1, 1, 1, 255};
    const auto make = [&] {
        DibPtr d = New32(4, 2, clear);
        Set(d.get(), 1, 0, solid), Set(d.get(), 1, 1, solid);
        return d;
    };
    DibPtr block = make(), flood = make(), masked = make(), m = New8(4, 2);
    At8(m.get(), 2, 0) = 255, At8(m.get(), 3, 0) = 102, At8(m.get(), 2, 1) = 255;
    CDIB32::ExtFillTransBlock(block.get(), RGB(10, 20, 30), 200);
    POINT seed{3, 0};
    ASSERT_EQ(CDIB32::ExtFillConnectedTransPixels(flood.get(), RGB(10, 20, 30), 200, seed), 1);
    CPoint mo(0, 0);
    ASSERT_EQ(CDIB32::ExtFillConnectedTransPixels_Mask(masked.get(), RGB(10, 20, 30), 200, seed, m.get(), mo),
              1);
    const Px painted{30, 20, 10, 200};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool isSolid = x == 1;
            EXPECT_EQ(Get(block.get(), x, y), isSolid ? solid : painted);
            EXPECT_EQ(Get(flood.get(), x, y), isSolid ? solid : x > 1 ? painted : clear) << x << "," << y;
        }
    EXPECT_EQ(Get(masked.get(), 3, 0), (Px{30, 20, 10, 102 * 200 / 255}));
    EXPECT_EQ(Get(masked.get(), 2, 0), painted);
    // Reached by way of (2, 0), because the other neighbour on this side, (3, 1), is masked out.
    EXPECT_EQ(Get(masked.get(), 2, 1), painted);
    EXPECT_EQ(Get(masked.get(), 3, 1), clear);  // mask byte 0
}

TEST(Backgrounds, CheckerboardHatchAndOpacity) {
    DibPtr d = New32(20, 12, {0, 0, 0, 42});
    // Cells are 8 pixels wide and high, and the offset 4 shifts the pattern left, so the first
    // colour change falls at column 4 instead of 8. Alpha keeps its 42.
    CDIB32::Init32DIBBackground(d.get(), 255, 255, 255, 1, 2, 3, 4, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool first = ((x + 4) / 8 + y / 8) % 2 == 0;
            ASSERT_EQ(Get(d.get(), x, y), (first ? Px{255, 255, 255, 42} : Px{3, 2, 1, 42})) << x << "," << y;
        }
    CDIB32::Init32DIBBackground(d.get(), 255, 255, 255, 1, 2, 3, 0, 0);
    EXPECT_EQ(Get(d.get(), 7, 7), (Px{255, 255, 255, 42}));
    EXPECT_EQ(Get(d.get(), 8, 7), (Px{3, 2, 1, 42}));

    DibPtr h = New32(16, 16, {0, 0, 0, 7});
    CPoint phase(3, 1);
    CDIB32::Init32DIBWithHatedLines(h.get(), phase, RGB(9, 8, 7));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The lines are both diagonals of an 8 by 8 tile shifted by the phase. At x = 0, u is
            // 3, so rows 2 (v = 3) and 3 (v = 4, sum 7) are on a line.
            const int u = (x + 3) % 8, v = (y + 1) % 8;
            ASSERT_EQ(Get(h.get(), x, y), (u == v || u + v == 7 ? Px{7, 8, 9, 7} : Px{0, 0, 0, 7}));
        }

    DibPtr o = New32(4, 3, {5, 5, 5, 5});
    CDIB32::Fill32DIBOpacityArea(o.get(), RECT{-2, 1, 2, 10}, 200);  // clipped to the bitmap
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Get(o.get(), x, y)[3], (x < 2 && y >= 1) ? 200 : 5);
    // Unlike Init32DIBBackground, this one also sets alpha to 255.
    CDIB32::Fill32DIBBackground(o.get(), 1, 2, 3);
    EXPECT_EQ(Get(o.get(), 3, 2), (Px{3, 2, 1, 255}));
}

// A counter modulo 6 picks the colour: 0 to 2 white, 3 to 5 black. The tenth pixel of the top row
// has counter 9 % 6 = 3, and that value is handed to the right edge, which starts one row lower.
TEST(DashedOutline, CountersAndColours) {
    const Px white{255, 255, 255, 0}, black{0, 0, 0, 0}, grey{99, 99, 99, 0};
    DibPtr d = New32(12, 12, grey);
    POINT o{0, 0};
    CDIB32::DrawSelectedFlag(d.get(), o, RECT{1, 1, 11, 11}, 0);
    const Px topRow[10] = {white, white, white, black, black, black, white, white, white, black};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Get(d.get(), 1 + i, 1), topRow[i]) << i;
    // The right edge continues below the corner with counters 3, 4, 5, 6...
    EXPECT_EQ(Get(d.get(), 10, 2), black);
    EXPECT_EQ(Get(d.get(), 10, 4), black);
    EXPECT_EQ(Get(d.get(), 10, 5), white);
    EXPECT_EQ(Get(d.get(), 0, 0), grey);
    EXPECT_EQ(Get(d.get(), 5, 5), grey);

    // Each line function takes a starting counter m and returns the one to continue from. Over the
    // range 0 to 9 the top and bottom lines advance it by 9, the right and left lines by 8. A row
    // outside the bitmap gives m - 1.
    const struct {
        int (*line)(BITMAPINFOHEADER*, POINT&, int, int, int, unsigned char, unsigned char, unsigned char,
                    unsigned char, unsigned char, unsigned char, int);
        int first, last, pos, m, result;
    } lines[] = {
        {&CDIB32::DrawTopHatchedLine, 0, 9, 20, 0, -1},  // row outside the bitmap
        {&CDIB32::DrawTopHatchedLine, 0, 9, 20, 4, 3},
        {&CDIB32::DrawTopHatchedLine, 0, 9, 0, 2, (2 + 9) % 6},
        {&CDIB32::DrawTopHatchedLine, 20, 30, 0, 2, 0},  // range outside: empty
        {&CDIB32::DrawRightHatchedLine, 0, 9, 3, 1, (1 + 8) % 6},
        {&CDIB32::DrawBottomHatchedLine, 0, 9, 5, 1, (1 + 9) % 6},
        {&CDIB32::DrawBottomHatchedLine, 4, 4, 5, 1, 0},  // a single pixel
        {&CDIB32::DrawLeftHatchedLine, 0, 9, 5, 1, (1 + 8) % 6},
    };
    for (const auto& l : lines) {
        DibPtr e = New32(12, 12, grey);
        EXPECT_EQ(l.line(e.get(), o, l.first, l.last, l.pos, 0, 0, 0, 255, 255, 255, l.m), l.result)
            << l.first << " " << l.pos;
    }
}

TEST(Filters, MedianAndSharpen) {
    DibPtr d = New32(5, 5, {100, 100, 100, 255});
    Set(d.get(), 2, 2, {255, 255, 255, 9});
    DibPtr same = New32(5, 5);
    // Row 4 is the lowest in memory, so 100 bytes from there cover all 5 * 5 pixels of 4 bytes.
    std::memcpy(Row(same.get(), 4, 0), Row(d.get(), 4, 0), 100);
    CDIB32::MedianFilter32BitsImage(same.get(), 1);
    EXPECT_EQ(0, std::memcmp(Row(same.get(), 4, 0), Row(d.get(), 4, 0), 100));
    // The single outlier is at most one of the nine values in a window, so the median removes it.
    // Its alpha of 9 returns to 255, so alpha is filtered too.
    CDIB32::MedianFilter32BitsImage(d.get(), 3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Get(d.get(), x, y), (Px{100, 100, 100, 255}));

    // Windows and amounts far beyond the picture: a uniform picture stays as it is.
    DibPtr flat = New32(3, 2, {50, 60, 70, 33});
    CDIB32::MedianFilter32BitsImage(flat.get(), INT_MAX);
    CDIB32::Sharpen32BitsImage(flat.get(), INT_MAX);
    EXPECT_EQ(Get(flat.get(), 1, 1), (Px{50, 60, 70, 33}));

    for (int amount : {1, 4, 100}) {
        DibPtr s = New32(4, 4, {50, 60, 70, 33});
        CDIB32::Sharpen32BitsImage(s.get(), amount);
        EXPECT_EQ(Get(s.get(), 0, 3), (Px{50, 60, 70, 33})) << amount;
        Set(s.get(), 1, 1, {60, 60, 70, 33});
        CDIB32::Sharpen32BitsImage(s.get(), amount);
        // The centre weighs amount + 8, each of the eight neighbours -1, and the sum is divided by
        // amount, so uniform areas do not change. Amount 4 gives (720 - 400) / 4 = 80.
        EXPECT_EQ(Get(s.get(), 1, 1)[0], std::min(255, ((amount + 8) * 60 - 8 * 50) / amount)) << amount;
        // The neighbour's 60 enters here as it was before sharpening, so the filter must not read
        // pixels it has already rewritten.
        EXPECT_EQ(Get(s.get(), 2, 1)[0], std::max(0, ((amount + 8) * 50 - 7 * 50 - 60) / amount)) << amount;
    }
}

}  // namespace

namespace {

// Arguments that would address pixels outside the bitmap change nothing there.
TEST(OutsideArguments, SeedsAndFactorsThatWouldReachOutside) {
    DibPtr d = New32(3, 3, kA), src = New32(2, 2, {1, 1, 1, 255});
    for (POINT seed : {POINT{-1, 0}, POINT{3, 1}, POINT{0, 99}}) {
        // The sevens show whether bound is written. A seed outside the bitmap still returns 1, but
        // bound.left keeps its value.
        RECT bound{7, 7, 7, 7};
        EXPECT_EQ(CDIB32::ExtFillConnectedPixels(d.get(), kMatchA, 0, 0, 255, 0, seed, &bound), 1);
        EXPECT_EQ(CDIB32::ExtFillConnectedTransPixels(d.get(), 0, 255, seed), 1);
        EXPECT_EQ(bound.left, 7);
    }
    POINT o{0, 0};
    CDIB32::ZoomIn32DIB(d.get(), o, src.get(), o, 0, 0);
    CDIB32::ZoomOut32DIBMMX(d.get(), o, src.get(), o, -2, 0);
    CDIB32::Stretch32DIB(d.get(), src.get(), o, 0);
    CDIB32::MedianFilter32BitsImage(d.get(), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Get(d.get(), x, y), kA);
}

}  // namespace
