/*
 * Checks how the library turns pixels into GDI regions and how regions limit what it paints.
 * Pictures drawn as rows of characters become 32-bit bitmaps, and the regions found in them are
 * probed pixel by pixel with PtInRegion. The opacity, line and brush tests look at stored bytes
 * instead, with expected values worked out by hand or by plain loops. Bitmaps and regions sit in
 * owning pointers, so a failed assertion that leaves a test early still frees them.
 */
#include <gtest/gtest.h>

#include "Dib32Support.h"

using namespace kivtest;

namespace {

// Lets unique_ptr own a GDI region. The deleter is not run for a null pointer, so a null region
// can be held to mean no clipping.
struct RegionDeleter {
    void operator()(HRGN__* r) const { DeleteObject(r); }
};
using RgnPtr = std::unique_ptr<HRGN__, RegionDeleter>;

// '#' (10, 20, 30, 255), '+' (12, 18, 30, 200), '.' (200, 100, 50, 255), 'o' (10, 20, 30, 100).
DibPtr Picture(const std::vector<std::string>& rows) {
    // The first row sets the width, so there must be at least one row and none may be longer than
    // the first. A character outside the legend falls to the last branch and becomes an 'o' pixel.
    DibPtr d = New32(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            const Px p = c == '#'   ? Px{10, 20, 30, 255}
                         : c == '+' ? Px{12, 18, 30, 200}
                         : c == '.' ? Px{200, 100, 50, 255}
                                    : Px{10, 20, 30, 100};
            Set(d.get(), static_cast<int>(x), static_cast<int>(y), p);
        }
    return d;
}

// The fatal assertion returns from this helper alone, before a null region is probed; the calling
// test goes on. Pixels beyond the grid are not probed.
void ExpectRegion(HRGN r, const std::vector<std::string>& want, const char* what) {
    ASSERT_NE(r, nullptr) << what;
    for (std::size_t y = 0; y < want.size(); ++y)
        for (std::size_t x = 0; x < want[y].size(); ++x)
            EXPECT_EQ(PtInRegion(r, static_cast<int>(x), static_cast<int>(y)) != 0, want[y][x] == 'x')
                << what << " at " << x << "," << y;
}

TEST(MagicWand, ConnectedAndGlobalMembership) {
    // The '+' at (0, 2) differs from '#' by at most 2 in each colour, so tolerance 2 lets it in
    // and, through it, the '#' at (1, 2). The '+' at (3, 0) stays out because '.' separates it.
    // The 'o' has the very colours of '#', yet its alpha of 100 keeps it out of the global
    // results.
    const std::vector<std::string> pic = {"##.+#", "#..o#", "+#..#", "...##"};
    const struct {
        const char* what;
        bool global;
        // May lie outside the 5 by 4 picture: (-7, -3) acts as (0, 0) and (99, 99) as (4, 3), both
        // '#'.
        POINT seed;
        int tolerance;
        std::vector<std::string> want;
    } cases[] = {
        {"connected, tolerance 0", false, {0, 0}, 0, {"xx...", "x....", ".....", "....."}},
        {"connected, tolerance 2 takes the lighter alpha too",
         false,
         {0, 0},
         2,
         {"xx...", "x....", "xx...", "....."}},
        {"seed outside uses the nearest edge pixel",
         false,
         {-7, -3},
         0,
         {"xx...", "x....", ".....", "....."}},
        {"global", true, {0, 0}, 0, {"xx..x", "x...x", ".x..x", "...xx"}},
        {"global from the bottom right, seed clamped",
         true,
         {99, 99},
         0,
         {"xx..x", "x...x", ".x..x", "...xx"}},
    };
    for (const auto& c : cases) {
        DibPtr d = Picture(pic);
        RgnPtr r(c.global ? CDIB32::MagicWandRegion2(d.get(), c.seed, c.tolerance)
                          : CDIB32::MagicWandRegion(d.get(), c.seed, c.tolerance));
        ExpectRegion(r.get(), c.want, c.what);
    }
    EXPECT_EQ(CDIB32::MagicWandRegion(nullptr, POINT{0, 0}, 0), nullptr);
}

// Scattered pixels that never merge fill many batches of 100 rectangles.
TEST(MagicWand, ManyBatchesUniteIntoOneRegion) {
    const int n = 48;
    std::vector<std::string> pic(n, std::string(n, '.')), want(n, std::string(n, '.'));
    // Rows 3, 10, 17 and so on to 45 are solid from x = 6, so long runs mix with the single pixels
    // of the other rows.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if ((x + y) % 2 == 0 || (y % 7 == 3 && x > 5)) pic[y][x] = '#', want[y][x] = 'x';
    DibPtr d = Picture(pic);
    RgnPtr global(CDIB32::MagicWandRegion2(d.get(), POINT{0, 0}, 0));
    ExpectRegion(global.get(), want, "global checkerboard");
    // Connected from a corner of a lattice of rows and columns with stray diagonal pixels.
    std::vector<std::string> pic2(n, std::string(n, '.'));
    // A diagonal pixel counts only if one of its sides meets the lattice: (1, 1) hangs from row 0
    // and belongs, while (2, 2) has no '#' on its four sides and must stay out.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (x == y % 13 || y % 5 == 0 || x % 9 == 0) pic2[y][x] = '#';
    DibPtr d2 = Picture(pic2);
    RgnPtr connected(CDIB32::MagicWandRegion(d2.get(), POINT{0, 0}, 0));
    // Expected: the 4-connected '#' pixels of the seed, found by repeated sweeps.
    std::vector<std::string> want2(n, std::string(n, '.'));
    want2[0][0] = 'x';
    // Stops after a full sweep that adds nothing. Marks made in a sweep are seen by the rest of
    // it, which speeds the growth but does not change the final set.
    for (bool grew = true; grew;) {
        grew = false;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                if (pic2[y][x] != '#' || want2[y][x] == 'x') continue;
                const bool touches =
                    (x > 0 && want2[y][x - 1] == 'x') || (x + 1 < n && want2[y][x + 1] == 'x') ||
                    (y > 0 && want2[y - 1][x] == 'x') || (y + 1 < n && want2[y + 1][x] == 'x');
                if (touches) want2[y][x] = 'x', grew = true;
            }
    }
    ExpectRegion(connected.get(), want2, "connected lattice");
}

TEST(OpacityArea, RegionClippedToTheBitmap) {
    DibPtr d = New32(20, 10, {1, 2, 3, 4});
    // The ellipse sticks out past the left, top and bottom edges, so painting must be clipped to
    // the bitmap there.
    RgnPtr r(CreateEllipticRgn(-6, -3, 15, 12));
    CDIB32::Fill32DIBOpacityArea(d.get(), r.get(), 250);
    int inside = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool in = PtInRegion(r.get(), x, y) != 0;
            inside += in;
            EXPECT_EQ(Get(d.get(), x, y), (Px{1, 2, 3, static_cast<unsigned char>(in ? 250 : 4)}))
                << x << "," << y;
        }
    // Without this, an empty region would let the loop pass while testing nothing but untouched
    // pixels.
    EXPECT_GT(inside, 50);
}

TEST(GenerateLine, MaskOfTheStrokeInItsBox) {
    const RECT bounds{100, 200, 140, 230};
    POINT org{-1, -1};
    DibPtr m(CDIB32::GenerateLine(bounds, POINT{105, 210}, POINT{125, 210}, 3, 0, 1, nullptr, &org));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->biBitCount, 8);
    // The margin is 4 for a width of 3. The line starts at (5, 10) within the bounds, so the box
    // starts at (1, 6) and measures 28 by 8.
    const int grow = (3 + 1) / 2 + 2;
    EXPECT_EQ(org.x, 5 - grow);
    EXPECT_EQ(org.y, 10 - grow);
    EXPECT_EQ(m->biWidth, 20 + 2 * grow);
    EXPECT_EQ(m->biHeight, 2 * grow);
    const auto* table = reinterpret_cast<const RGBQUAD*>(Bytes(m.get()) + 40);
    EXPECT_EQ(table[200].rgbRed, 200);
    const int stride = Stride(m->biWidth, 8);
    const auto at = [&](int x, int y) {
        // Pixels follow the 40-byte header and 256 four-byte table entries. Rows are stored
        // bottom-up, so row 0 is the last one in memory.
        return Bytes(m.get())[40 + 1024 + stride * (m->biHeight - 1 - y) + x];
    };
    for (int x = 5; x <= 25; ++x) EXPECT_EQ(at(x - org.x, 10 - org.y), 255) << x;
    EXPECT_EQ(at(15 - org.x, 10 - org.y - 3), 0);
    EXPECT_EQ(at(0, 0), 0);

    // Clip region far from the line: nothing is left of the box.
    RgnPtr far(CreateRectRgn(0, 0, 3, 3));
    // The clip uses the same coordinates as the points, where the box covers x 101 to 129 and y
    // 206 to 214, so the two do not meet.
    EXPECT_EQ(CDIB32::GenerateLine(bounds, POINT{105, 210}, POINT{125, 210}, 3, 0, 1, far.get(), &org),
              nullptr);
    // A clip over the right half keeps the box there and the stroke within it.
    RgnPtr half(CreateRectRgn(115, 200, 140, 230));
    DibPtr c(CDIB32::GenerateLine(bounds, POINT{105, 210}, POINT{125, 210}, 3, 0, 0, half.get(), &org));
    ASSERT_TRUE(c);
    // The clip's left edge, 115, less the bounds' left edge, 100.
    EXPECT_EQ(org.x, 15);
}

// Brush box counts written out by a full window scan.
int WindowCount(BITMAPINFOHEADER* brush, int x, int y, int s) {
    int n = 0;
    // An even size reaches one pixel further left and up: size 4 spans -2 to 1, size 3 spans -1 to
    // 1.
    for (int dy = -(s / 2); dy <= s - 1 - s / 2; ++dy)
        for (int dx = -(s / 2); dx <= s - 1 - s / 2; ++dx) {
            const int bx = x + dx, by = y + dy;
            if (bx >= 0 && by >= 0 && bx < brush->biWidth && by < brush->biHeight && At8(brush, bx, by)) ++n;
        }
    return n;
}

TEST(SoftBrushes, BoxCountsThroughRegionAndBitmapEdges) {
    const int bw = 9, bh = 7;
    DibPtr brush = New8(bw, bh);
    std::vector<Px> noise = MixedPixels(bw * bh, 3);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            At8(brush.get(), x, y) = noise[y * bw + x][0] > 100 ? noise[y * bw + x][1] : 0;
    const struct {
        int size;
        POINT origin;
        bool region;
    } cases[] = {
        {3, {2, 1}, false}, {4, {-3, 2}, false}, {1, {5, 5}, false}, {50, {0, 0}, false}, {5, {1, -2}, true}};
    for (const auto& c : cases) {
        DibPtr erase = New32(12, 8, {0, 0, 0, 200}), fill = New32(12, 8, {0, 0, 0, 100}),
               ref = New32(12, 8, {0, 0, 0, 1});
        // The one pixel where the reference has alpha 0; filling must skip it, while alpha 1
        // elsewhere is enough to allow it.
        Set(ref.get(), 4, 4, {0, 0, 0, 0});
        RgnPtr rgn(c.region ? CreateRectRgn(0, 0, 5, 8) : nullptr);
        POINT o = c.origin;
        CDIB32::SmoothBlock(erase.get(), brush.get(), o, 180, c.size, rgn.get());
        CDIB32::SmoothFillBlock(fill.get(), brush.get(), ref.get(), o, 55, c.size, rgn.get());
        // A window larger than the brush shrinks to its shorter side: 50 becomes 7.
        const int s = std::min({c.size, bw, bh});
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const int bx = x - c.origin.x, by = y - c.origin.y;
                int e = 200, f = 100;
                if (bx >= 0 && by >= 0 && bx < bw && by < bh && (!c.region || x < 5)) {
                    const int n = WindowCount(brush.get(), bx, by, s);
                    // Window pixels off the brush count as empty but still divide, so the edges
                    // come out softer. With s = 3 and n = 6, erasing takes 180 * 6 / 9 = 120 and
                    // leaves 80; filling adds 200 * 6 / 9 = 133 and gives 233. A full window would
                    // fill to 300, hence the cap at 255.
                    e = std::max(0, 200 - 180 * n / (s * s));
                    if (!(x == 4 && y == 4)) f = std::min(255, 100 + 200 * n / (s * s));
                }
                ASSERT_EQ(Get(erase.get(), x, y)[3], e) << "size " << c.size << " at " << x << "," << y;
                ASSERT_EQ(Get(fill.get(), x, y)[3], f) << "size " << c.size << " at " << x << "," << y;
            }
    }
}

}  // namespace
