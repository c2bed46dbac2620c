// Drawing into memory device contexts: pixel sets of pens, fills and shapes,
// clipping, origins and block transfers between depths.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using namespace KivPlatform;

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0);

// A memory context with a bitmap of the given depth, cleared to white.
struct Canvas {
    int w, h;
    // The context and its bitmap belong to this object and are freed by its destructor. A copy
    // would free the same handles again, so a Canvas is built in place and used there.
    HDC dc;
    HBITMAP bitmap;
    // What the context held before the bitmap was selected. It has to go back in before the bitmap
    // can be deleted.
    HGDIOBJ old;
    Canvas(int width, int height, int bits = 32) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        // No initial bits are passed, so the contents count as undefined until the fill below
        // makes them white.
        bitmap = CreateBitmap(w, h, 1, static_cast<UINT>(bits), nullptr);
        old = SelectObject(dc, bitmap);
        const RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        // The order matters: a bitmap that is still selected cannot be deleted, so it is taken out
        // of the context first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Pixels read back through GetDIBits as colour references, top row first.
    std::vector<COLORREF> Read() const {
        BITMAPINFO info{};
        // A positive height asks for rows from the bottom up, and at 32 bits a row is a multiple
        // of four bytes without padding, so the buffer is exactly 4 * w * h bytes.
        info.bmiHeader = BITMAPINFOHEADER{40, w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<unsigned char> bits(4u * w * h);
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, h, bits.data(), &info, DIB_RGB_COLORS), h);
        std::vector<COLORREF> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Turns the stored order upside down: on a canvas 5 high, y = 0 is read from
                // stored row 4 and y = 4 from row 0.
                const unsigned char* p = &bits[4u * ((h - 1 - y) * w + x)];
                // The bytes lie as blue, green, red, and RGB takes red first, hence the reversed
                // indices.
                out.push_back(RGB(p[2], p[1], p[0]));
            }
        return out;
    }
    // One character per pixel: '#' black, 'r' red, '.' white, '?' anything else.
    std::string Picture() const {
        std::string s;
        const std::vector<COLORREF> px = Read();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const COLORREF c = px[y * w + x];
                // No expected picture contains '?', so a blended or slightly wrong colour shows up
                // as a mismatch instead of passing for its neighbour.
                s += c == kBlack ? '#' : c == kRed ? 'r' : c == kWhite ? '.' : '?';
            }
            s += '\n';
        }
        return s;
    }
};

std::string Lines(std::initializer_list<const char*> rows) {
    std::string s;
    // Ends each row with a newline, the last one too, to match the text that Picture builds.
    for (const char* r : rows) (s += r) += '\n';
    return s;
}

HPEN GeometricPen(int width, DWORD cap, COLORREF color = kBlack) {
    // CreatePen offers no choice of end caps, so wide test pens go through ExtCreatePen, which
    // takes colour and style from a LOGBRUSH. The caller owns the pen and must deselect it before
    // deleting it.
    const LOGBRUSH brush{BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | cap | PS_JOIN_ROUND, static_cast<DWORD>(width), &brush, 0,
                        nullptr);
}

// One drawing on an 8 by 5 canvas and the picture it must leave. The pen is given as a function so
// that it is created when its case runs and can be deleted right after. Without redBrush the null
// brush is used, and the inside stays white.
struct DrawCase {
    const char* name;
    std::function<HPEN()> pen;  // null: the stock black pen
    bool redBrush;
    std::function<void(HDC)> draw;
    std::string want;
};

}  // namespace

TEST(Draw, AxisAlignedPixelSets) {
    // The path runs through pixel centres. Rectangle(1, 0, 7, 5) with a thin pen covers columns 1
    // to 6 and rows 0 to 4, while with the null pen its fill ends at column 5 and row 3. A 3-wide
    // pen round the whole canvas reaches 1.5 to either side of the path, so two rows and columns
    // of it stay visible at each edge.
    const DrawCase cases[] = {
        {"thin line leaves out its end", nullptr, false,
         [](HDC dc) {
             // The first line ends before (6, 1), but the second starts there and colours it. Only
             // the end of the last line, (6, 4), stays white.
             MoveToEx(dc, 1, 1, nullptr);
             LineTo(dc, 6, 1);
             LineTo(dc, 6, 4);
         },
         Lines({"........", ".######.", "......#.", "......#.", "........"})},
        {"flat caps stop at the ends", [] { return GeometricPen(3, PS_ENDCAP_FLAT); }, false,
         [](HDC dc) {
             // The stroke spans 2.5 to 6.5 in x. The centre of column 2 lies on the start and
             // counts, that of column 6 lies on the end and does not, so columns 2 to 5 are black.
             MoveToEx(dc, 2, 2, nullptr);
             LineTo(dc, 6, 2);
         },
         Lines({"........", "..####..", "..####..", "..####..", "........"})},
        {"square caps reach half the width past the ends", [] { return GeometricPen(3, PS_ENDCAP_SQUARE); },
         false,
         [](HDC dc) {
             // Each end grows by 1.5: 2.5 - 1.5 = 1 and 5.5 + 1.5 = 7, which gives columns 1 to 6.
             MoveToEx(dc, 2, 2, nullptr);
             LineTo(dc, 5, 2);
         },
         Lines({"........", ".######.", ".######.", ".######.", "........"})},
        {"round caps", [] { return GeometricPen(3, PS_ENDCAP_ROUND); }, false,
         [](HDC dc) {
             // The same picture as with square caps, because at this width the corners are within
             // reach: the centre of pixel (6, 1) is about 1.41 from the end point and the cap's
             // radius is 1.5.
             MoveToEx(dc, 2, 2, nullptr);
             LineTo(dc, 5, 2);
         },
         Lines({"........", ".######.", ".######.", ".######.", "........"})},
        {"even width", [] { return GeometricPen(2, PS_ENDCAP_FLAT); }, false,
         [](HDC dc) {
             // Two wide about y = 2.5 spans 1.5 to 3.5. The half-open rule keeps the centre at 1.5
             // and drops the one at 3.5, so the extra row falls above the path.
             MoveToEx(dc, 1, 2, nullptr);
             LineTo(dc, 7, 2);
         },
         Lines({"........", ".######.", ".######.", "........", "........"})},
        {"rectangle outline, half-open", nullptr, true, [](HDC dc) { Rectangle(dc, 1, 0, 7, 5); },
         Lines({".######.", ".#rrrr#.", ".#rrrr#.", ".#rrrr#.", ".######."})},
        {"fill alone stops short of right and bottom",
         [] { return static_cast<HPEN>(GetStockObject(NULL_PEN)); }, true,
         [](HDC dc) { Rectangle(dc, 1, 0, 7, 5); },
         Lines({".rrrrr..", ".rrrrr..", ".rrrrr..", ".rrrrr..", "........"})},
        {"wide outline centred on the path", [] { return CreatePen(PS_SOLID, 3, kBlack); }, true,
         [](HDC dc) { Rectangle(dc, 0, 0, 8, 5); },
         Lines({"########", "########", "##rrrr##", "########", "########"})},
        {"polygon through pixel centres", nullptr, true,
         [](HDC dc) {
             // Polygon takes its corners as points on the outline, so x = 6 and y = 4 are drawn.
             // Rectangle needs 7 and 5 to reach the same pixels.
             const POINT pts[] = {{1, 0}, {6, 0}, {6, 4}, {1, 4}};
             Polygon(dc, pts, 4);
         },
         Lines({".######.", ".#rrrr#.", ".#rrrr#.", ".#rrrr#.", ".######."})},
        {"rounded rectangle cuts its corners", nullptr, false,
         [](HDC dc) { RoundRect(dc, 0, 0, 8, 5, 4, 4); },
         Lines({".######.", "#......#", "#......#", "#......#", ".######."})},
    };
    for (const DrawCase& c : cases) {
        Canvas canvas(8, 5);
        // A null function stands for the stock pen, and then there is nothing to delete
        // afterwards.
        HPEN pen = c.pen ? c.pen() : nullptr;
        HBRUSH red = CreateSolidBrush(kRed);
        HGDIOBJ oldPen = SelectObject(canvas.dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush =
            SelectObject(canvas.dc, c.redBrush ? static_cast<HGDIOBJ>(red) : GetStockObject(NULL_BRUSH));
        c.draw(canvas.dc);
        EXPECT_EQ(canvas.Picture(), c.want) << c.name;
        // Pen and brush go out of the context before they are deleted, since a selected object
        // refuses deletion. One case hands out the stock null pen, for which DeleteObject succeeds
        // and changes nothing.
        SelectObject(canvas.dc, oldPen);
        SelectObject(canvas.dc, oldBrush);
        if (pen) DeleteObject(pen);
        DeleteObject(red);
    }
}

// Transposed and reversed strokes give transposed and point-mirrored pixel sets.
// (Flat ends pass through pixel centres, where the half-open rule decides, so
// they are checked on axis-aligned lines only.)
TEST(Draw, DiagonalStrokesAreSymmetric) {
    struct Stroke {
        int width;
        DWORD cap;
        POINT a, b;
    };
    const Stroke strokes[] = {{1, PS_ENDCAP_ROUND, {1, 2}, {18, 9}},
                              {3, PS_ENDCAP_ROUND, {2, 3}, {16, 10}},
                              {4, PS_ENDCAP_SQUARE, {4, 4}, {15, 11}},
                              {6, PS_ENDCAP_ROUND, {3, 2}, {17, 13}}};
    for (const Stroke& s : strokes) {
        // Draws one stroke on a fresh canvas and returns its pixels, so the plain and the
        // transposed stroke cannot overlap.
        auto draw = [&](POINT a, POINT b) {
            Canvas canvas(20, 20);
            // At width 1 the plain pen is used and the cap in the table plays no part.
            HPEN pen = s.width == 1 ? CreatePen(PS_SOLID, 1, kBlack) : GeometricPen(s.width, s.cap);
            HGDIOBJ old = SelectObject(canvas.dc, pen);
            if (s.width == 1) {
                // A closed outline has no left-out end point, so it can mirror.
                const POINT pts[] = {a, b};
                Polygon(canvas.dc, pts, 2);
            } else {
                MoveToEx(canvas.dc, a.x, a.y, nullptr);
                LineTo(canvas.dc, b.x, b.y);
            }
            SelectObject(canvas.dc, old);
            DeleteObject(pen);
            return canvas.Read();
        };
        const std::vector<COLORREF> base = draw(s.a, s.b);
        const std::vector<COLORREF> transposed = draw({s.a.y, s.a.x}, {s.b.y, s.b.x});
        // Pixels p and q mirror each other about the stroke's middle when their coordinates add up
        // to those of the end points. For (1, 2) to (18, 9) the sums are 19 and 11, so (1, 2) maps
        // to (18, 9).
        const int sx = s.a.x + s.b.x, sy = s.a.y + s.b.y;
        int count = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const COLORREF c = base[y * 20 + x];
                count += c == kBlack;
                // Swapping x and y in the end points must swap them in the result, so pixel (x, y)
                // of one picture is compared with (y, x) of the other.
                ASSERT_EQ(c, transposed[x * 20 + y]) << s.width << " at " << x << "," << y;
                const int mx = sx - x, my = sy - y;
                // The middle of the stroke is not the middle of the canvas, so some mirrored
                // positions fall outside. With a sum of 11, y = 15 gives -4, which has no pixel to
                // compare.
                if (mx >= 0 && mx < 20 && my >= 0 && my < 20) {
                    ASSERT_EQ(c, base[my * 20 + mx]) << s.width << " mirrored at " << x << "," << y;
                }
            }
        // Two blank canvases would pass each symmetry check, so at least one pixel must be black.
        EXPECT_GT(count, 0);
    }
}

// Repeated points add no segment: a stroke through them covers the same pixels
// as without them, so the caps at the real ends stay what the pen says.
TEST(Draw, RepeatedPointsKeepTheEndCaps) {
    const POINT repeated[] = {{3, 4}, {3, 4}, {9, 4}, {9, 4}, {14, 9}, {14, 9}, {3, 4}};
    const POINT distinct[] = {{3, 4}, {9, 4}, {14, 9}};
    // A segment of length zero has no direction, and a square or flat cap needs one. Each cap is
    // therefore tried at two widths, both open and closed.
    for (DWORD cap : {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT}) {
        for (int width : {3, 5}) {
            for (bool closed : {false, true}) {
                auto draw = [&](const POINT* pts, int n) {
                    Canvas canvas(18, 14);
                    HPEN pen = GeometricPen(width, cap);
                    HGDIOBJ old = SelectObject(canvas.dc, pen);
                    // The null brush keeps the inside of the closed triangle out of the picture,
                    // so that the outlines alone are compared.
                    HGDIOBJ oldBrush = SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
                    // Polygon draws the edge back to the first point by itself, so the seventh
                    // point, another (3, 4), adds nothing. Given to Polyline it would add a real
                    // edge from (14, 9) back to the start.
                    closed ? Polygon(canvas.dc, pts, n) : Polyline(canvas.dc, pts, n);
                    SelectObject(canvas.dc, old);
                    SelectObject(canvas.dc, oldBrush);
                    DeleteObject(pen);
                    return canvas.Picture();
                };
                // Open: the last repeat of the first point is left off.
                EXPECT_EQ(draw(repeated, closed ? 7 : 6), draw(distinct, 3))
                    << "cap " << cap << " width " << width << (closed ? " closed" : " open");
            }
        }
    }
}

// The fill follows the context's polygon fill mode: the middle of a
// five-pointed star is outside by even-odd, inside by winding; the points are
// inside either way.
TEST(Draw, PolygonFillFollowsTheFillMode) {
    // The points step to every second tip, so the edges cross and the middle is circled twice. Two
    // is even, hence outside for ALTERNATE, but not zero, hence inside for WINDING.
    const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas canvas(21, 20);
        HBRUSH red = CreateSolidBrush(kRed);
        HGDIOBJ oldBrush = SelectObject(canvas.dc, red);
        // Without a pen no outline can colour the pixels probed below, so they show the fill
        // alone.
        HGDIOBJ oldPen = SelectObject(canvas.dc, GetStockObject(NULL_PEN));
        // The call returns the mode that was set before, which shows that a new context starts
        // with ALTERNATE.
        EXPECT_EQ(SetPolyFillMode(canvas.dc, mode), ALTERNATE);
        ASSERT_TRUE(Polygon(canvas.dc, star, 5));
        SetPolyFillMode(canvas.dc, ALTERNATE);
        EXPECT_EQ(GetPixel(canvas.dc, 10, 10), mode == WINDING ? kRed : kWhite) << mode;
        EXPECT_EQ(GetPixel(canvas.dc, 10, 3), kRed) << mode;     // the top point
        EXPECT_EQ(GetPixel(canvas.dc, 2, 8), kRed) << mode;      // the left point
        EXPECT_EQ(GetPixel(canvas.dc, 10, 18), kWhite) << mode;  // between the feet
        SelectObject(canvas.dc, oldPen);
        SelectObject(canvas.dc, oldBrush);
        DeleteObject(red);
    }
}

TEST(Draw, EllipseFillStaysInsideItsPath) {
    Canvas canvas(24, 20);
    HPEN wide = CreatePen(PS_SOLID, 5, kBlack);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(canvas.dc, red);
    HGDIOBJ old = SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    Ellipse(canvas.dc, 2, 1, 22, 19);
    // The fill is recorded before the second ellipse goes on top of it, because the wide pen then
    // hides its edge.
    const std::vector<COLORREF> fill = canvas.Read();
    SelectObject(canvas.dc, wide);
    Ellipse(canvas.dc, 2, 1, 22, 19);
    const std::vector<COLORREF> both = canvas.Read();
    // The path: through the centres of the outermost pixels of [2, 22) x [1, 19).
    const double cx = 12, cy = 10, rx = 9.5, ry = 8.5;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            // A pixel is judged at its centre, hence the 0.5. In row 10, column 2 gives d = 1.003
            // and must stay white, while column 3 gives 0.804 and must be red.
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double d = dx * dx + dy * dy;
            ASSERT_EQ(fill[y * 24 + x] == kRed, d < 1) << x << "," << y;
            // Symmetric about the centre.
            ASSERT_EQ(both[y * 24 + x], both[(19 - y) * 24 + (23 - x)]) << x << "," << y;
            // The pen reaches 2.5 inwards, to a radius of 7 out of 9.5 across and 6 out of 8.5
            // down, where d is about 0.54 and 0.50. Below 0.3 a pixel is well clear of it and must
            // keep the fill.
            if (d < 0.3) {
                ASSERT_EQ(both[y * 24 + x], kRed);
            }
        }
    EXPECT_EQ(both[10 * 24 + 0], kBlack);  // the outer half of the 5-wide pen lies outside
    SelectObject(canvas.dc, old);
    // The red brush's predecessor was not saved, so the stock white brush takes its place. Without
    // that the red brush would still be selected and could not be deleted.
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(wide);
    DeleteObject(red);
}

TEST(Draw, ClipRegionAndViewportOrigin) {
    Canvas canvas(8, 5);
    // Right and bottom are exclusive, so the region holds columns 2 to 4 and rows 1 to 3.
    HRGN clip = CreateRectRgn(2, 1, 5, 4);
    EXPECT_EQ(SelectClipRgn(canvas.dc, clip), SIMPLEREGION);
    DeleteObject(clip);  // the context keeps its own copy
    // Larger than the surface on all sides: the fill must be cut to the clip region instead of
    // writing outside the bitmap.
    const RECT all{-10, -10, 20, 20};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Picture(), Lines({"........", "..###...", "..###...", "..###...", "........"}));
    EXPECT_EQ(SetPixel(canvas.dc, 0, 0, kBlack), CLR_INVALID);
    // A null region removes the clipping, so the pixel calls below are bounded by the surface
    // alone.
    EXPECT_EQ(SelectClipRgn(canvas.dc, nullptr), SIMPLEREGION);
    POINT previous{};
    EXPECT_TRUE(SetViewportOrgEx(canvas.dc, -10, -20, &previous));
    EXPECT_EQ(previous.x, 0);
    // The origin is added to the logical point: 17 - 10 = 7 and 24 - 20 = 4, the last pixel of the
    // 8 by 5 surface. One step to the right, at 18, there is no pixel left.
    EXPECT_EQ(SetPixel(canvas.dc, 17, 24, kRed), kRed);  // device (7, 4)
    EXPECT_EQ(GetPixel(canvas.dc, 17, 24), kRed);
    EXPECT_EQ(GetPixel(canvas.dc, 18, 24), CLR_INVALID);
}

TEST(Draw, MonochromeSurfaceTakesNearestColour) {
    Canvas canvas(16, 2, 1);
    // SetPixel returns the colour that was really stored, so on one bit the light tone comes back
    // as white and the dark one as black.
    EXPECT_EQ(SetPixel(canvas.dc, 3, 0, RGB(200, 190, 180)), kWhite);
    EXPECT_EQ(SetPixel(canvas.dc, 3, 1, RGB(40, 60, 20)), kBlack);
    HPEN pen = GeometricPen(1, PS_ENDCAP_FLAT);
    SelectObject(canvas.dc, pen);
    MoveToEx(canvas.dc, 5, 0, nullptr);
    // The flat end leaves out column 14, so columns 5 to 13 turn black. The pixel set at (3, 0)
    // became white and does not show.
    LineTo(canvas.dc, 14, 0);
    EXPECT_EQ(canvas.Picture(), Lines({".....#########..", "...#............"}));
    // The canvas outlives the pen here, so a stock pen has to replace it in the context before the
    // deletion.
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(Draw, BlocksConvertBetweenDepths) {
    // A 24-bit strip drawn from bytes, then copied onto 32-bit, 8-bit and 1-bit
    // surfaces: exact on 32 bits, nearest table colour on the palette ones.
    BITMAPINFOHEADER* dib = kivtest::NewDib(4, 2, 24);
    const unsigned char top[] = {0, 0, 255, 255, 255, 255, 0, 0, 0, 10, 10, 250};  // red white black red-ish
    const unsigned char bottom[] = {255, 0, 0, 0, 255, 0, 26, 26, 26, 218, 218, 218};
    // Four pixels of three bytes make 12, already a multiple of four, so the rows can be copied
    // without padding.
    std::memcpy(kivtest::Row(dib, 0, 0), top, sizeof top);
    std::memcpy(kivtest::Row(dib, 1, 0), bottom, sizeof bottom);
    // The DIB is stored from the bottom up, so the lower row comes first in memory, and that is
    // where the source pointer has to start.
    const void* bits = kivtest::Row(dib, 1, 0);  // the first stored row
    struct Case {
        int bits;
        std::vector<COLORREF> want;
    };
    // The wanted colours list the upper row, then the lower. On one bit, pure red is nearer to
    // black than to white, since one channel differs instead of two, while grey 218 is nearer to
    // white. On eight bits the greys 26 and 218 move to 24 and 216.
    const Case cases[] = {
        {32,
         {kRed, kWhite, kBlack, RGB(250, 10, 10), RGB(0, 0, 255), RGB(0, 255, 0), RGB(26, 26, 26),
          RGB(218, 218, 218)}},
        {8,
         {kRed, kWhite, kBlack, kRed, RGB(0, 0, 255), RGB(0, 255, 0), RGB(24, 24, 24), RGB(216, 216, 216)}},
        {1, {kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite}},
    };
    for (const Case& c : cases) {
        Canvas source(4, 2, 24), target(6, 3, c.bits);
        ASSERT_EQ(SetDIBitsToDevice(source.dc, 0, 0, 4, 2, 0, 0, 0, 2, bits,
                                    reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS),
                  2);
        ASSERT_TRUE(BitBlt(target.dc, 1, 1, 4, 2, source.dc, 0, 0, SRCCOPY));
        const std::vector<COLORREF> px = target.Read();
        // Maps i to the block's place at (1, 1) in a target 6 wide: i = 5 gives 2 * 6 + 1 + 1 =
        // 14, which is column 2 of row 2.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(px[(1 + i / 4) * 6 + 1 + i % 4], c.want[i]) << c.bits << " bits, pixel " << i;
        // The first and last pixels of the target lie outside the copied block and must still be
        // white from the initial clearing.
        EXPECT_EQ(px[0], kWhite);
        EXPECT_EQ(px[6 * 3 - 1], kWhite);
    }
    KivImageTransform::ReleaseBitmapBlock(dib);
}

TEST(Draw, ObjectsAreGdiObjects) {
    HPEN pen = CreatePen(PS_SOLID, 4, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    Canvas canvas(2, 2);
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    EXPECT_FALSE(DeleteObject(pen));  // still selected
    SelectObject(canvas.dc, old);
    // The first deletion succeeds and the second must fail, so a handle has to stop being valid
    // once its object is gone.
    for (HGDIOBJ obj : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(rgn)}) {
        EXPECT_TRUE(DeleteObject(obj));
        EXPECT_FALSE(DeleteObject(obj));
    }
    // The region was deleted in the loop above. Calls on the dead handle report failure through
    // their ordinary return values.
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    EXPECT_EQ(CombineRgn(rgn, rgn, rgn, RGN_OR), ERROR);
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_PEN)));  // stock objects stay
    EXPECT_NE(GetStockObject(NULL_BRUSH), nullptr);
    // A pen style that the calls do not accept yields a null handle rather than some default pen.
    const LOGBRUSH solid{BS_SOLID, 0, 0};
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | 0x700, 3, &solid, 0, nullptr), nullptr);
    EXPECT_EQ(CreatePen(3, 1, 0), nullptr);
}

// A 1-bit mask drawn from only some of its rows, then moved within its own
// bitmap (overlapping blocks read before they are written).
TEST(Draw, PartialRowsAndOverlappingCopies) {
    BITMAPINFOHEADER* mask = kivtest::NewDib(8, 3, 1);
    // The colour table follows the 40-byte header. Two entries of four bytes make 8, the offset
    // that Row is given for this mask.
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(kivtest::Bytes(mask) + 40);
    table[1] = RGBQUAD{255, 255, 255, 0};
    const unsigned char rows[3] = {0xF0, 0x0F, 0x3C};  // top row first; bit 1 = white
    for (int y = 0; y < 3; ++y) *kivtest::Row(mask, y, 8) = rows[y];
    Canvas canvas(8, 3, 1);
    const RECT all{0, 0, 8, 3};
    // Starting from black makes the row that receives no data visible: it stays black in the
    // picture below.
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Rows 1 and 2 counted from the bottom are the image's two top rows.
    const void* given = kivtest::Row(mask, 1, 8);
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 8, 3, 0, 0, 1, 2, given, reinterpret_cast<BITMAPINFO*>(mask),
                                DIB_RGB_COLORS),
              2);
    EXPECT_EQ(canvas.Picture(), Lines({"....####", "####....", "########"}));
    // Source and target share row 1. Copying row by row in place would feed the new row 1 into row
    // 2 and give \"##....##\", so the right picture shows that the source was read first.
    ASSERT_TRUE(BitBlt(canvas.dc, 1, 1, 7, 2, canvas.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.Picture(), Lines({"....####", "#....###", "#####..."}));
    KivImageTransform::ReleaseBitmapBlock(mask);
}
