// The moving-picture transitions against references written from their formulas:
// for each case the expected position and, for every pixel of the frame (in picture
// coordinates), the source pixel it shows or transparency.
#include <cmath>
#include <functional>
#include <optional>

#include "EffectsSupport.h"

namespace kivtest {
namespace {

using Bytes4 = std::array<unsigned char, 4>;
// What the frame shows at picture point (x, y): a source pixel, or nothing (all zero).
using Expect = std::function<std::optional<Bytes4>(BITMAPINFOHEADER* source, int x, int y)>;

// Returns an optional so that it can share a conditional expression with std::nullopt.
std::optional<Bytes4> At(BITMAPINFOHEADER* s, int x, int y) { return Pixel(s, x, y); }

// The source position and the darkening of strip position q of a roll along n
// positions with `length` unrolled, from the low end or the high end.
struct RollPoint {
    int from;
    int shade;  // -1 outside the curl
};
// The unrolled part is [0, length) when higher is set and [n - length, n) otherwise. The curl
// covers about r positions at its moving edge; the rest is flat and shows its own position. q must
// lie in the unrolled part, since u = r would divide by zero. With moves false the curl only
// shades.
RollPoint RollAt(int n, int length, double r, bool higher, int q, bool moves = true) {
    if (higher) {
        if (q < std::max(0, int(length - r))) return {q, -1};
        const double u = q - (length - r);
        const double a = std::atan(std::sqrt(u * (r - u)) / (r - u));
        // For n = 40, length = 20, r = 4, position 16 has u = 0 and a = 0 and shows int(19 + 2 *
        // 3.71) = 26 with shade 8 * 2 = 16. Position 18, the middle of the curl, has a = pi / 4
        // and shows 23 with shade 0. The min keeps the source inside the strip.
        const int from =
            moves ? std::min(n - 1, int((length - 1) + (r / 2) * (4.71238898038469 - 2 * a - 1))) : q;
        return {from, 8 * std::abs(q - int(length - r / 2))};
    }
    const int i = q - (n - length);
    if (i >= int(r)) return {q, -1};
    const double a = std::atan(std::sqrt(i * (r - i)) / (r - i));
    // The mirrored case, clamped at 0 instead. For n = 40, length = 20, r = 4, position 20 has i =
    // 0 and shows int(19 - 2 * 0.57) = 17, again with shade 16.
    const int from =
        moves ? std::max(0, int(n - length - 1 - (r / 2) * (2 * a + 1.5707963267948966 - 1))) : q;
    return {from, 8 * std::abs(i - int(r / 2))};
}

// Shade 0 is not the same as -1: it keeps the colours but still sets alpha to 255, while -1
// returns the source pixel with its own alpha. Darkened colours stop at 0.
std::optional<Bytes4> Shaded(BITMAPINFOHEADER* s, int x, int y, int shade) {
    Bytes4 p = Pixel(s, x, y);
    if (shade < 0) return p;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(std::max(0, p[c] - shade));
    p[3] = 255;
    return p;
}

// The radius shrinks with the part still rolled up and is 0 at length = n, so a finished roll has
// no curl. For n = 40, length = 20 and limit 4 the quotient is about 7.6 and the limit wins.
double Radius(int n, int length, int limit) {
    return std::min((n - length) / 2.641592653589793, double(limit));
}

struct MoveCase {
    const char* name;
    int number;
    // In the table a selects the direction, orientation, axis or variant. b is the progress in
    // percent, except for number 7, where it is an angle in degrees.
    long a, b;
    RECT position;  // on the 40 x 30 picture
    Expect expect;
};

constexpr int W = 40, H = 30;

// The offsets are added to the picture point to reach the source. Nothing is clamped here, so the
// case's position must keep the sum inside the picture.
Expect Shifted(int dx, int dy) {
    return [dx, dy](BITMAPINFOHEADER* s, int x, int y) { return At(s, x + dx, y + dy); };
}

Expect SideRoll(int direction, int p) {
    return [direction, p](BITMAPINFOHEADER* s, int x, int y) {
        // Even directions roll along x and odd ones along y; 0 and 1 unroll from the low edge, 2
        // and 3 from the high edge. Direction 3 at 30 % gives n = 30 and length = 9, so its frame
        // starts at row 21.
        const bool across = direction % 2 == 0, higher = direction <= 1;
        const int n = across ? W : H, length = p * n / 100;
        const RollPoint r = RollAt(n, length, Radius(n, length, n / 10), higher, across ? x : y);
        return across ? Shaded(s, r.from, y, r.shade) : Shaded(s, x, r.from, r.shade);
    };
}

// The two halves enter from opposite edges: for orientation 0 the upper half from the right,
// starting with source column 0, and the lower half from the left, starting with the last column.
Expect BarSlide(int orientation, int p) {
    return [orientation, p](BITMAPINFOHEADER* s, int x, int y) -> std::optional<Bytes4> {
        if (orientation == 0) {
            const int o = p * W / 100;
            if (y < H / 2) return x >= W - o ? At(s, x - (W - o), y) : std::nullopt;
            // The bound includes x = o, where W + x - o is W, so the min is needed to stay in the
            // row. At 50 % columns 19 and 20 both show source column 39, and at 0 % column 0 is
            // already painted.
            return x <= o ? At(s, std::min(W - 1, W + x - o), y) : std::nullopt;
        }
        const int o = p * H / 100;
        if (x < W / 2) return y >= H - o ? At(s, x, y - (H - o)) : std::nullopt;
        return y <= o ? At(s, x, std::min(H - 1, H + y - o)) : std::nullopt;
    };
}

// Bars are 4 pixels thick and alternate in direction, even ones from the low edge and odd ones
// from the high edge. Unlike BarSlide the bound is strict, so nothing shows at 0 %. At 50 % of
// width 40 an even bar shows source column 20 at x = 0, an odd one source column 0 at x = 20.
Expect MultiBar(int orientation, int p) {
    return [orientation, p](BITMAPINFOHEADER* s, int x, int y) -> std::optional<Bytes4> {
        if (orientation == 0) {
            const int o = p * W / 100;
            if ((y / 4) % 2 == 0) return x < o ? At(s, W + x - o, y) : std::nullopt;
            return x >= W - o ? At(s, x - (W - o), y) : std::nullopt;
        }
        const int o = p * H / 100;
        if ((x / 4) % 2 == 0) return y < o ? At(s, x, y + H - o) : std::nullopt;
        return y >= H - o ? At(s, x, y - (H - o)) : std::nullopt;
    };
}

// The picture is squeezed by the cosine of the angle about its centre, along x when axis is
// nonzero and along y otherwise. At 45 degrees a height of 30 gives n = 21 and start = 4, so rows
// 4 to 24 are shown and row 24 takes source row int(20 / 0.707) = 28.
Expect Spin(int axis, double degrees) {
    return [axis, degrees](BITMAPINFOHEADER* s, int x, int y) {
        const double k = std::cos(degrees * 3.14159265358979323846 / 180);
        const int full = axis ? W : H, n = int(full * k), start = (full - n) / 2;
        const int from = std::min(std::max(int(((axis ? x : y) - start) / k), 0), full - 1);
        return axis ? At(s, from, y) : At(s, x, from);
    };
}

// The film at the end of a phase (no curl left): the finished quadrants whole.
Expect FilmWhole(int phase, bool horizontal) {
    return [phase, horizontal](BITMAPINFOHEADER* s, int x, int y) -> std::optional<Bytes4> {
        const bool lower = y >= H - H / 2, left = x < W / 2;
        // Quarters finish in the order lower left, lower right, upper right, upper left. In phase
        // 3 the frame already spans the picture, so the upper left must be transparent.
        const bool done = phase >= 3 ? (lower || (phase == 4 || !left)) : (lower && (phase == 2 || left));
        (void)horizontal;
        return done ? At(s, x, y) : std::nullopt;
    };
}

const int q = 20, t = 15;  // tx and ty at 50 %
// Example for the slides: direction 3 at 50 % fills columns 20 to 39 and rows 0 to 14, and its
// first pixel (20, 0) shows source (0, 15), so the lower left of the picture arrives in the upper
// right corner. Shifted(0, 0) stands for the unchanged picture and keeps those end frames
// independent of the curl and bar formulas.
const MoveCase kMoves[] = {
    {"slide 0 50", 12, 0, 50, {0, 0, q, H}, Shifted(W - q, 0)},
    {"slide 1 50", 12, 1, 50, {0, 0, q, t}, Shifted(W - q, H - t)},
    {"slide 2 50", 12, 2, 50, {0, 0, W, t}, Shifted(0, H - t)},
    {"slide 3 50", 12, 3, 50, {W - q, 0, W, t}, Shifted(-(W - q), H - t)},
    {"slide 4 50", 12, 4, 50, {W - q, 0, W, H}, Shifted(-(W - q), 0)},
    {"slide 5 50", 12, 5, 50, {W - q, H - t, W, H}, Shifted(-(W - q), -(H - t))},
    {"slide 6 50", 12, 6, 50, {0, H - t, W, H}, Shifted(0, -(H - t))},
    {"slide 7 50", 12, 7, 50, {0, H - t, q, H}, Shifted(W - q, -(H - t))},
    {"slide 9 is slide 0", 12, 9, 50, {0, 0, q, H}, Shifted(W - q, 0)},
    {"slide 3 100", 12, 3, 100, {0, 0, W, H}, Shifted(0, 0)},
    {"slide 6 100", 12, 6, 100, {0, 0, W, H}, Shifted(0, 0)},
    {"bar slide 0 0", 10, 0, 0, {0, 0, W, H}, BarSlide(0, 0)},
    {"bar slide 0 50", 10, 0, 50, {0, 0, W, H}, BarSlide(0, 50)},
    {"bar slide 0 100", 10, 0, 100, {0, 0, W, H}, Shifted(0, 0)},
    {"bar slide 1 0", 10, 1, 0, {0, 0, W, H}, BarSlide(1, 0)},
    {"bar slide 1 50", 10, 1, 50, {0, 0, W, H}, BarSlide(1, 50)},
    {"bar slide 1 100", 10, 1, 100, {0, 0, W, H}, BarSlide(1, 100)},
    {"multi-bar 0 0", 11, 0, 0, {0, 0, W, H}, MultiBar(0, 0)},
    {"multi-bar 0 50", 11, 0, 50, {0, 0, W, H}, MultiBar(0, 50)},
    {"multi-bar 0 100", 11, 0, 100, {0, 0, W, H}, Shifted(0, 0)},
    {"multi-bar 1 50", 11, 1, 50, {0, 0, W, H}, MultiBar(1, 50)},
    {"multi-bar 1 100", 11, 1, 100, {0, 0, W, H}, Shifted(0, 0)},
    {"spin at 0 is a copy", 7, 1, 0, {0, 0, W, H}, Shifted(0, 0)},
    {"spin 1 at 60 is half as wide", 7, 1, 60, {10, 0, 30, H}, Spin(1, 60)},
    {"spin 0 at 45", 7, 0, 45, {0, 4, W, 25}, Spin(0, 45)},
    {"side roll 0 50", 17, 0, 50, {0, 0, 20, H}, SideRoll(0, 50)},
    {"side roll 1 50", 17, 1, 50, {0, 0, W, 15}, SideRoll(1, 50)},
    {"side roll 2 50", 17, 2, 50, {20, 0, W, H}, SideRoll(2, 50)},
    {"side roll 3 30", 17, 3, 30, {0, 21, W, H}, SideRoll(3, 30)},
    {"side roll 2 100", 17, 2, 100, {0, 0, W, H}, Shifted(0, 0)},
    {"film 1 at 25", 8, 1, 25, {0, 15, 20, H}, FilmWhole(1, true)},
    {"film 1 at 50", 8, 1, 50, {0, 15, W, H}, FilmWhole(2, true)},
    {"film 1 at 75", 8, 1, 75, {0, 0, W, H}, FilmWhole(3, true)},
    {"film 1 at 100", 8, 1, 100, {0, 0, W, H}, Shifted(0, 0)},
    {"film 0 at 25", 8, 0, 25, {0, 15, 20, H}, FilmWhole(1, false)},
    {"film 0 at 50", 8, 0, 50, {0, 15, W, H}, FilmWhole(2, false)},
    {"film 0 at 75", 8, 0, 75, {0, 0, W, H}, FilmWhole(3, false)},
    {"film 0 at 100", 8, 0, 100, {0, 0, W, H}, Shifted(0, 0)},
};

TEST(MovingPictures, FramesFollowTheirFormulas) {
    BITMAPINFOHEADER* source = Picture32(W, H);
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        Frame f;
        RunEffect(f, c.number, source, c.a, c.b);
        ASSERT_EQ(f.result, 1);
        // Position and size are fatal checks because the loops below index the frame's image by
        // the expected rectangle.
        ASSERT_TRUE(SameRect(f.position, c.position)) << Describe(f.position);
        ASSERT_EQ(f.Width(), c.position.right - c.position.left);
        ASSERT_EQ(f.Height(), c.position.bottom - c.position.top);
        int wrong = 0;
        for (int y = c.position.top; y < c.position.bottom; ++y) {
            for (int x = c.position.left; x < c.position.right; ++x) {
                // Transparency means four zero bytes. Picture32 never produces alpha 0, so a
                // hidden pixel cannot pass for a source pixel.
                const Bytes4 expected = c.expect(source, x, y).value_or(Bytes4{0, 0, 0, 0});
                // Counts mismatches but reports only the first three, which keeps a wholly wrong
                // frame from flooding the output.
                if (Pixel(f.image, x - c.position.left, y - c.position.top) != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    ReleaseBitmapBlock(source);
}

TEST(MovingPictures, NothingToShowIsAnEmptyFrame) {
    BITMAPINFOHEADER* source = Picture32(W, H);
    const struct {
        int number;
        long a, b;
    } cases[] = {{12, 0, 0}, {12, 5, 0}, {17, 0, 0}, {17, 3, 0}, {8, 1, 0}, {8, 0, 0}, {7, 1, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Frame f;
        RunEffect(f, c.number, source, c.a, c.b);
        ASSERT_EQ(f.result, 1);
        // Width() gives -1 for a null image, so 0 also requires that an image was handed back.
        EXPECT_EQ(f.Width(), 0);
        EXPECT_EQ(f.Height(), 0);
        EXPECT_TRUE(SameRect(f.position, RECT{}));
    }
    ReleaseBitmapBlock(source);
}

TEST(MovingPictures, FilmMovesOnJustAfterEachQuarter) {
    BITMAPINFOHEADER* source = Picture32(W, H);
    const struct {
        long variant, p;
        RECT position;
    } cases[] = {{1, 10, {0, 15, 8, H}},  {1, 26, {0, 15, W, H}}, {1, 51, {0, 0, W, H}},
                 {0, 10, {0, 24, 20, H}}, {0, 26, {0, 15, W, H}}, {0, 76, {0, 0, W, H}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        Frame f;
        RunEffect(f, EFFECT_PROGRESSIVE_FILM, source, c.variant, c.p);
        ASSERT_EQ(f.result, 1);
        EXPECT_TRUE(SameRect(f.position, c.position)) << Describe(f.position);
    }
    // Variant 1 at 26 %: the lower-left quarter whole, the right one rolling in from
    // its edge with a curl that shades but does not move.
    Frame f;
    RunEffect(f, EFFECT_PROGRESSIVE_FILM, source, 1, 26);
    const int n = W / 2, length = 1 * n / 25;
    const double r = Radius(n, length, W / 10);
    for (int x = 0; x < W; ++x) {
        std::optional<Bytes4> expected;
        if (x < W / 2) expected = Pixel(source, x, 20);
        if (x >= W - length)
            expected = Shaded(source, x, 20, RollAt(n, length, r, false, x - (W - n), false).shade);
        // The frame starts at picture row 15, so picture row 20 is its row 5.
        EXPECT_EQ(Pixel(f.image, x, 20 - 15), expected.value_or(Bytes4{})) << x;
    }
    ReleaseBitmapBlock(source);
}

TEST(MovingPictures, DoorTurnsOnItsHinge) {
    BITMAPINFOHEADER* source = Picture32(W, H);
    // Closed (angle 0) the door lies flat: the picture itself, for every hinge.
    for (long hinge = 0; hinge < 4; ++hinge) {
        Frame closed;
        RunEffect(closed, EFFECT_GATE_3D, source, hinge, 0);
        ASSERT_EQ(closed.result, 1);
        EXPECT_TRUE(SameRect(closed.position, RECT{0, 0, W, H})) << Describe(closed.position);
        EXPECT_EQ(0, std::memcmp(Bytes(closed.image) + 40, Bytes(source) + 40, 4u * W * H)) << hinge;
    }

    for (long hinge = 0; hinge < 4; ++hinge) {
        SCOPED_TRACE(hinge);
        Frame f;
        RunEffect(f, EFFECT_GATE_3D, source, hinge, 50);
        ASSERT_EQ(f.result, 1);
        // The position bounds the turned outline. The hinge edge keeps its full length, so only
        // the side opposite the hinge moves inwards: left, top, right and bottom hinges are 0, 1,
        // 2 and 3.
        const RECT& p = f.position;
        EXPECT_EQ(p.right - p.left, f.Width());
        EXPECT_EQ(p.bottom - p.top, f.Height());
        // The hinge edge stays where it was, the far edge comes nearer.
        if (hinge == 0) {
            EXPECT_TRUE(p.left == 0 && p.top == 0 && p.bottom == H && p.right < W) << Describe(p);
        }
        if (hinge == 1) {
            EXPECT_TRUE(p.left == 0 && p.top == 0 && p.right == W && p.bottom < H) << Describe(p);
        }
        if (hinge == 2) {
            EXPECT_TRUE(p.right == W && p.top == 0 && p.bottom == H && p.left > 0) << Describe(p);
        }
        if (hinge == 3) {
            EXPECT_TRUE(p.left == 0 && p.bottom == H && p.right == W && p.top > 0) << Describe(p);
        }
    }
    // Every pixel against the inverse projection solved per pixel in single precision.
    for (int hinge = 0; hinge < 4; ++hinge) {
        SCOPED_TRACE(hinge);
        const float angle = static_cast<float>(50 * 3.14159265358979323846 / 180);
        // d is the viewing distance of the projection: the picture's width for the side hinges,
        // its height for the top and bottom ones.
        const float s = std::sin(angle), c = std::cos(angle), w = W, h = H, d = hinge % 2 ? h : w;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        // The door is flat, so its projected extremes lie at its corners and four points give the
        // bounding box. X and Y are measured from the picture's centre, with Y pointing up.
        for (const auto& corner : {std::array<float, 2>{0, 0}, {w, 0}, {w, h}, {0, h}}) {
            const float x = corner[0], y = corner[1];
            // Depth grows with the distance from the hinge and is 0 on it, so 1 - z / d is 1 there
            // and the hinge edge keeps its size.
            const float z = hinge == 0   ? -s * x
                            : hinge == 1 ? -s * y
                            : hinge == 2 ? -s * (w - x)
                                         : -s * (h - y);
            const float X = hinge == 0 ? c * x - w / 2 : hinge == 2 ? w / 2 - c * (w - x) : x - w / 2;
            const float Y = hinge == 1 ? h / 2 - c * y : hinge == 3 ? c * (h - y) - h / 2 : h / 2 - y;
            minX = std::min(minX, X / (1 - z / d)), maxX = std::max(maxX, X / (1 - z / d));
            minY = std::min(minY, Y / (1 - z / d)), maxY = std::max(maxY, Y / (1 - z / d));
        }
        // Both edges are truncated to pixels before subtracting, which can differ by one from
        // truncating the difference. For hinge 0 at 50 degrees maxX is about 3.23, so f = 23 - 0
        // and g = 30 - 0.
        const int f = int(w / 2 + maxX) - int(w / 2 + minX), g = int(h / 2 - minY) - int(h / 2 - maxY);
        Frame door;
        RunEffect(door, EFFECT_GATE_3D, source, hinge, 50);
        ASSERT_EQ(door.Width(), f);
        ASSERT_EQ(door.Height(), g);
        int wrong = 0;
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < f; ++j) {
                // Sampling starts from the untruncated minX and maxY, not from the rounded frame
                // edge.
                const float X = minX + float(j), Y = maxY - float(i);
                float t = 0, x = 0, y = 0;
                // t is the depth z, found by solving the projection for it; multiplying by 1 - t /
                // d then undoes the perspective for the other coordinate. For hinge 0 column 10
                // has X = -10, so t = 10 / (-0.25 - 0.839) = -9.18 and x = 9.18 / 0.766 = 11.99,
                // which shows source column 11.
                if (hinge == 0) t = (w / 2 + X) / (X / d - c / s), x = -t / s, y = h / 2 - (1 - t / d) * Y;
                if (hinge == 1) t = (Y - h / 2) / (c / s + Y / d), y = -t / s, x = (1 - t / d) * X + w / 2;
                if (hinge == 2) t = (X - w / 2) / (c / s + X / d), x = t / s + w, y = h / 2 - (1 - t / d) * Y;
                if (hinge == 3) t = (h / 2 + Y) / (Y / d - c / s), y = t / s + h, x = (1 - t / d) * X + w / 2;
                // Conversion to int truncates towards zero, so values between -1 and 0 still land
                // on column or row 0 and count as inside.
                const bool inside = x > -1 && x < w && y > -1 && y < h;
                const Bytes4 expected = inside ? Pixel(source, int(x), int(y)) : Bytes4{};
                wrong += Pixel(door.image, j, i) != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
    // Along the left hinge the first column shows the source's first column.
    Frame f;
    RunEffect(f, EFFECT_GATE_3D, source, 0, 50);
    EXPECT_EQ(Pixel(f.image, 0, H / 2), Pixel(source, 0, H / 2));
    ReleaseBitmapBlock(source);
}

TEST(MovingPictures, ThawingIsTheMosaicOfItsBlockSize) {
    BITMAPINFOHEADER* source = Picture32(W, H);
    for (const long p : {0L, 2L, 50L, 100L}) {
        SCOPED_TRACE(p);
        Frame f;
        RunEffect(f, EFFECT_THAWING, source, p, 0);
        ASSERT_EQ(f.result, 1);
        EXPECT_TRUE(SameRect(f.position, RECT{0, 0, W, H}));
        // The percentage becomes a block size clamped to 1..H: p = 0 and p = 2 both give 0 and are
        // raised to 1, 50 gives 20, and 100 gives 40, which is cut to 30.
        BITMAPINFOHEADER* mosaic = Mosaic32BitsDIB(source, std::max(1L, std::min<long>(p * 40 / 100, H)));
        EXPECT_EQ(0, std::memcmp(Bytes(f.image) + 40, Bytes(mosaic) + 40, 4u * W * H));
        ReleaseBitmapBlock(mosaic);
    }
    ReleaseBitmapBlock(source);
}

}  // namespace
}  // namespace kivtest
