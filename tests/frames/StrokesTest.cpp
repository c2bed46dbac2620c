// Strokes drawn into masks and shape pictures, checked against the drawing surfaces'
// rules: a pen of width w covers the pixel centres within w / 2 of its path (round
// ends reach that far past the end points, square ends as a square), and shapes are
// compared with the same shape drawn straight onto a surface.
#include <gtest/gtest.h>

#include <cmath>

#include "FrameSupport.h"

using namespace kivtest;

namespace {

using Set = std::vector<std::string>;

// Whether the pen covers pixel (px, py) along segment a-b. Path points and pixel
// centres are both offset by half a pixel, so whole coordinates compare directly.
bool Covers(POINT a, POINT b, int width, bool round, int px, int py) {
    const double h = width / 2.0, dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    const double qx = px - a.x, qy = py - a.y;
    // A segment of length zero is a dot: a disc for round ends, a square for the others. Returning
    // here also keeps the divisions by len below from dividing by zero.
    if (len == 0) return round ? std::hypot(qx, qy) <= h : std::abs(qx) <= h && std::abs(qy) <= h;
    // t is the distance along the segment from a, and n is the distance from its line. For a = (0,
    // 0), b = (10, 0) and pixel (3, 2), t is 3 and n is 2, which a pen of width 5 (h = 2.5)
    // covers.
    const double t = (qx * dx + qy * dy) / len, n = std::abs(qx * dy - qy * dx) / len;
    if (round) {
        // Before a or past b, a round end reaches as far as a disc of radius h around that end
        // point.
        if (t < 0) return std::hypot(qx, qy) <= h;
        if (t > len) return std::hypot(px - b.x, py - b.y) <= h;
        return n <= h;
    }
    // Square ends lengthen the stroke by h at both ends, so t may run from -h to len + h.
    return n <= h && t >= -h && t <= len + h;
}

// Each segment drawn on its own, as a run of line calls draws it.
bool CoversPolyline(const std::vector<POINT>& pts, int width, bool round, int px, int py) {
    // Writing i + 1 < size keeps the unsigned count from wrapping on an empty list. A single point
    // has no segment and covers nothing.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        if (Covers(pts[i], pts[i + 1], width, round, px, py)) return true;
    return false;
}

Set Bits(BITMAPINFOHEADER* m) { return MaskRowsOf(m); }

TEST(PaintLineOnPic2, BlackStrokePixelsAreOpaqueOverTheGrownBox) {
    struct Case {
        std::vector<POINT> points;
        int width, round;
    };
    // Widths are odd so that no pixel centre lies exactly half a width off the path.
    const Case cases[] = {
        {{{5, 5}, {25, 5}}, 5, 1},
        {{{40, 8}, {40, 30}}, 3, 0},
        {{{10, 10}, {40, 50}}, 7, 1},
        {{{10, 10}, {40, 50}}, 7, 0},
        {{{10, 10}, {40, 10}, {40, 30}, {20, 35}}, 5, 0},
        {{{10, 10}, {40, 10}, {40, 30}, {20, 35}}, 9, 1},
    };
    // This clip is far larger than the boxes below, so it cuts none of them and the size checks
    // see the full growth.
    const RECT noClip{-1000, -1000, 1000, 1000};
    for (const Case& c : cases) {
        POINT origin{-1, -1};
        // The function takes a non-const pointer, while the points of a const case are const,
        // hence the cast.
        BITMAPINFOHEADER* m = PaintLineOnPic2(noClip, const_cast<POINT*>(c.points.data()),
                                              int(c.points.size()), c.width, c.round, &origin);
        ASSERT_NE(m, nullptr);
        // The start values lie far outside the coordinates used, so the first point replaces all
        // four. They are LONG because std::min and std::max need both arguments of one type.
        LONG minX = 1 << 20, minY = 1 << 20, maxX = -minX, maxY = -minY;
        for (const POINT& p : c.points)
            minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x),
            maxY = std::max(maxY, p.y);
        // The division drops the half: width 5 grows the box by 12 and width 9 by 14. For the line
        // from (5, 5) to (25, 5) the origin is (-7, -7) and the box measures 44 x 24.
        const int grow = c.width / 2 + 10;
        EXPECT_EQ(origin.x, minX - grow);
        EXPECT_EQ(origin.y, minY - grow);
        ASSERT_EQ(m->biWidth, maxX - minX + 2 * grow);
        ASSERT_EQ(m->biHeight, maxY - minY + 2 * grow);
        EXPECT_EQ(m->biBitCount, 1);
        EXPECT_EQ(TableOf(m), (std::vector<std::uint32_t>{0x000000, 0xFFFFFF}));
        // Here '#' is the untouched background and '.' the black stroke. Adding the origin to x
        // and y turns box positions back into the coordinates of the points.
        Set expected(m->biHeight, std::string(m->biWidth, '#'));
        for (int y = 0; y < m->biHeight; ++y)
            for (int x = 0; x < m->biWidth; ++x)
                if (CoversPolyline(c.points, c.width, c.round, origin.x + x, origin.y + y))
                    expected[y][x] = '.';
        EXPECT_EQ(Bits(m), expected) << c.width << (c.round ? " round" : " square");
        // The returned block belongs to the caller and has to be released here.
        ReleaseBitmapBlock(m);
    }
}

TEST(PaintLineOnPic2, ASinglePointDrawsNothingAndTheClipCutsTheBox) {
    POINT p{30, 40}, origin{};
    BITMAPINFOHEADER* m = PaintLineOnPic2(RECT{0, 0, 100, 100}, &p, 1, 4, 1, &origin);
    ASSERT_NE(m, nullptr);
    // Width 4 grows the box by 2 + 10 = 12, so it starts at (18, 28) and is 24 pixels wide and
    // high around the single point.
    EXPECT_EQ(origin.x, 18);
    EXPECT_EQ(origin.y, 28);
    EXPECT_EQ(Bits(m), Set(24, std::string(24, '#')));
    ReleaseBitmapBlock(m);
    POINT line[2] = {{30, 40}, {50, 40}};
    // Width 3 grows the box by 11 to x 19..61 and y 29..51. The clip then cuts x to 35..45 and
    // leaves y alone, which gives 10 x 22 pixels.
    m = PaintLineOnPic2(RECT{35, 20, 45, 100}, line, 2, 3, 0, &origin);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(origin.x, 35);
    EXPECT_EQ(origin.y, 29);
    ASSERT_EQ(m->biWidth, 10);
    ASSERT_EQ(m->biHeight, 22);
    Set expected(22, std::string(10, '#'));
    // The line at y = 40 covers rows 39 to 41, which are rows 10 to 12 of a box that starts at 29.
    // Both ends lie outside the clip, so these rows are filled from side to side.
    for (int y = 10; y <= 12; ++y) expected[y] = std::string(10, '.');
    EXPECT_EQ(Bits(m), expected);
    ReleaseBitmapBlock(m);
}

TEST(PaintLineOnPic, AddsTheLineAsTransparentBitsToThePicture) {
    const RECT area{100, 50, 140, 80};
    Set rows(30, std::string(40, '.'));
    // The scattered set bits show whether the picture's own content survives beside and under the
    // line.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x * 5 + y * 3) % 7 == 0) rows[y][x] = '#';
    DibPtr picture = Mask(rows);
    const POINT from{105, 55}, to{130, 75};
    // Without a picture the function starts from an opaque one of the area's size, 40 x 30.
    for (BITMAPINFOHEADER* given : {picture.get(), static_cast<BITMAPINFOHEADER*>(nullptr)}) {
        for (const int round : {0, 1}) {
            BITMAPINFOHEADER* m = PaintLineOnPic(given, area, from, to, 5, round);
            ASSERT_NE(m, nullptr);
            // Both rounds start from the same rows, so the first call must not have drawn into the
            // given picture.
            Set expected = given ? rows : Set(30, std::string(40, '.'));
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    if (Covers(from, to, 5, round, 100 + x, 50 + y)) expected[y][x] = '#';
            // In this function the stroke sets bits, the reverse of PaintLineOnPic2, where it
            // clears them.
            EXPECT_EQ(Bits(m), expected) << (given ? "picture " : "none ") << round;
            ReleaseBitmapBlock(m);
        }
    }
}

// The colour index a drawn surface colour stands for: black 0, red 1, white 2.
std::uint32_t IndexOf(COLORREF c) {
    // The 9 is no index of the shape pictures, so a blended or unexpected colour makes the
    // comparison fail.
    return c == RGB(0, 0, 0) ? 0 : c == RGB(255, 0, 0) ? 1 : c == RGB(255, 255, 255) ? 2 : 9;
}

// The shape drawn straight onto a white 32-bit surface of 120 x 100 pixels, as indices.
template <class Draw>
Grid DrawnDirectly(int penWidth, bool filled, Draw draw) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, not with dc: a new memory DC holds a
    // monochrome bitmap, and a bitmap made from it would lose the red.
    HBITMAP bm = CreateCompatibleBitmap(screen, 120, 100);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBm = SelectObject(dc, bm);
    const RECT all{0, 0, 120, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // CreatePen treats width 0 as a pen one pixel wide, so "no outline" has to use the null pen
    // instead.
    HPEN pen = penWidth >= 1 ? CreatePen(PS_SOLID, penWidth, RGB(0, 0, 0)) : nullptr;
    HBRUSH brush = filled ? CreateSolidBrush(RGB(255, 0, 0)) : nullptr;
    HGDIOBJ oldPen = SelectObject(dc, pen ? pen : GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, brush ? brush : GetStockObject(NULL_BRUSH));
    // The star crosses itself. Under the alternate rule its centre stays unfilled, and the shape
    // picture has to show the same hole.
    SetPolyFillMode(dc, ALTERNATE);
    draw(dc);
    Grid g(100, std::vector<std::uint32_t>(120));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) g[y][x] = IndexOf(GetPixel(dc, x, y));
    // The old objects go back into the DC first, because a pen, brush or bitmap must not be
    // deleted while it is selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBm);
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
    DeleteObject(bm);
    DeleteDC(dc);
    return g;
}

// The shape picture placed at its origin on the same white 120 x 100 area.
Grid Placed(BITMAPINFOHEADER* shape, POINT origin) {
    // Pixels outside the shape count as white, index 2. The writes below are not range checked, so
    // origin plus size must stay within 120 x 100.
    Grid g(100, std::vector<std::uint32_t>(120, 2));
    for (int y = 0; y < shape->biHeight; ++y)
        for (int x = 0; x < shape->biWidth; ++x) g[origin.y + y][origin.x + x] = Stored(shape, x, y);
    return g;
}

// Whether every edge row and column of the picture holds a drawn pixel.
bool Tight(BITMAPINFOHEADER* s) {
    const int w = s->biWidth, h = s->biHeight;
    bool top = false, bottom = false, left = false, right = false;
    // Index 2 is background, so a side counts as touched once it holds an outline or fill pixel.
    for (int x = 0; x < w; ++x) top |= Stored(s, x, 0) != 2, bottom |= Stored(s, x, h - 1) != 2;
    for (int y = 0; y < h; ++y) left |= Stored(s, 0, y) != 2, right |= Stored(s, w - 1, y) != 2;
    return top && bottom && left && right;
}

TEST(PaintShapes, MatchTheSurfacesDrawingCutToTheDrawnPixels) {
    std::vector<POINT> triangle = {{10, 10}, {30, 10}, {20, 25}};
    std::vector<POINT> star = {{60, 10}, {72, 45}, {42, 23}, {78, 23}, {48, 45}};
    struct Case {
        const char* what;
        int width, filled;
        // The std::function wrapper lets polygon and rectangle shapes run through one loop,
        // although the functions behind them take different arguments.
        std::function<BITMAPINFOHEADER*(POINT*)> paint;
        std::function<void(HDC)> draw;
    };
    const Case cases[] = {
        {"triangle outline", 1, 0, [&](POINT* o) { return PaintPolygonOnPic(triangle.data(), 3, 1, 0, o); },
         [&](HDC dc) { Polygon(dc, triangle.data(), 3); }},
        {"filled triangle", 3, 1, [&](POINT* o) { return PaintPolygonOnPic(triangle.data(), 3, 3, 1, o); },
         [&](HDC dc) { Polygon(dc, triangle.data(), 3); }},
        {"star, fill only", 0, 1, [&](POINT* o) { return PaintPolygonOnPic(star.data(), 5, 0, 1, o); },
         [&](HDC dc) { Polygon(dc, star.data(), 5); }},
        {"filled ellipse", 4, 1,
         [](POINT* o) {
             // The 1 after the width asks for the ellipse and the next 1 for the fill, as the
             // direct drawing beside it shows.
             return PaintShapeOnPic(RECT{20, 40, 61, 70}, 4, 1, 1, POINT{0, 0}, o);
         },
         [](HDC dc) { Ellipse(dc, 20, 40, 61, 70); }},
        {"rounded rectangle", 2, 0,
         [](POINT* o) {
             // With 0 in the shape argument the POINT gives the corner ellipse, 10 wide and 6
             // high, as in the last two arguments of RoundRect.
             return PaintShapeOnPic(RECT{70, 50, 110, 90}, 2, 0, 0, POINT{10, 6}, o);
         },
         [](HDC dc) { RoundRect(dc, 70, 50, 110, 90, 10, 6); }},
    };
    for (const Case& c : cases) {
        POINT origin{-1, -1};
        BITMAPINFOHEADER* s = c.paint(&origin);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->biBitCount, 4) << c.what;
        // The table order matches IndexOf, so stored indices can be compared directly with the
        // drawn surface.
        EXPECT_EQ(TableOf(s), (std::vector<std::uint32_t>{0x000000, 0xFF0000, 0xFFFFFF})) << c.what;
        // Placed would hide spare white margins around the shape, so tightness needs its own
        // check.
        EXPECT_TRUE(Tight(s)) << c.what;
        EXPECT_EQ(Placed(s, origin), DrawnDirectly(c.width, c.filled, c.draw)) << c.what;
        ReleaseBitmapBlock(s);
    }
}

TEST(PaintShapes, OutlinesCoverTheirVerticesOrShapeRectangleExactly) {
    POINT triangle[3] = {{10, 10}, {30, 10}, {20, 25}}, origin{};
    BITMAPINFOHEADER* s = PaintPolygonOnPic(triangle, 3, 1, 0, &origin);
    ASSERT_NE(s, nullptr);
    // Vertices are inclusive: x from 10 to 30 makes 21 columns and y from 10 to 25 makes 16 rows.
    EXPECT_EQ((std::vector<LONG>{origin.x, origin.y, s->biWidth, s->biHeight}),
              (std::vector<LONG>{10, 10, 21, 16}));
    EXPECT_EQ(Stored(s, 0, 0), 0u);   // a vertex: outline
    // This is (20, 15) on the surface, within the outline.
    EXPECT_EQ(Stored(s, 10, 5), 2u);  // inside, unfilled
    ReleaseBitmapBlock(s);
    s = PaintShapeOnPic(RECT{10, 20, 30, 35}, 1, 1, 0, POINT{}, &origin);
    ASSERT_NE(s, nullptr);
    // For a rectangle the right and bottom edges are exclusive, so the size is 20 x 15, without
    // the extra pixel of the polygon.
    EXPECT_EQ((std::vector<LONG>{origin.x, origin.y, s->biWidth, s->biHeight}),
              (std::vector<LONG>{10, 20, 20, 15}));
    ReleaseBitmapBlock(s);
    origin = POINT{-5, -5};
    // With neither pen nor fill there is no drawn pixel to cut to. The result is null and the
    // origin keeps its old value.
    EXPECT_EQ(PaintShapeOnPic(RECT{10, 20, 30, 35}, 0, 0, 0, POINT{}, &origin), nullptr);  // nothing drawn
    EXPECT_EQ(origin.x, -5);
}

}  // namespace
