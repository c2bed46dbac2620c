// Ripple, push, mosaic and diamond against references written from their formulas,
// and the refusals of the effect entry points.
#include <climits>
#include <cmath>
#include <functional>
#include <utility>

#include "EffectsSupport.h"
#include "FailingAllocation.h"

namespace kivtest {
namespace {

using Bytes4 = std::array<unsigned char, 4>;

// Blue, green, red of pixel (x, y) of a 1-, 4-, 8-, 24- or 32-bit result, read from
// its bytes and colour table.
std::array<int, 3> Colour(BITMAPINFOHEADER* h, int x, int y) {
    // A biClrUsed of 0 stands for a full table, so an 8-bit picture then has 256 entries. The
    // table's size in bytes, four per entry, goes to StoredPixel along with the position; above 8
    // bits there is no table and the size is 0.
    const int entries = h->biBitCount <= 8 ? (h->biClrUsed ? int(h->biClrUsed) : 1 << h->biBitCount) : 0;
    const std::uint32_t v = StoredPixel(h, x, y, 4 * entries);
    // Up to 8 bits the stored value is an index into the four-byte entries that follow the 40-byte
    // header, where blue comes first. At 24 and 32 bits it is the colour itself, with blue in the
    // lowest byte.
    const unsigned char* c = h->biBitCount <= 8 ? Bytes(h) + 40 + 4 * v : nullptr;
    if (c) return {c[0], c[1], c[2]};
    return {int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255)};
}

// Drops the alpha byte, so that a pixel of a 32-bit input can be compared with what Colour reads
// from a result of another depth.
std::array<int, 3> Bgr(BITMAPINFOHEADER* h, int x, int y) {
    const Bytes4 p = Pixel(h, x, y);
    return {p[0], p[1], p[2]};
}

TEST(Mosaic, BlocksShareTheirLastRowAndColumn) {
    BITMAPINFOHEADER* source = Picture32(11, 9);
    for (const int block : {1, 3, 4, 50}) {
        SCOPED_TRACE(block);
        BITMAPINFOHEADER* m = Mosaic32BitsDIB(source, block);
        // The block side is limited to the shorter side of the picture: 50 becomes 9 here, giving
        // one block over columns 0 to 9 and a second over columns 9 and 10.
        ASSERT_TRUE(m);
        // Reference: paint the blocks in order, each over its inclusive area.
        const int a = std::min({block, 11, 9});
        std::vector<Bytes4> expected(11 * 9);
        for (int y0 = 0; y0 < 9; y0 += a)
            for (int x0 = 0; x0 < 11; x0 += a) {
                // The end is inclusive, so a block covers a + 1 rows and columns unless the
                // picture ends first. With a = 3 the first covers rows 0 to 3 and the next starts
                // again at row 3, which it overwrites. Even block 1 averages 2 x 2 pixels and is
                // no plain copy.
                const int y1 = std::min(y0 + a, 8), x1 = std::min(x0 + a, 10);
                long sum[3] = {0, 0, 0};
                // The sums read the source and not the blocks painted so far, so an overlapped row
                // or column enters both means with its original colours.
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        for (int c = 0; c < 3; ++c) sum[c] += Pixel(source, x, y)[c];
                // Blocks at the right and bottom edges are smaller, so the divisor is counted
                // afresh: with a = 4 the first block has 25 pixels and the last, at (8, 8), has 3.
                // The division truncates.
                const long n = long(y1 - y0 + 1) * (x1 - x0 + 1);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        expected[y * 11 + x] = {static_cast<unsigned char>(sum[0] / n),
                                                static_cast<unsigned char>(sum[1] / n),
                                                static_cast<unsigned char>(sum[2] / n), 255};
            }
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x) ASSERT_EQ(Pixel(m, x, y), expected[y * 11 + x]) << x << ", " << y;
        ReleaseBitmapBlock(m);
    }
    ReleaseBitmapBlock(source);
}

// The first picture is the one that appears: at 0 the four points show the second picture or the
// flat colour, and at 100 they show the first picture.
TEST(Diamond, FadesThroughTheBands) {
    constexpr int W = 40, H = 40;
    BITMAPINFOHEADER* first = Picture32(W, H, 1);
    BITMAPINFOHEADER* second = Picture32(W, H, 2);
    // Centre (20, 20), steps 4: (20, 20) is in diamond 1, (26, 20) between 1 and 2,
    // (30, 20) between 2 and 3 (a band), (34, 20) between 3 and 4.
    const struct {
        int x;
        bool band;
    } points[] = {{20, true}, {26, false}, {30, true}, {34, false}};
    for (const int p : {0, 25, 50, 75, 100}) {
        for (const int useColour : {0, 1}) {
            SCOPED_TRACE(p * 10 + useColour);
            BITMAPINFOHEADER* d = DiamondEffectDIB(first, second, 0x123456, useColour, p);
            ASSERT_TRUE(d);
            // The weight of the old content runs from 255 down to 0 twice, once in each half. In
            // whole numbers, 0 gives 255, 25 gives 127, 50 gives 0, 75 gives 127 again and 100
            // gives 0.
            const int w = ((p > 50 ? 100 - p : 50 - p) * 255) / 50;
            for (const auto& pt : points) {
                const Bytes4 a = Pixel(first, pt.x, 20);
                // The lowest byte of the colour argument lands in the blue byte: 0x123456 is
                // expected as blue 0x56, green 0x34, red 0x12.
                const Bytes4 o = useColour ? Bytes4{0x56, 0x34, 0x12, 0} : Pixel(second, pt.x, 20);
                // Up to 50 the bands fade while the rest still shows the old content unchanged.
                // After 50 the bands are finished and the rest fades, so a point outside the bands
                // goes on from the colour it had at 50.
                const bool blend = p <= 50 ? pt.band : !pt.band;
                Bytes4 expected{0, 0, 0, 255};
                for (int c = 0; c < 3; ++c)
                    expected[c] = static_cast<unsigned char>(blend ? (o[c] * w + a[c] * (255 - w)) / 255
                                                                   : (p <= 50 ? o[c] : a[c]));
                EXPECT_EQ(Pixel(d, pt.x, 20), expected) << pt.x;
            }
            ReleaseBitmapBlock(d);
        }
    }
    ReleaseBitmapBlock(first);
    ReleaseBitmapBlock(second);
}

// A picture of four colours in 2 x 2 squares: the push result stays a palette image
// and every box mean is reproducible.
BITMAPINFOHEADER* Squares(int w, int h, int seed) {
    // The caller owns the picture. Seeds 0 and 1 give different colours at every pixel, because
    // the seed moves the colour index by one step modulo 4; a pixel taken from the wrong picture
    // therefore cannot match by chance at the same place.
    BITMAPINFOHEADER* p = NewDib(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* q = Row(p, y, 0) + 4 * x;
            // For (5, 2) with seed 0 the index is 2 + 1 = 3, so k is 180 and the pixel is blue
            // 180, green 75, red 99.
            const int k = ((x / 2 + y / 2 + seed) % 4) * 60;
            q[0] = static_cast<unsigned char>(k), q[1] = static_cast<unsigned char>(255 - k), q[2] = 99,
            q[3] = 255;
        }
    return p;
}

TEST(RunPush, BouncesAndBlursBySpeed) {
    constexpr int W = 24, H = 16;
    BITMAPINFOHEADER* in = Squares(W, H, 0);
    BITMAPINFOHEADER* out = Squares(W, H, 1);
    // Mean of the b x b box around (sx, sy) in the incoming picture. Coordinates past an edge
    // repeat the edge pixel, so the divisor stays b * b. An even box leans up and left: b = 4
    // spans -2 to +1. It needs b > 0, which holds for the percentages looped over below.
    const auto mean = [&](int sx, int sy, int b) {
        long sum[3] = {0, 0, 0};
        for (int y = sy - b / 2; y < sy - b / 2 + b; ++y)
            for (int x = sx - b / 2; x < sx - b / 2 + b; ++x) {
                const auto c = Bgr(in, std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1));
                for (int k = 0; k < 3; ++k) sum[k] += c[k];
            }
        return std::array<int, 3>{int(sum[0] / (b * b)), int(sum[1] / (b * b)), int(sum[2] / (b * b))};
    };
    // A damped swing, truncated towards zero. For a span of 24 and sign -1 it gives -24 at 0 %,
    // -15 at 10 %, +16 at 40 % and -8 at 70 %; the change of sign is the bounce.
    const auto offset = [](double span, int sign, int p) {
        return int(std::exp(-p / 100.0) * sign * span * std::cos(p * 5 * 3.14159265358979323846 / 2 / 100));
    };
    for (const int direction : {0, 1, 2, 3}) {
        for (const int p : {0, 10, 40, 70}) {
            SCOPED_TRACE(direction * 1000 + p);
            BITMAPINFOHEADER* r = GenerateRunPushEffect(in, out, direction, p);
            ASSERT_TRUE(r);
            // Even directions move along x and odd ones along y, so span, position and shift below
            // are taken on that axis.
            const bool across = direction % 2 == 0;
            const int o = offset(across ? W : H, direction <= 1 ? -1 : 1, p);
            int d = direction;
            // When the swing has passed its rest point, the gap opens on the opposite side, and
            // the drawing follows the opposite direction. Direction 0 at 40 % has offset +16 and
            // is drawn as direction 2. Both tests use the original direction, so at most one of
            // them applies.
            if (direction <= 1 && o >= 0) d += 2;
            if (direction >= 2 && o < 0) d -= 2;
            const int b = std::abs(o);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const int along = across ? x : y, n = across ? W : H;
                    std::array<int, 3> expected{};
                    // The outgoing picture stays in place and sharp in a strip b wide, at the far
                    // end for 0 and 1 and at the near end for 2 and 3. The incoming picture fills
                    // the rest, shifted by b and blurred with a box of the same size. At 0 % the
                    // strip covers the whole picture.
                    if (d <= 1 && along >= n - b)
                        expected = Bgr(out, x, y);
                    else if (d >= 2 && along < b)
                        expected = Bgr(out, x, y);
                    else if (d <= 1)
                        expected = mean(across ? x + b : x, across ? y : y + b, b);
                    else
                        expected = mean(across ? x - b : x, across ? y : y - b, b);
                    ASSERT_EQ(Colour(r, x, y), expected) << x << ", " << y;
                }
            ReleaseBitmapBlock(r);
        }
    }
    // At 20 % the offset is 0: a copy of the incoming picture.
    BITMAPINFOHEADER* still = GenerateRunPushEffect(in, out, 0, 20);
    ASSERT_TRUE(still);
    // The 40 header bytes are compared along with the pixels, so the copy must keep the source's
    // size and 32-bit depth as well.
    EXPECT_EQ(0, std::memcmp(still, in, 40 + 4 * W * H));
    ReleaseBitmapBlock(still);
    ReleaseBitmapBlock(in);
    ReleaseBitmapBlock(out);
}

// Adds `height` to the points of the w x h field inside the circle, off the border.
void AddBlob(std::vector<int>& f, int w, int h, int cx, int cy, int r, int height) {
    // The border rows and columns keep height 0. The distance test is strict, so a point exactly r
    // away is left out, and blobs that overlap add up.
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) f[y * w + x] += height;
}

// Height fields written from the blob rule: the centre drop and the grid of drops.
std::vector<int> InitialWater(int w, int h) {
    std::vector<int> f(std::size_t(w) * h, 0);
    AddBlob(f, w, h, w / 2, h / 2, 5, 50);
    // Each cell of up to 100 x 100 gets a drop in its middle, and a cell cut by the edge uses its
    // shortened extent. At 60 x 50 there is one cell with its drop at (29, 24), which overlaps the
    // centre drop at (30, 25), so heights there reach 100.
    for (int i = 0; i < h; i += 100)
        for (int j = 0; j < w; j += 100)
            AddBlob(f, w, h, (j + std::min(j + 100, w - 1)) / 2, (i + std::min(i + 100, h - 1)) / 2, 20, 50);
    return f;
}

// Checks `r` against the rendering rule over field `f`; the number of pixels moved.
int ExpectRendered(BITMAPINFOHEADER* source, BITMAPINFOHEADER* r, const std::vector<int>& f, int W, int H) {
    int moved = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Bytes4 expected = Pixel(source, x, y);
            // Border pixels are plain copies, so the right and lower neighbours read below lie
            // inside the field.
            if (x > 0 && y > 0 && x < W - 1 && y < H - 1) {
                // The drop to the right neighbour sets both the sideways shift and the shading. A
                // slope of 50 reads the source 6 columns further right and darkens it by 50. The
                // shift rounds down, so a slope of 7 moves nothing while -1 moves one column left.
                const int hh = f[y * W + x], slope = hh - f[y * W + x + 1];
                const int sy = std::clamp(y + ((hh - f[(y + 1) * W + x]) >> 3), 0, H - 1);
                const int sx = std::clamp(x + (slope >> 3), 0, W - 1);
                expected = Pixel(source, sx, sy);
                for (int c = 0; c < 3; ++c)
                    expected[c] = static_cast<unsigned char>(std::clamp(expected[c] - slope, 0, 255));
                moved += sx != x || sy != y;
            }
            expected[3] = 255;
            EXPECT_EQ(Pixel(r, x, y), expected) << x << ", " << y;
            // Stops at the first wrong pixel, so one fault in the field does not report thousands
            // of them; the count then covers only the part checked.
            if (Pixel(r, x, y) != expected) return moved;
        }
    return moved;
}

TEST(Ripple, StillWaterRendersTheBlobs) {
    constexpr int W = 60, H = 50;
    BITMAPINFOHEADER* source = Picture32(W, H);
    BITMAPINFOHEADER* r = GenerateRippleEffect(source, 0);
    ASSERT_TRUE(r);
    // A count above 0 shows that the blobs really displaced pixels, which a plain copy of the
    // source would not do.
    EXPECT_GT(ExpectRendered(source, r, InitialWater(W, H), W, H), 0);
    ReleaseBitmapBlock(r);
    ReleaseBitmapBlock(source);
}

// Slopes past 255 either way darken to black or lighten to white, on an odd width so
// that rows end between groups of pixels.
TEST(Ripple, SteepWaterSaturatesEachWay) {
    constexpr int W = 61, H = 23;
    BITMAPINFOHEADER* source = Picture32(W, H);
    CRippleEffect ripple(source, 0);
    ASSERT_EQ(ripple.StartToRipple(), 1);
    // Removes the starting drops, so the reference field can begin from zeros and hold just the
    // blobs below.
    ripple.FlattenWater();
    std::vector<int> f(std::size_t(W) * H, 0);
    // Both sides of a blob are steep, so 3000 darkens at its right edge and lightens at its left.
    // The last one is cut by the lower border at row 21, and its slopes of 9 and -9 shift by 1 and
    // -2 columns.
    const struct {
        int x, y, r, height;
    } blobs[] = {{10, 11, 6, 3000}, {30, 8, 5, -2600}, {48, 14, 7, 300}, {52, 4, 3, -130}, {20, 20, 4, 9}};
    for (const auto& b : blobs) {
        ripple.HeightBlob(b.x, b.y, b.r, b.height, 0);
        AddBlob(f, W, H, b.x, b.y, b.r, b.height);
    }
    BITMAPINFOHEADER* r = ripple.GenerateRippleEffect(0, 0);
    ASSERT_TRUE(r);
    EXPECT_GT(ExpectRendered(source, r, f, W, H), 0);
    int black = 0, white = 0;
    // Border pixels are unshaded copies, so they are left out of both counts.
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            const Bytes4 p = Pixel(r, x, y);
            black += p[0] == 0 && p[1] == 0 && p[2] == 0;
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    ripple.EndToRipple();
    ReleaseBitmapBlock(r);
    ReleaseBitmapBlock(source);
}

TEST(Ripple, InteractiveStepsMoveAndFlatWaterCopies) {
    constexpr int W = 60, H = 50;
    BITMAPINFOHEADER* source = Picture32(W, H);
    CRippleEffect ripple(source, 0);
    ASSERT_EQ(ripple.StartToRipple(), 1);
    BITMAPINFOHEADER* a = ripple.NextToRipple();
    BITMAPINFOHEADER* b = ripple.NextToRipple();
    ASSERT_TRUE(a && b);
    EXPECT_NE(0, std::memcmp(Bytes(a) + 40, Bytes(b) + 40, 4u * W * H));
    ripple.FlattenWater();
    // A step over flat water must leave it flat, so this frame equals the source with alpha set to
    // 255.
    BITMAPINFOHEADER* flat = ripple.NextToRipple();
    ASSERT_TRUE(flat);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Bytes4 expected = Pixel(source, x, y);
            expected[3] = 255;
            ASSERT_EQ(Pixel(flat, x, y), expected);
        }
    ripple.EndToRipple();
    EXPECT_EQ(ripple.NextToRipple(), nullptr) << "no water after the end";
    for (BITMAPINFOHEADER* p : {a, b, flat, source}) ReleaseBitmapBlock(p);
}

// A step against four whole passes one after another, on odd sizes and with extra
// drops so the fields are uneven, over several steps.
TEST(Ripple, StepMatchesFourWholePasses) {
    // Width 3 leaves a single inner column and height 4 two inner rows, the narrow cases for code
    // that works on groups of points or rows.
    for (const auto& [W, H] : {std::pair{61, 47}, std::pair{3, 9}, std::pair{130, 4}}) {
        BITMAPINFOHEADER* source = Picture32(W, H);
        CRippleEffect stepped(source, 0), passes(source, 0);
        ASSERT_EQ(stepped.StartToRipple(), 1);
        ASSERT_EQ(passes.StartToRipple(), 1);
        // Both objects need the same extra drops, or the frames would differ from the first step
        // on.
        for (CRippleEffect* r : {&stepped, &passes}) {
            r->HeightBlob(W / 3, H / 4, 3, -70, 0);
            r->HeightBlob(W - 2, H - 2, 4, 90, 1);
        }
        for (int step = 0; step < 6; ++step) {
            BITMAPINFOHEADER* a = stepped.NextToRipple();
            // The flags alternate and end on 1, so the next step can start with 0 again. Both
            // objects keep their fields between steps, so a small difference would be carried into
            // the later frames.
            for (int flag : {0, 1, 0, 1}) passes.CalcWater(flag, 5);
            BITMAPINFOHEADER* b = passes.GenerateRippleEffect(0, 0);
            ASSERT_TRUE(a && b);
            ASSERT_EQ(0, std::memcmp(Bytes(a) + 40, Bytes(b) + 40, 4u * W * H))
                << W << "x" << H << " step " << step;
            ReleaseBitmapBlock(a);
            ReleaseBitmapBlock(b);
        }
        stepped.EndToRipple();
        passes.EndToRipple();
        ReleaseBitmapBlock(source);
    }
}

TEST(EffectInput, RefusalsWriteNothing) {
    BITMAPINFOHEADER* source = Picture32(20, 20);
    BITMAPINFOHEADER* grey = NewDib(20, 20, 8);
    BITMAPINFOHEADER* topDown = Picture32(20, 20);
    // A negative height marks a top-down picture; only the header changes, and the pixel block
    // keeps its size.
    topDown->biHeight = -20;
    const struct {
        const char* name;
        int number;
        BITMAPINFOHEADER* source;
        long a, b;
    } cases[] = {
        {"number -1", -1, source, 0, 50},
        {"number 18", 18, source, 0, 50},
        {"null source", 3, nullptr, 50, 0},
        {"8-bit source", 3, grey, 50, 0},
        {"top-down source", 12, topDown, 0, 50},
        {"door hinge 4", 0, source, 4, 30},
        {"spin axis 2", 7, source, 2, 30},
        {"film variant 2", 8, source, 2, 30},
        {"bar slide 2", 10, source, 2, 30},
        {"multi-bar 2", 11, source, 2, 30},
        {"spread shape 5", 13, source, 5, 30},
        {"lines variant 6", 14, source, 6, 30},
        {"directed cells 4", 6, source, 4, 30},
        {"side roll 4", 17, source, 4, 30},
        {"door swung through the viewer", 0, source, 0, 270},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable's own address serves as a mark: it is not null and no picture can lie
        // there, so any write to the output shows, even one of null.
        BITMAPINFOHEADER* image = reinterpret_cast<BITMAPINFOHEADER*>(&image);
        RECT position{1, 2, 3, 4};
        EXPECT_EQ(GeneralEffectFrame(c.number, c.source, c.a, c.b, &image, &position), 0);
        EXPECT_EQ(image, reinterpret_cast<BITMAPINFOHEADER*>(&image));
        EXPECT_TRUE(SameRect(position, RECT{1, 2, 3, 4}));
    }
    // These entry points report a refusal by a null result alone. The pictures still belong to the
    // test, which releases them below.
    EXPECT_EQ(Mosaic32BitsDIB(grey, 3), nullptr);
    EXPECT_EQ(GenerateRippleEffect(grey, 3), nullptr);
    EXPECT_EQ(GenerateRunPushEffect(source, source, 4, 30), nullptr);
    EXPECT_EQ(DiamondEffectDIB(source, nullptr, 0, 0, 30), nullptr);
    for (BITMAPINFOHEADER* p : {source, grey, topDown}) ReleaseBitmapBlock(p);
}

// Parameters far outside their ranges are limited: every effect answers with a frame
// that fits the picture, or refuses, and never runs away.
TEST(EffectInput, ExtremeParametersStayInsideThePicture) {
    BITMAPINFOHEADER* source = Picture32(23, 17);
    for (int number = 0; number < EFFECT_COUNT; ++number) {
        for (const long a : {LONG_MIN, -1L, 0L, 1L, 3L, LONG_MAX}) {
            for (const long b : {LONG_MIN, -7L, 89L, 100L, 361L, 721L, LONG_MAX}) {
                Frame f;
                RunEffect(f, number, source, a, b);
                // A refusal is an accepted answer here; only frames that were produced are
                // measured.
                if (f.result == 0) continue;
                SCOPED_TRACE(std::to_string(number) + " " + std::to_string(a) + " " + std::to_string(b));
                ASSERT_TRUE(f.image);
                EXPECT_EQ(f.position.right - f.position.left, f.Width());
                EXPECT_EQ(f.position.bottom - f.position.top, f.Height());
                // For this effect just the agreement of position and image size is checked, not
                // that the frame lies within the picture.
                if (number != EFFECT_GATE_3D) {
                    EXPECT_GE(f.position.left, 0);
                    EXPECT_GE(f.position.top, 0);
                    EXPECT_LE(f.position.right, 23);
                    EXPECT_LE(f.position.bottom, 17);
                }
            }
        }
    }
    // A percentage out of range must still give a picture, unlike an unknown direction, which is
    // refused. The same source may serve as both pictures.
    for (const int p : {INT_MIN, -5, 101, INT_MAX}) {
        BITMAPINFOHEADER* d = DiamondEffectDIB(source, source, 0, 1, p);
        BITMAPINFOHEADER* r = GenerateRunPushEffect(source, source, 1, p);
        EXPECT_TRUE(d && r);
        ReleaseBitmapBlock(d);
        ReleaseBitmapBlock(r);
    }
    ReleaseBitmapBlock(source);
}

TEST(EffectInput, OutOfMemoryFailsCleanly) {
    BITMAPINFOHEADER* source = Picture32(30, 30);
    for (int number = 0; number < EFFECT_COUNT; ++number) {
        SCOPED_TRACE(number);
        Frame f;
        ForEachAllocationFailure(
            [&] { ReleaseBitmapBlock(f.image), f.image = nullptr; },
            [&] { f.result = GeneralEffectFrame(number, source, 1, 50, &f.image, &f.position); },
            [&](bool) { EXPECT_EQ(f.result == 1, f.image != nullptr); });
    }
    // The picture effects: a null result or a picture, and nothing leaked either way.
    const std::function<BITMAPINFOHEADER*()> calls[] = {
        [&] { return GenerateRunPushEffect(source, source, 0, 40); },
        [&] { return DiamondEffectDIB(source, source, 0, 0, 30); },
        [&] { return GenerateRippleEffect(source, 2); },
    };
    for (const auto& call : calls) {
        BITMAPINFOHEADER* out = nullptr;
        ForEachAllocationFailure([&] { ReleaseBitmapBlock(out), out = nullptr; }, [&] { out = call(); },
                                 [](bool) {});
        // After the loop the last run must have produced a picture, so the failures did not stop
        // later calls from working.
        EXPECT_TRUE(out);
        ReleaseBitmapBlock(out);
    }
    ReleaseBitmapBlock(source);
}

}  // namespace
}  // namespace kivtest
