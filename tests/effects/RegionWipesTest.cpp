// The region-shaped wipes against regions built in the test from the shapes'
// formulas, and a few shapes against single points.
#include <cmath>
#include <functional>
#include <numeric>

#include "EffectsSupport.h"

namespace kivtest {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// With ALTERNATE filling, an area enclosed twice counts as outside, so shapes that overlap
// themselves must be united from parts instead. A polygon without area gives an empty region.
HRGN Poly(std::vector<POINT> p) { return CreatePolygonRgn(p.data(), static_cast<int>(p.size()), ALTERNATE); }

// Takes over both regions: b is deleted and a is returned enlarged, so the caller goes on with the
// result alone.
HRGN Unite(HRGN a, HRGN b) {
    CombineRgn(a, a, b, RGN_OR);
    DeleteObject(b);
    return a;
}

HRGN Rects(const std::vector<RECT>& rects) {
    // CombineRgn needs an existing destination, hence the empty region to start from. With no
    // rectangles it is returned as it is, which is the reference for a wipe at 0.
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& c : rects) r = Unite(r, CreateRectRgn(c.left, c.top, c.right, c.bottom));
    return r;
}

// Checks the frame against the reference region: the position is the region's box
// within the picture, and the image is the source there with alpha 0 outside it.
void ExpectRegionFrame(const Frame& f, BITMAPINFOHEADER* source, HRGN reference) {
    const int w = source->biWidth, h = source->biHeight;
    // Shapes may reach past the picture: the circle at 100 on 40 x 30 has radius 25 around (20,
    // 15) and spans -5 to 45 across. Without the clip the box would not match the frame's
    // position. The reference is changed in place and deleted at the end, so each case needs a new
    // one.
    HRGN clip = CreateRectRgn(0, 0, w, h);
    CombineRgn(reference, reference, clip, RGN_AND);
    DeleteObject(clip);
    RECT box{};
    GetRgnBox(reference, &box);
    ASSERT_EQ(f.result, 1);
    ASSERT_TRUE(f.image);
    // An empty shape is a success and not a refusal: the result is 1 with an image of no width or
    // height and an all-zero position.
    if (IsRectEmpty(&box)) {
        EXPECT_TRUE(SameRect(f.position, RECT{})) << Describe(f.position);
        EXPECT_EQ(f.Width(), 0);
        EXPECT_EQ(f.Height(), 0);
        DeleteObject(reference);
        return;
    }
    ASSERT_TRUE(SameRect(f.position, box)) << Describe(f.position) << " vs " << Describe(box);
    ASSERT_EQ(f.Width(), box.right - box.left);
    ASSERT_EQ(f.Height(), box.bottom - box.top);
    // Counts the wrong pixels but reports just the first three by position, to keep a failing case
    // readable.
    int wrong = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            auto expected = Pixel(source, x, y);
            // Hidden pixels keep the source's colours and lose only their alpha, so colours are
            // compared outside the shape too.
            if (!PtInRegion(reference, x, y)) expected[3] = 0;
            if (Pixel(f.image, x - box.left, y - box.top) != expected && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(wrong, 0);
    DeleteObject(reference);
}

// The clock-hand polygon from the sweep table (non-zero sense) or its mirror.
std::vector<POINT> Clock(int w, int h, double e, bool cw) {
    const int cx = w / 2, cy = h / 2;
    // The angle from the vertical to a corner, in whole degrees: 53 for 40 x 30. It decides on
    // which side of the picture the hand ends, with limits at 53, 127, 233 and 307.
    const int f = static_cast<int>(std::atan(double(w) / h) / kDeg);
    const auto t = [](double d) { return std::tan(d * kDeg); };
    // The outline starts at the centre and the top middle, then takes the corners already passed
    // in sweep order, and ends where the hand meets the edge. At 0 that end is the top middle
    // again, which leaves no area.
    std::vector<POINT> p{{cx, cy}, {cx, 0}};
    const std::vector<POINT> corners = cw ? std::vector<POINT>{{w, 0}, {w, h}, {0, h}, {0, 0}}
                                          : std::vector<POINT>{{0, 0}, {0, h}, {w, h}, {w, 0}};
    // At 30 degrees anticlockwise on 40 x 30 the end is int(0.577 * 15) = 8 left of the middle, at
    // (12, 0).
    if (e <= f) {
        p.push_back({cw ? cx + int(t(e) * h * 0.5) : cx - int(t(e) * h * 0.5), 0});
    } else if (e <= 180 - f) {
        // At 90 clockwise one corner is passed and the hand ends at (40, 15), so the outline is
        // the upper right quarter.
        p.insert(p.end(), corners.begin(), corners.begin() + 1);
        p.push_back({cw ? w : 0, int(t(e - 90) * w * 0.5 + h * 0.5)});
    } else if (e <= 180 + f) {
        p.insert(p.end(), corners.begin(), corners.begin() + 2);
        p.push_back({int((cw ? t(180 - e) : t(e - 180)) * h * 0.5 + w * 0.5), h});
    } else if (e <= 360 - f) {
        // At 250 clockwise three corners are passed and the hand ends on the left edge at y =
        // int(0.364 * 20 + 15) = 22.
        p.insert(p.end(), corners.begin(), corners.begin() + 3);
        p.push_back({cw ? 0 : w, int(t(270 - e) * w * 0.5 + h * 0.5)});
    } else {
        // At 360 the four corners are passed and the end returns to the top middle, which closes
        // the outline around the whole picture.
        p.insert(p.end(), corners.begin(), corners.end());
        p.push_back({cw ? int(w * 0.5 - t(360 - e) * h * 0.5) : int(t(360 - e) * h * 0.5 + w * 0.5), 0});
    }
    return p;
}

HRGN MultiClock(int w, int h, double e, bool cw) {
    // Cells are a tenth of each side, rounded down, so both sides must be at least 10 or the loops
    // would not advance.
    const int cw_ = w / 10, ch = h / 10;
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h; y += ch)
        for (int x = 0; x < w; x += cw_) {
            // Cells at the right and bottom are trimmed to the picture: at width 45 the cells are
            // 4 wide and a twelfth one, 1 wide, starts at 44. Its clock is built for the trimmed
            // size, so its angles differ from those of a full cell.
            HRGN c = Poly(Clock(std::min(cw_, w - x), std::min(ch, h - y), e, cw));
            OffsetRgn(c, x, y);
            r = Unite(r, c);
        }
    return r;
}

HRGN Star(int w, int h, double t) {
    // Radius of the inner corners when the outer tips have radius 1, about 0.382. The spans below
    // measure the star's inner part, about 0.727 wide and 0.691 high.
    const double ri = std::cos(72 * kDeg) / std::cos(36 * kDeg);
    const double spanX = ri * std::cos(342 * kDeg) - ri * std::cos(198 * kDeg);
    const double spanY = std::sin(18 * kDeg) - ri * std::sin(270 * kDeg);
    // The larger of the two scales wins. At 100 on 40 x 30 they are about 55 and 43, so the tips
    // lie 55 from the centre, well outside the picture, and the inner part is as wide as the
    // picture.
    const double s = std::max(w * t / 100 / spanX, h * t / 100 / spanY);
    std::vector<POINT> p;
    // Steps of 36 degrees around the star from the top tip, so even positions are tips and odd
    // ones inner corners. The y below is subtracted because picture rows grow downwards.
    const double angles[10] = {90, 126, 162, 198, 234, 270, 306, 342, 18, 54};
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 ? ri : 1;
        p.push_back({int(std::cos(angles[k] * kDeg) * r * s + w * 0.5),
                     int(h * 0.5 - std::sin(angles[k] * kDeg) * r * s)});
    }
    return Poly(p);
}

HRGN Spiral(int w, int h, int a, bool reverse) {
    // Half the diagonal, 25 for 40 x 30, which the arm reaches after two turns, at 720 degrees.
    const double reach = std::sqrt(double(w * w + h * h)) / 2;
    const POINT c{w / 2, h / 2};
    // The centre pixel is there from the start, so a spiral at 0 shows one pixel rather than
    // nothing.
    HRGN r = CreateRectRgn(c.x, c.y, c.x + 1, c.y + 1);
    POINT prev{c.x + 1, c.y};
    for (int i = 20; i < 20 + a; ++i) {
        // The arm starts at 20 degrees and the angle is held at a for the last steps. For a = 360
        // it runs from 20 to 360 and then repeats 360, which adds triangles without area.
        const int m = std::min(a, i);
        const double rad = m * reach / 720, th = (reverse ? 360 - m : m) * kDeg;
        const POINT next{int(std::cos(th) * rad + w * 0.5), int(h * 0.5 - std::sin(th) * rad)};
        // The second turn lies over the first, so each triangle is united on its own; a single
        // polygon with alternate filling would cut out the overlap.
        r = Unite(r, Poly({c, prev, next}));
        prev = next;
    }
    return r;
}

HRGN Iris(int w, int h, int e) {
    // The inner points keep the picture's proportions: e = 10 on 40 x 30 gives v = 7. At e = 0
    // they meet in the centre and leave no area, and at e = 20 they sit on the picture's corners,
    // so the outline is the whole picture.
    const int cx = w / 2, cy = h / 2, v = int(float(e) * h / w);
    return Poly({{cx - e, cy - v},
                 {0, cy},
                 {cx - e, cy + v},
                 {cx, h},
                 {cx + e, cy + v},
                 {w, cy},
                 {cx + e, cy - v},
                 {cx, 0}});
}

HRGN Spread(int w, int h, int shape, int t) {
    const int cx = w / 2, cy = h / 2;
    switch (shape) {
        case 0: {
            // At 50 on 40 x 30 the radius is int(25 * 0.5) = 12.
            const int r = int(std::sqrt(double(h * h + w * w)) * 0.5 * t / 100);
            return CreateEllipticRgn(cx - r, cy - r, cx + r, cy + r);
        }
        case 1:
            return CreateRectRgn(cx - t * w / 200, cy - t * h / 200, cx + t * w / 200, cy + t * h / 200);
        case 2: {
            // The full axis is truncated before it is halved, and the order matters for the last
            // pixel: at 50 on 40 x 30 the axes are 27 and 20, the half axes 13 and 10.
            const int gx = int(w / 0.717 * t / 100) / 2, gy = int(h / 0.717 * t / 100) / 2;
            return CreateEllipticRgn(cx - gx, cy - gy, cx + gx, cy + gy);
        }
        case 3: {
            // The corner ellipse grows with the shape: at 50 the height of 30 gives gy = 18, so
            // the half height is 9 and the corner ellipse is 4 high.
            const int gx = int(w / 0.8 * t / 100), gy = int(h / 0.8 * t / 100);
            return CreateRoundRectRgn(cx - gx / 2, cy - gy / 2, cx + gx / 2, cy + gy / 2, gx / 4, gy / 4);
        }
        default:
            // The points lie a full width and height from the centre at 100, twice the half sides,
            // so that the slanted edges just pass through the picture's corners.
            return Poly({{cx, cy - t * h / 100},
                         {cx - t * w / 100, cy},
                         {cx, cy + t * h / 100},
                         {cx + t * w / 100, cy}});
    }
}

HRGN RandomCells(int w, int h, int t) {
    // The eleventh column or row depends on the remainder by 100, not by 10. A width of 40
    // therefore has 11 columns of 4, the last wholly outside the picture; its cells still use up
    // draws and count towards the percentage.
    const int cw = w / 10, ch = h / 10, nx = w % 100 ? 11 : 10, ny = h % 100 ? 11 : 10;
    std::vector<RECT> list, chosen;
    for (int r = 0; r < ny; ++r)
        for (int k = 0; k < nx; ++k) list.push_back({k * cw, r * ch, k * cw + cw, r * ch + ch});
    // The seed comes from the width alone, so the sequence of draws is the same for each run at
    // that width. The number and order of the draws below must match the effect's, or the chosen
    // cells drift apart.
    KivSrand(static_cast<unsigned>(w));
    for (int n = 0; n < t * nx * ny / 100; ++n) {
        // Draws without repeats: the picked cell changes places with the last one left, and the
        // range shrinks by one. At 50 with 11 x 11 cells this makes 60 draws.
        const std::size_t left = list.size() - n, pick = std::size_t(KivRand()) % left;
        chosen.push_back(list[pick]);
        std::swap(list[pick], list[left - 1]);
    }
    return Rects(chosen);
}

HRGN DirectedCells(int w, int h, int direction, int t) {
    // Here a remainder by 10 adds the extra line: 45 x 30 has 11 columns and 10 rows.
    const int cw = w / 10, ch = h / 10, nx = w % 10 ? 11 : 10, ny = h % 10 ? 11 : 10;
    const bool byColumns = direction % 2 == 0;
    std::vector<RECT> list, chosen;
    const auto cell = [&](int k, int r) { return RECT{k * cw, r * ch, k * cw + cw, r * ch + ch}; };
    // The cells are listed in the order of travel: columns from the left for 0 and from the right
    // for 2, rows from the top for 1 and from the bottom for 3.
    for (int i = 0; i < (byColumns ? nx : ny); ++i)
        for (int j = 0; j < (byColumns ? ny : nx); ++j)
            list.push_back(direction == 0   ? cell(i, j)
                           : direction == 2 ? cell(nx - 1 - i, j)
                           : direction == 1 ? cell(j, i)
                                            : cell(j, ny - 1 - i));
    KivSrand(static_cast<unsigned>(byColumns ? w : h));
    // Draws come from the next two lines' worth of remaining cells, so the front is ragged but
    // still advances. For direction 0 on 40 x 30 that is 20 cells.
    const std::size_t window = 2 * std::size_t(byColumns ? ny : nx);
    for (int n = 0; n < t * ny * nx / 100; ++n) {
        const std::size_t pick = std::size_t(KivRand()) % std::min(list.size(), window);
        chosen.push_back(list[pick]);
        // Erasing keeps the remaining cells in order, which the window relies on; swapping with
        // the last one, as RandomCells does, would bring far cells to the front.
        list.erase(list.begin() + static_cast<long>(pick));
    }
    return Rects(chosen);
}

HRGN Lines(int w, int h, int variant, int t) {
    const bool columns = variant == 0 || variant == 2 || variant == 3;
    const int n = columns ? w : h;
    std::vector<int> list(n);
    std::iota(list.begin(), list.end(), 0);
    // Reversing the list makes variants 3 and 5 start from the right and the bottom with the same
    // drawing loop.
    if (variant == 3 || variant == 5) std::reverse(list.begin(), list.end());
    std::vector<RECT> chosen;
    KivSrand(static_cast<unsigned>(n));
    for (int k = 0; k < t * n / 100; ++k) {
        // Variants 0 and 1 draw from the lines that remain anywhere, the others from the first 32
        // of them, so those sweep across the picture.
        const std::size_t range = variant <= 1 ? list.size() : std::min<std::size_t>(list.size(), 32);
        const std::size_t pick = std::size_t(KivRand()) % range;
        const int l = list[pick];
        chosen.push_back(columns ? RECT{l, 0, l + 1, h} : RECT{0, l, w, l + 1});
        list.erase(list.begin() + static_cast<long>(pick));
    }
    return Rects(chosen);
}

HRGN Slats(int w, int h, bool horizontal, int t) {
    const int n = horizontal ? h : w, p = std::min(8, n);
    std::vector<RECT> slats;
    for (int k = 0; k * p < n; ++k) {
        // Each slat is 8 deep and opens from its near edge. At 50 on height 30, rows 0 to 3, 8 to
        // 11, 16 to 19 and 24 to 27 show; at 100 the last slat ends at 30 instead of 32.
        const int to = std::min(n, k * p + p * t / 100);
        slats.push_back(horizontal ? RECT{0, k * p, w, to} : RECT{k * p, 0, to, h});
    }
    return Rects(slats);
}

// The reference is a function of the size, so each use builds a new region that ExpectRegionFrame
// can change and delete.
struct WipeCase {
    const char* name;
    int number, width, height;
    long a, b;
    std::function<HRGN(int w, int h)> reference;
};

// The meaning of a and b depends on the number. Star, random cells and iris take their progress in
// a and leave b at 0; the others take a sense, direction, shape or variant in a and their progress
// in b.
const WipeCase kWipes[] = {
    {"clock 0", 1, 40, 30, 1, 0, [](int w, int h) { return Poly(Clock(w, h, 0, true)); }},
    {"clock 30 anticlockwise", 1, 40, 30, 0, 30, [](int w, int h) { return Poly(Clock(w, h, 30, false)); }},
    {"clock 90", 1, 40, 30, 1, 90, [](int w, int h) { return Poly(Clock(w, h, 90, true)); }},
    {"clock 180", 1, 40, 30, 1, 180, [](int w, int h) { return Poly(Clock(w, h, 180, true)); }},
    {"clock 200 anticlockwise", 1, 40, 30, 0, 200,
     [](int w, int h) { return Poly(Clock(w, h, 200, false)); }},
    {"clock 250", 1, 40, 30, 1, 250, [](int w, int h) { return Poly(Clock(w, h, 250, true)); }},
    {"clock 340 anticlockwise", 1, 40, 30, 0, 340,
     [](int w, int h) { return Poly(Clock(w, h, 340, false)); }},
    {"clock 360", 1, 40, 30, 1, 360, [](int w, int h) { return Poly(Clock(w, h, 360, true)); }},
    {"multi-clock 0", 2, 40, 30, 1, 0, [](int w, int h) { return MultiClock(w, h, 0, true); }},
    {"multi-clock 180", 2, 45, 33, 0, 180, [](int w, int h) { return MultiClock(w, h, 180, false); }},
    {"multi-clock 360", 2, 40, 30, 1, 360, [](int w, int h) { return MultiClock(w, h, 360, true); }},
    {"star 0", 3, 40, 30, 0, 0, [](int w, int h) { return Star(w, h, 0); }},
    {"star 50", 3, 40, 30, 50, 0, [](int w, int h) { return Star(w, h, 50); }},
    {"star 100", 3, 40, 30, 100, 0, [](int w, int h) { return Star(w, h, 100); }},
    {"spiral 0", 4, 40, 30, 0, 0, [](int w, int h) { return Spiral(w, h, 0, false); }},
    {"spiral 360 reversed", 4, 40, 30, 1, 360, [](int w, int h) { return Spiral(w, h, 360, true); }},
    {"spiral 720", 4, 40, 30, 0, 720, [](int w, int h) { return Spiral(w, h, 720, false); }},
    {"cells 0", 5, 40, 30, 0, 0, [](int w, int h) { return RandomCells(w, h, 0); }},
    {"cells 50", 5, 40, 30, 50, 0, [](int w, int h) { return RandomCells(w, h, 50); }},
    {"cells 100", 5, 40, 30, 100, 0, [](int w, int h) { return RandomCells(w, h, 100); }},
    {"directed cells 0 50", 6, 40, 30, 0, 50, [](int w, int h) { return DirectedCells(w, h, 0, 50); }},
    {"directed cells 2 50", 6, 45, 30, 2, 50, [](int w, int h) { return DirectedCells(w, h, 2, 50); }},
    {"directed cells 3 50", 6, 40, 35, 3, 50, [](int w, int h) { return DirectedCells(w, h, 3, 50); }},
    {"directed cells 1 100", 6, 40, 30, 1, 100, [](int w, int h) { return DirectedCells(w, h, 1, 100); }},
    {"iris 0", 9, 40, 30, 0, 0, [](int w, int h) { return Iris(w, h, 0); }},
    {"iris quarter", 9, 40, 30, 10, 0, [](int w, int h) { return Iris(w, h, 10); }},
    {"iris half", 9, 40, 30, 20, 0, [](int w, int h) { return Iris(w, h, 20); }},
    {"circle 0", 13, 40, 30, 0, 0, [](int w, int h) { return Spread(w, h, 0, 0); }},
    {"circle 50", 13, 40, 30, 0, 50, [](int w, int h) { return Spread(w, h, 0, 50); }},
    {"circle 100", 13, 40, 30, 0, 100, [](int w, int h) { return Spread(w, h, 0, 100); }},
    {"rectangle 50", 13, 40, 30, 1, 50, [](int w, int h) { return Spread(w, h, 1, 50); }},
    {"ellipse 50", 13, 40, 30, 2, 50, [](int w, int h) { return Spread(w, h, 2, 50); }},
    {"rounded 50", 13, 40, 30, 3, 50, [](int w, int h) { return Spread(w, h, 3, 50); }},
    {"diamond 50", 13, 40, 30, 4, 50, [](int w, int h) { return Spread(w, h, 4, 50); }},
    {"diamond 100", 13, 40, 30, 4, 100, [](int w, int h) { return Spread(w, h, 4, 100); }},
    {"random columns 50", 14, 40, 30, 0, 50, [](int w, int h) { return Lines(w, h, 0, 50); }},
    {"random rows 50", 14, 40, 30, 1, 50, [](int w, int h) { return Lines(w, h, 1, 50); }},
    {"columns from left 50", 14, 40, 30, 2, 50, [](int w, int h) { return Lines(w, h, 2, 50); }},
    {"rows from bottom 0", 14, 40, 30, 5, 0, [](int w, int h) { return Lines(w, h, 5, 0); }},
    {"rows from bottom 100", 14, 40, 30, 5, 100, [](int w, int h) { return Lines(w, h, 5, 100); }},
    {"horizontal slats 0", 15, 40, 30, 1, 0, [](int w, int h) { return Slats(w, h, true, 0); }},
    {"horizontal slats 50", 15, 40, 30, 1, 50, [](int w, int h) { return Slats(w, h, true, 50); }},
    {"vertical slats 60", 15, 45, 30, 0, 60, [](int w, int h) { return Slats(w, h, false, 60); }},
    {"vertical slats 100", 15, 40, 30, 0, 100, [](int w, int h) { return Slats(w, h, false, 100); }},
};

TEST(RegionWipes, VisiblePartAndPositionFollowTheShape) {
    for (const WipeCase& c : kWipes) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER* source = Picture32(c.width, c.height);
        Frame f;
        RunEffect(f, c.number, source, c.a, c.b);
        // The effect has already run when the reference is built. For the random wipes both seed
        // the generator themselves, so this order does not disturb the draws.
        ExpectRegionFrame(f, source, c.reference(c.width, c.height));
        ReleaseBitmapBlock(source);
    }
}

// Whether pixel (x, y) of the picture shows in the frame.
bool Shows(const Frame& f, int x, int y) {
    // Pixels outside the frame's rectangle count as hidden, and the test must come before the
    // read, which would otherwise fall outside the image. Right and bottom are exclusive.
    if (x < f.position.left || x >= f.position.right || y < f.position.top || y >= f.position.bottom)
        return false;
    return Pixel(f.image, x - f.position.left, y - f.position.top)[3] != 0;
}

TEST(RegionWipes, ShapesHoldTheirPoints) {
    BITMAPINFOHEADER* square = Picture32(40, 40);
    BITMAPINFOHEADER* slatted = Picture32(20, 16);
    struct Point {
        int x, y;
        bool shows;
    };
    // Points worked out by hand, independent of the region builders above. The full circle on 40 x
    // 40 has radius 28, and (1, 1) lies about 27 from the centre. The last case draws 4 lines from
    // a window of 32, so column 34 is the furthest that can show.
    struct {
        const char* name;
        BITMAPINFOHEADER* source;
        int number;
        long a, b;
        std::vector<Point> points;
    } cases[] = {
        {"clockwise quarter",
         square,
         1,
         1,
         90,
         {{30, 10, true}, {10, 10, false}, {30, 30, false}, {10, 30, false}}},
        {"anticlockwise quarter", square, 1, 0, 90, {{10, 10, true}, {30, 10, false}, {30, 30, false}}},
        {"whole clock", square, 1, 1, 360, {{0, 0, true}, {39, 39, true}, {0, 39, true}}},
        {"circle reaches the corners", square, 13, 0, 100, {{1, 1, true}, {38, 38, true}}},
        {"slats",
         slatted,
         15,
         1,
         50,
         {{5, 0, true}, {5, 3, true}, {5, 4, false}, {5, 8, true}, {5, 11, true}, {5, 12, false}}},
        {"lines from the left stay among the 32 leftmost", square, 14, 2, 10, {{35, 5, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        RunEffect(f, c.number, c.source, c.a, c.b);
        // Shows reads the image, so a refused frame must end the test here.
        ASSERT_EQ(f.result, 1);
        for (const Point& p : c.points) EXPECT_EQ(Shows(f, p.x, p.y), p.shows) << p.x << ", " << p.y;
    }
    ReleaseBitmapBlock(square);
    ReleaseBitmapBlock(slatted);
}

TEST(RegionWipes, RandomCellsRepeatForTheSameSize) {
    BITMAPINFOHEADER* source = Picture32(50, 40);
    Frame first, second;
    RunEffect(first, EFFECT_MOSAIC, source, 30, 0);
    KivRand();  // the generator moved on in between
    RunEffect(second, EFFECT_MOSAIC, source, 30, 0);
    ASSERT_EQ(first.result, 1);
    ASSERT_EQ(second.result, 1);
    EXPECT_TRUE(SameRect(first.position, second.position));
    // The comparison below takes its length from the first frame, so the sizes are checked
    // beforehand.
    ASSERT_EQ(first.Width() * first.Height(), second.Width() * second.Height());
    EXPECT_EQ(0, std::memcmp(Bytes(first.image) + 40, Bytes(second.image) + 40,
                             4u * first.Width() * first.Height()));
    ReleaseBitmapBlock(source);
}

}  // namespace
}  // namespace kivtest
