// Regions against brute-force pixel sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

using namespace KivImageTransform;

namespace {

// Pixels of a window, one byte each, for brute-force comparison.
struct PixelSet {
    // The window is half-open like any RECT, and pixels are addressed by their absolute
    // coordinates rather than by their offset into the window.
    RECT window;
    std::vector<unsigned char> on;

    // The vector starts out zeroed, so a new set is empty. The window must have right >= left and
    // bottom >= top, because the product is used as an unsigned size.
    explicit PixelSet(const RECT& w)
        : window(w), on(static_cast<std::size_t>(w.right - w.left) * (w.bottom - w.top)) {}
    // Row-major lookup with no bounds check, so callers must clip to the window first. With
    // kWindow, 56 pixels wide, pixel (0, 0) is byte 8 * 56 + 8 = 456.
    unsigned char& At(int x, int y) {
        return on[static_cast<std::size_t>(y - window.top) * (window.right - window.left) +
                  (x - window.left)];
    }
    // Builds the expected set by asking the predicate about each pixel. Results are stored as
    // exactly 0 or 1, the same values Read stores, so that ExpectSame can compare bytes directly.
    template <class Pred>
    static PixelSet Of(const RECT& w, Pred pred) {
        PixelSet s(w);
        for (int y = w.top; y < w.bottom; ++y)
            for (int x = w.left; x < w.right; ++x) s.At(x, y) = pred(x, y) ? 1 : 0;
        return s;
    }
};

// Reads a region through its rectangle list, checking the banded form on the way:
// rectangles sorted by band then x, spans in a band disjoint and not touching,
// touching bands with equal spans merged.
PixelSet Read(HRGN rgn, const RECT& window) {
    PixelSet s(window);
    // A null buffer asks only for the size in bytes; the second call must then report writing
    // exactly that many.
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<unsigned char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(GetRegionData(rgn, size, data), size);
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    // Each band is kept as a flat list left, right, left, right, so two bands have equal spans
    // exactly when their vectors are equal. bandBox holds the first rectangle of each band, and
    // only its top and bottom speak for the whole band.
    std::vector<std::vector<LONG>> bands;
    std::vector<RECT> bandBox;
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        const RECT& r = rects[i];
        EXPECT_LT(r.left, r.right);
        EXPECT_LT(r.top, r.bottom);
        // A change of top starts a new band. The rectangles of one band must share both top and
        // bottom, which the else branch checks.
        if (bands.empty() || bandBox.back().top != r.top) {
            if (!bandBox.empty()) {
                // Equality is allowed here: bands may touch, as long as they do not overlap.
                EXPECT_LE(bandBox.back().bottom, r.top);
            }
            bands.emplace_back();
            bandBox.push_back(r);
        } else {
            EXPECT_EQ(bandBox.back().bottom, r.bottom);
            // Strictly less, because back() is the previous span's right edge. Spans [0, 4) and
            // [4, 8) in one band would fail, since the canonical form is the single span [0, 8).
            EXPECT_LT(bands.back().back(), r.left);
        }
        bands.back().push_back(r.left);
        bands.back().push_back(r.right);
        // Clipping keeps At within its vector. It also means that pixels of the region outside the
        // window are dropped without a failure, so the window has to be larger than the shapes
        // tested.
        for (int y = std::max(r.top, window.top); y < std::min(r.bottom, window.bottom); ++y)
            for (int x = std::max(r.left, window.left); x < std::min(r.right, window.right); ++x)
                s.At(x, y) = 1;
    }
    // Equal spans are fine when there is a gap between the bands. Only bands that touch could have
    // been written as one, and a list that leaves them split is not canonical.
    for (std::size_t b = 1; b < bands.size(); ++b) {
        EXPECT_FALSE(bandBox[b - 1].bottom == bandBox[b].top && bands[b - 1] == bands[b])
            << "touching bands with equal spans left unmerged";
    }
    return s;
}

// Both sets must cover the same window, as the byte index is turned back into coordinates through
// the expected one: index 456 in kWindow is column 8, row 8, or pixel (0, 0). ASSERT_EQ returns
// from this helper at the first difference, which limits the output to one pixel, but the calling
// test carries on.
void ExpectSame(const PixelSet& got, const PixelSet& want, const char* what) {
    const int w = want.window.right - want.window.left;
    for (std::size_t i = 0; i < want.on.size(); ++i) {
        ASSERT_EQ(got.on[i], want.on[i]) << what << " at (" << want.window.left + int(i) % w << ", "
                                         << want.window.top + int(i) / w << ")";
    }
}

// Tests the pixel centre against the ellipse inscribed in the box. In a 4x4 box, pixel (1, 0)
// gives 0.25^2 + 0.75^2 = 0.625 and is inside. A box of zero width or height divides a nonzero
// half-integer by zero, which gives an infinity, so the comparison is false and the shape is
// empty.
bool InEllipse(const RECT& r, int x, int y) {
    const double a = 0.5 * (r.right - r.left), b = 0.5 * (r.bottom - r.top);
    const double dx = (x + 0.5 - (r.left + a)) / a, dy = (y + 0.5 - (r.top + b)) / b;
    return dx * dx + dy * dy < 1;
}

// Winding number / crossing parity of a pixel centre, counting the edges crossed
// at or left of it (so left edges are inside, right edges outside).
bool InPolygon(const std::vector<POINT>& pts, int mode, int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    int winding = 0, crossings = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        POINT p = pts[i], q = pts[(i + 1) % pts.size()];
        int dir = 1;
        // A horizontal edge never crosses the horizontal line through a pixel centre, so it adds
        // nothing to either count.
        if (p.y == q.y) continue;
        // Turns the edge so that p is its upper end, and keeps the original direction in dir: +1
        // for an edge drawn downwards, -1 for one drawn upwards.
        if (p.y > q.y) {
            std::swap(p, q);
            dir = -1;
        }
        // Vertices are integers and py lies halfway between two of them, so the line never passes
        // through a vertex and a corner shared by two edges cannot be counted twice.
        if (py < p.y || py >= q.y) continue;
        // py is a double and comes first in the product, so the division is not an integer one and
        // the crossing keeps its fraction.
        const double cx = p.x + (py - p.y) * (q.x - p.x) / (q.y - p.y);
        // For a square from x = 0 to 4, the centre 3.5 has passed only the left edge and is
        // inside, while 4.5 has passed both and their directions cancel.
        if (cx <= px) {
            winding += dir;
            ++crossings;
        }
    }
    return mode == WINDING ? winding != 0 : (crossings & 1) != 0;
}

// The shapes compared in this window have coordinates between -6 and 45, which leaves a margin on
// each side where stray pixels show up as differences.
const RECT kWindow{-8, -8, 48, 48};

// NULLREGION, SIMPLEREGION or COMPLEXREGION of a brute-force pixel set, and its
// bounding box (all zero when empty).
struct Summary {
    int kind;
    RECT box;
};

// The set must have been built on kWindow, since that is the range scanned here.
Summary Summarize(PixelSet& s) {
    int count = 0;
    // The box starts inside out, so the first pixel found sets all four sides: for (2, 3) alone
    // the minima and maxima give {2, 3, 3, 4}.
    RECT box{kWindow.right, kWindow.bottom, kWindow.left, kWindow.top};
    for (int y = kWindow.top; y < kWindow.bottom; ++y)
        for (int x = kWindow.left; x < kWindow.right; ++x)
            if (s.At(x, y)) {
                ++count;
                box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                       std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
            }
    if (count == 0) return {NULLREGION, RECT{0, 0, 0, 0}};
    // The box is tight, so the set is one rectangle exactly when it fills the box. Three pixels of
    // a 2x2 box count 3 against an area of 4 and are complex.
    const bool simple = count == (box.right - box.left) * (box.bottom - box.top);
    return {simple ? SIMPLEREGION : COMPLEXREGION, box};
}

// Pairs a region with an independent definition of its pixels. The caller owns the region that
// make returns and must delete it.
struct ShapeCase {
    const char* name;
    std::function<HRGN()> make;
    std::function<bool(int, int)> inside;
};

}  // namespace

TEST(Region, ShapesMatchPointTests) {
    const std::vector<POINT> star{{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    const std::vector<POINT> tri{{3, 2}, {37, 11}, {12, 33}};
    const ShapeCase cases[] = {
        {"rect", [] { return CreateRectRgn(2, 3, 12, 9); },
         [](int x, int y) { return x >= 2 && x < 12 && y >= 3 && y < 9; }},
        {"reversed rect", [] { return CreateRectRgn(12, 9, 2, 3); },
         [](int x, int y) { return x >= 2 && x < 12 && y >= 3 && y < 9; }},
        {"empty rect", [] { return CreateRectRgn(5, 5, 5, 9); }, [](int, int) { return false; }},
        {"circle", [] { return CreateEllipticRgn(0, 0, 10, 10); },
         [](int x, int y) {
             return InEllipse(RECT{0, 0, 10, 10}, x, y);
         }},
        {"ellipse", [] { return CreateEllipticRgn(-3, 4, 40, 21); },
         [](int x, int y) {
             return InEllipse(RECT{-3, 4, 40, 21}, x, y);
         }},
        {"thin ellipse", [] { return CreateEllipticRgn(1, 1, 30, 2); },
         [](int x, int y) {
             return InEllipse(RECT{1, 1, 30, 2}, x, y);
         }},
        {"round rect", [] { return CreateRoundRectRgn(0, 0, 30, 20, 10, 8); },
         [](int x, int y) {
             if (x < 0 || x >= 30 || y < 0 || y >= 20) return false;
             // The corner ellipses are 10 x 8, so their half axes are 5 and 4 and their centres
             // lie at x = 5 or 25 and y = 4 or 16. The value -1 marks a column or row outside the
             // corner strips; a pixel with either one is in the straight-sided part and is inside.
             const int cx = x < 5 ? 5 : x >= 25 ? 25 : -1, cy = y < 4 ? 4 : y >= 16 ? 16 : -1;
             if (cx < 0 || cy < 0) return true;
             // For pixel (0, 0) this gives (-0.9)^2 + (-0.875)^2, about 1.58, so it is cut off;
             // pixel (2, 1) gives about 0.64 and stays.
             const double dx = (x + 0.5 - cx) / 5, dy = (y + 0.5 - cy) / 4;
             return dx * dx + dy * dy < 1;
         }},
        {"triangle", [&] { return CreatePolygonRgn(tri.data(), 3, ALTERNATE); },
         [&](int x, int y) { return InPolygon(tri, ALTERNATE, x, y); }},
        {"star alternate", [&] { return CreatePolygonRgn(star.data(), 5, ALTERNATE); },
         [&](int x, int y) { return InPolygon(star, ALTERNATE, x, y); }},
        {"star winding", [&] { return CreatePolygonRgn(star.data(), 5, WINDING); },
         [&](int x, int y) { return InPolygon(star, WINDING, x, y); }},
    };
    for (const ShapeCase& c : cases) {
        HRGN rgn = c.make();
        ASSERT_NE(rgn, nullptr) << c.name;
        ExpectSame(Read(rgn, kWindow), PixelSet::Of(kWindow, c.inside), c.name);
        // PtInRegion is checked separately because the comparison above sees only the rectangle
        // list, and the two queries have to agree.
        for (int y = kWindow.top; y < kWindow.bottom; ++y)
            for (int x = kWindow.left; x < kWindow.right; ++x)
                ASSERT_EQ(PtInRegion(rgn, x, y) != 0, c.inside(x, y)) << c.name;
        DeleteObject(rgn);
    }
}

// Small shapes worked out by hand at pixel centres, as exact rectangle lists:
// the corner centres of a 3x3 box lie inside its ellipse ((2/3)^2 * 2 < 1),
// those of a 4x4 box do not; a polygon's right edge is outside.
TEST(Region, TinyShapesByHand) {
    // In row 0 the slanted edge passes the centre line y = 0.5 at x = 5, and the right edge is at
    // x = 10, so the centres 5.5 to 9.5 are inside and the row is [5, 10).
    const POINT thin[] = {{0, 0}, {10, 0}, {10, 1}};
    // Closing a two-point polygon gives the same edge down and back up. The crossings cancel, and
    // the result is an empty region rather than a null handle.
    const POINT segment[] = {{0, 0}, {10, 10}};
    // The same square is traced twice in the same direction. An inner pixel has two crossings to
    // its left, an even number, so ALTERNATE leaves it out, while its winding number is 2 in
    // magnitude and WINDING keeps it.
    const POINT twice[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const struct {
        const char* name;
        std::function<HRGN()> make;
        std::vector<RECT> rects;
    } cases[] = {
        {"ellipse 1x1", [] { return CreateEllipticRgn(0, 0, 1, 1); }, {{0, 0, 1, 1}}},
        {"ellipse 2x2", [] { return CreateEllipticRgn(0, 0, 2, 2); }, {{0, 0, 2, 2}}},
        {"ellipse 3x1", [] { return CreateEllipticRgn(0, 0, 3, 1); }, {{0, 0, 3, 1}}},
        {"ellipse 3x3", [] { return CreateEllipticRgn(0, 0, 3, 3); }, {{0, 0, 3, 3}}},
        {"ellipse 4x4",
         [] { return CreateEllipticRgn(0, 0, 4, 4); },
         {{1, 0, 3, 1}, {0, 1, 4, 3}, {1, 3, 3, 4}}},
        {"round rect as ellipse",
         [] { return CreateRoundRectRgn(0, 0, 6, 6, 6, 6); },
         {{1, 0, 5, 1}, {0, 1, 6, 5}, {1, 5, 5, 6}}},
        {"empty ellipse", [] { return CreateEllipticRgn(0, 0, 1, 0); }, {}},
        {"thin triangle", [&] { return CreatePolygonRgn(thin, 3, ALTERNATE); }, {{5, 0, 10, 1}}},
        {"two points", [&] { return CreatePolygonRgn(segment, 2, WINDING); }, {}},
        {"square twice, alternate", [&] { return CreatePolygonRgn(twice, 8, ALTERNATE); }, {}},
        {"square twice, winding", [&] { return CreatePolygonRgn(twice, 8, WINDING); }, {{0, 0, 4, 4}}},
    };
    for (const auto& c : cases) {
        HRGN rgn = c.make();
        ASSERT_NE(rgn, nullptr) << c.name;
        std::vector<char> buffer(GetRegionData(rgn, 0, nullptr));
        auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
        ASSERT_EQ(GetRegionData(rgn, DWORD(buffer.size()), data), buffer.size()) << c.name;
        // The exact number of rectangles is required, not just the same pixels. This has to be an
        // ASSERT because the loop below indexes the returned list by the expected count.
        ASSERT_EQ(data->rdh.nCount, c.rects.size()) << c.name;
        const auto* got = reinterpret_cast<const RECT*>(data->Buffer);
        for (std::size_t i = 0; i < c.rects.size(); ++i)
            EXPECT_TRUE(EqualRect(&got[i], &c.rects[i])) << c.name << " rectangle " << i;
        RECT box;
        // The expected lists are already in minimal banded form, so more than one rectangle means
        // a complex region.
        const int kind = c.rects.empty() ? NULLREGION : c.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
        EXPECT_EQ(GetRgnBox(rgn, &box), kind) << c.name;
        DeleteObject(rgn);
    }
}

TEST(Region, StarFillModesDiffer) {
    const POINT star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
    // The line through this pixel's centre at y = 20.5 meets two edges to its left, at about x =
    // 8.7 and 13.5, both drawn upwards. That makes two crossings, which is even, and a winding
    // number of -2, which is not zero.
    EXPECT_FALSE(PtInRegion(alt, 20, 20));  // the pentagon in the middle
    EXPECT_TRUE(PtInRegion(wind, 20, 20));
    // 7 is neither fill mode, so no region is made and there is no handle to delete.
    EXPECT_EQ(CreatePolygonRgn(star, 5, 7), nullptr);
    DeleteObject(alt);
    DeleteObject(wind);
}

TEST(Region, RandomCombinationsMatchBruteForce) {
    // The fixed seed makes a failure repeatable. The generator's numbers are set by the standard,
    // but the way the distribution maps them is not, so another standard library may test
    // different shapes.
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> coord(-6, 44);
    // A random region: the exclusive-or of a few rectangles, ellipses and
    // polygons (either fill mode), with its truth computed from the shapes.
    auto randomRegion = [&](std::function<bool(int, int)>& pred) {
        const int n = 1 + static_cast<int>(rng() % 4);
        HRGN acc = CreateRectRgn(0, 0, 0, 0);
        std::vector<std::function<bool(int, int)>> shapes;
        for (int i = 0; i < n; ++i) {
            // The braces matter: initializers in a braced list are evaluated from left to right,
            // so the random draws have a defined order.
            RECT r{coord(rng), coord(rng), coord(rng), coord(rng)};
            // The rectangle predicate below uses PtInRect, which holds for no point when the sides
            // are reversed. Equal sides are left alone, so empty pieces also take part.
            if (r.left > r.right) std::swap(r.left, r.right);
            if (r.top > r.bottom) std::swap(r.top, r.bottom);
            // Values 2 and 3 both fall through to the rectangle, so about half the pieces are
            // rectangles.
            const int kind = static_cast<int>(rng() % 4);
            HRGN piece = nullptr;
            if (kind == 0) {
                piece = CreateEllipticRgnIndirect(&r);
                shapes.push_back([r](int x, int y) { return InEllipse(r, x, y); });
            } else if (kind == 1) {
                std::vector<POINT> pts(3 + rng() % 4);
                for (POINT& p : pts) p = POINT{coord(rng), coord(rng)};
                const int mode = rng() % 2 ? WINDING : ALTERNATE;
                piece = CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), mode);
                // The points are captured by value because the predicate outlives both this loop
                // and the call that builds it.
                shapes.push_back([pts, mode](int x, int y) { return InPolygon(pts, mode, x, y); });
            } else {
                piece = CreateRectRgnIndirect(&r);
                shapes.push_back([r](int x, int y) { return PtInRect(&r, POINT{x, y}) != 0; });
            }
            CombineRgn(acc, acc, piece, RGN_XOR);
            DeleteObject(piece);
        }
        // Toggles once for each shape that holds the pixel, matching the RGN_XOR above: a pixel in
        // two of three shapes ends up outside. The shapes are copied in, as the local vector is
        // gone when the caller uses the predicate.
        pred = [shapes](int x, int y) {
            bool in = false;
            for (const auto& inside : shapes) in ^= inside(x, y);
            return in;
        };
        // The caller takes ownership of the region.
        return acc;
    };
    const int modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY};
    for (int round = 0; round < 150; ++round) {
        std::function<bool(int, int)> inA, inB;
        HRGN a = randomRegion(inA), b = randomRegion(inB);
        for (int mode : modes) {
            auto want = [&](int x, int y) {
                const bool p = inA(x, y), q = inB(x, y);
                switch (mode) {
                    case RGN_AND:
                        return p && q;
                    case RGN_OR:
                        return p || q;
                    case RGN_XOR:
                        return p != q;
                    case RGN_DIFF:
                        return p && !q;
                    default:
                        return p;
                }
            };
            PixelSet expected = PixelSet::Of(kWindow, want);
            // CombineRgn writes into an existing region, so an empty one is created to receive the
            // result.
            HRGN out = CreateRectRgn(0, 0, 0, 0);
            const int kind = CombineRgn(out, a, b, mode);
            ExpectSame(Read(out, kWindow), expected, "combine");
            // The same through a destination that is the first source.
            HRGN inPlace = CreateRectRgn(0, 0, 0, 0);
            // Reloads the scratch region, since each of the calls below overwrites it. The results
            // are compared with out, which has just been checked pixel by pixel, so EqualRgn is
            // enough here.
            CombineRgn(inPlace, a, nullptr, RGN_COPY);
            EXPECT_EQ(CombineRgn(inPlace, inPlace, b, mode), kind);
            EXPECT_TRUE(EqualRgn(inPlace, out));
            // A destination that is the second source.
            CombineRgn(inPlace, b, nullptr, RGN_COPY);
            EXPECT_EQ(CombineRgn(inPlace, a, inPlace, mode), kind);
            EXPECT_TRUE(EqualRgn(inPlace, out));
            // One region as destination and both sources: itself, or nothing for
            // XOR and DIFF.
            const bool keeps = mode != RGN_XOR && mode != RGN_DIFF;
            PixelSet self = PixelSet::Of(kWindow, [&](int x, int y) { return keeps && inA(x, y); });
            CombineRgn(inPlace, a, nullptr, RGN_COPY);
            EXPECT_EQ(CombineRgn(inPlace, inPlace, inPlace, mode), Summarize(self).kind);
            ExpectSame(Read(inPlace, kWindow), self, "self combine");
            RECT box;
            // The kind is checked twice, as returned by CombineRgn and as reported by GetRgnBox.
            // An empty result must also have an all-zero box.
            const Summary sum = Summarize(expected);
            EXPECT_EQ(GetRgnBox(out, &box), sum.kind);
            EXPECT_EQ(kind, sum.kind);
            EXPECT_TRUE(EqualRect(&box, &sum.box));
            DeleteObject(out);
            DeleteObject(inPlace);
        }
        DeleteObject(a);
        DeleteObject(b);
    }
}

TEST(Region, RandomPolygonsMatchPointTests) {
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> coord(-5, 45);
    for (int round = 0; round < 200; ++round) {
        // Three to ten random points, so edges may cross each other. Both fill modes run on the
        // same points, because that is where they differ.
        std::vector<POINT> pts(3 + rng() % 8);
        for (POINT& p : pts) p = POINT{coord(rng), coord(rng)};
        for (int mode : {ALTERNATE, WINDING}) {
            HRGN rgn = CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), mode);
            ExpectSame(Read(rgn, kWindow),
                       PixelSet::Of(kWindow, [&](int x, int y) { return InPolygon(pts, mode, x, y); }),
                       mode == WINDING ? "winding polygon" : "alternate polygon");
            DeleteObject(rgn);
        }
    }
}

TEST(Region, ExtCreateRegionUnitesRectangleList) {
    // Room for the 32-byte header and 100 rectangles of 16 bytes: 32 + 100 * 16 = 1632.
    std::vector<unsigned char> buffer(1632);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    // The first two rectangles overlap, the next two touch and must come back as the single span
    // [10, 12), and the last has no width and must add nothing.
    const RECT rects[] = {{0, 0, 4, 2}, {2, 1, 6, 5}, {10, 0, 11, 1}, {11, 0, 12, 1}, {3, 3, 3, 9}};
    data->rdh = RGNDATAHEADER{32, RDH_RECTANGLES, 5, 0, RECT{0, 0, 12, 5}};
    std::memcpy(data->Buffer, rects, sizeof rects);
    HRGN rgn = ExtCreateRegion(nullptr, 1632, data);
    ASSERT_NE(rgn, nullptr);
    ExpectSame(Read(rgn, kWindow),
               PixelSet::Of(kWindow,
                            [&](int x, int y) {
                                for (const RECT& r : rects)
                                    if (PtInRect(&r, POINT{x, y})) return true;
                                return false;
                            }),
               "rectangle list");
    DeleteObject(rgn);

    struct Bad {
        DWORD size, type, count, bytes;
    };
    // Each row departs from the accepted header in one value: the header size, the type, a count
    // of 101 that would need 32 + 101 * 16 = 1648 bytes, and a length of 40 where five rectangles
    // need 112.
    const Bad bad[] = {{31, 1, 5, 1632}, {32, 2, 5, 1632}, {32, 1, 101, 1632}, {32, 1, 5, 40}};
    for (const Bad& b : bad) {
        data->rdh.dwSize = b.size;
        data->rdh.iType = b.type;
        data->rdh.nCount = b.count;
        EXPECT_EQ(ExtCreateRegion(nullptr, b.bytes, data), nullptr) << b.size << " " << b.count;
    }
}

TEST(Region, QueriesAndMoves) {
    HRGN rgn = CreateRectRgn(0, 0, 10, 10);
    HRGN hole = CreateRectRgn(3, 3, 6, 6);
    EXPECT_EQ(CombineRgn(rgn, rgn, hole, RGN_DIFF), COMPLEXREGION);
    // The square across starts in the hole at (5, 5) but also covers (6, 6), which belongs to the
    // region, and one shared pixel is enough for RectInRegion.
    const RECT inHole{3, 3, 6, 6}, across{5, 5, 7, 7}, moved{-5, 100, 5, 110};
    EXPECT_FALSE(RectInRegion(rgn, &inHole));
    EXPECT_TRUE(RectInRegion(rgn, &across));
    EXPECT_EQ(OffsetRgn(rgn, -5, 100), COMPLEXREGION);
    RECT box;
    GetRgnBox(rgn, &box);
    EXPECT_TRUE(EqualRect(&box, &moved));
    // Undoing the move by (-5, 100) takes this point to (4, 4), inside the hole, so the hole must
    // have moved with the outline. The next point goes back to the corner (0, 0).
    EXPECT_FALSE(PtInRegion(rgn, -1, 104));
    EXPECT_TRUE(PtInRegion(rgn, -5, 100));
    EXPECT_TRUE(SetRectRgn(rgn, 1, 2, 3, 4));
    EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
    // Only RGN_COPY may leave out the second source, and 9 is not a mode. The header checks at the
    // end also show that these two failures left the rectangle {1, 2, 3, 4} in place.
    EXPECT_EQ(CombineRgn(rgn, rgn, nullptr, RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(rgn, rgn, hole, 9), ERROR);
    // A buffer too small for the header and one rectangle: 0, nothing written.
    std::vector<char> small(47, 0x5A), enough(48);
    EXPECT_EQ(GetRegionData(rgn, 47, reinterpret_cast<RGNDATA*>(small.data())), 0u);
    EXPECT_EQ(small, std::vector<char>(47, 0x5A));
    EXPECT_EQ(GetRegionData(rgn, 0, nullptr), 48u);
    auto* data = reinterpret_cast<RGNDATA*>(enough.data());
    ASSERT_EQ(GetRegionData(rgn, 48, data), 48u);
    const RECT small_box{1, 2, 3, 4};
    EXPECT_EQ(data->rdh.dwSize, 32u);
    EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
    EXPECT_EQ(data->rdh.nCount, 1u);
    // nRgnSize counts only the rectangles, 16 bytes for one, while the size returned by
    // GetRegionData includes the 32-byte header.
    EXPECT_EQ(data->rdh.nRgnSize, 16u);
    EXPECT_TRUE(EqualRect(&data->rdh.rcBound, &small_box));
    DeleteObject(rgn);
    DeleteObject(hole);
}

// Offsets that would carry a coordinate past the LONG range are refused and leave
// the region as it was; offsets that just fit are taken.
TEST(Region, OffsetsBeyondTheCoordinateRangeAreRefused) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    // The region spans [-10, 10) x [-20, 20) with a hole in the middle.
    const struct {
        int dx, dy;
        bool fits;
    } cases[] = {
        {kMax - 10, 0, true}, {kMax - 9, 0, false},  {kMin + 10, 0, true}, {kMin + 9, 0, false},
        {0, kMax - 20, true}, {0, kMax - 19, false}, {0, kMin + 20, true}, {0, kMin + 19, false},
        {kMax, kMax, false},  {kMin, kMin, false},
    };
    auto bytes = [](HRGN rgn) {
        std::vector<char> b(GetRegionData(rgn, 0, nullptr));
        GetRegionData(rgn, static_cast<DWORD>(b.size()), reinterpret_cast<RGNDATA*>(b.data()));
        return b;
    };
    for (const auto& c : cases) {
        HRGN rgn = CreateRectRgn(-10, -20, 10, 20);
        HRGN hole = CreateRectRgn(-2, -2, 2, 2);
        CombineRgn(rgn, rgn, hole, RGN_DIFF);
        const std::vector<char> before = bytes(rgn);
        EXPECT_EQ(OffsetRgn(rgn, c.dx, c.dy), c.fits ? COMPLEXREGION : ERROR) << c.dx << " " << c.dy;
        RECT box;
        GetRgnBox(rgn, &box);
        if (c.fits) {
            // Subtracting in 64 bits keeps a wrong result from overflowing the check itself: a box
            // left unmoved at 10 minus kMin + 10 is 2^31, which does not fit an int.
            EXPECT_EQ(std::int64_t{box.right} - c.dx, 10) << c.dx << " " << c.dy;
            EXPECT_EQ(std::int64_t{box.top} - c.dy, -20) << c.dx << " " << c.dy;
        } else {
            // The whole region data is compared, so a move that failed halfway and shifted only
            // some rectangles would be caught even if the box were unchanged.
            EXPECT_EQ(bytes(rgn), before) << c.dx << " " << c.dy;
        }
        DeleteObject(rgn);
        DeleteObject(hole);
    }
}

// Unions of rectangles that reach the ends of the LONG range: the right set, box and
// kind, with areas and boxes up to (2^32 - 1)^2 pixels. Each list is united into one
// region in turn, in place, as the flood fills do.
TEST(Region, RectanglesAcrossTheWholeCoordinateRange) {
    constexpr LONG kMin = std::numeric_limits<LONG>::min(), kMax = std::numeric_limits<LONG>::max();
    std::vector<RECT> dots;  // 41 one-pixel spans on row 0: more than one pending level
    for (LONG x = 0; x < 82; x += 2) dots.push_back(RECT{x, 0, x + 1, 1});
    // Puts the dots first, so that the large rectangles are united into a region that already has
    // many spans.
    auto with = [&](std::vector<RECT> rects) {
        rects.insert(rects.begin(), dots.begin(), dots.end());
        return rects;
    };
    // Right and bottom are exclusive, so the last pixel that can belong to a region is kMax - 1.
    // The width kMax - kMin is 2^32 - 1 and does not fit a LONG.
    const RECT wide{kMin, 0, kMax, 1}, plane{kMin, kMin, kMax, kMax};
    const struct {
        const char* name;
        std::vector<RECT> rects;
        int kind;
        RECT box;
    } cases[] = {
        {"dots, then a full-width row", with({wide}), SIMPLEREGION, wide},
        {"the plane", {plane}, SIMPLEREGION, plane},
        {"dots, then the plane twice", with({plane, plane}), SIMPLEREGION, plane},
        {"left and right halves", {{kMin, kMin, 0, kMax}, {0, kMin, kMax, kMax}}, SIMPLEREGION, plane},
        {"top and bottom halves", with({{kMin, kMin, kMax, 0}, {kMin, 0, kMax, kMax}}), SIMPLEREGION, plane},
        {"two rows apart", with({{kMin, kMin, kMax, 0}, {kMin, 1, kMax, kMax}}), COMPLEXREGION, plane},
        {"dots, then a row that misses the last pixel",
         with({{kMin, 0, kMax - 1, 1}, {kMax - 1, 0, kMax, 2}}), COMPLEXREGION, RECT{kMin, 0, kMax, 2}},
    };
    // Takes 64-bit coordinates because the probes below step one pixel outside rectangles that
    // already end at the limits.
    auto inList = [](const std::vector<RECT>& rects, std::int64_t x, std::int64_t y) {
        for (const RECT& r : rects)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    for (const auto& c : cases) {
        HRGN acc = CreateRectRgn(0, 0, 0, 0);
        // Keeps the kind returned by the last union, which is the one the table describes.
        int kind = ERROR;
        for (const RECT& r : c.rects) {
            HRGN piece = CreateRectRgnIndirect(&r);
            kind = CombineRgn(acc, acc, piece, RGN_OR);
            DeleteObject(piece);
        }
        EXPECT_EQ(kind, c.kind) << c.name;
        RECT box;
        EXPECT_EQ(GetRgnBox(acc, &box), c.kind) << c.name;
        EXPECT_TRUE(EqualRect(&box, &c.box)) << c.name;
        // Every corner of every rectangle and the pixels just outside it.
        for (const RECT& r : c.rects) {
            for (std::int64_t x : {std::int64_t{r.left} - 1, std::int64_t{r.left}, std::int64_t{r.right} - 1,
                                   std::int64_t{r.right}}) {
                for (std::int64_t y : {std::int64_t{r.top} - 1, std::int64_t{r.top},
                                       std::int64_t{r.bottom} - 1, std::int64_t{r.bottom}}) {
                    // A probe such as kMin - 1 has no LONG value and cannot be passed to
                    // PtInRegion, so it is skipped.
                    if (x < kMin || x > kMax || y < kMin || y > kMax) continue;
                    EXPECT_EQ(PtInRegion(acc, static_cast<int>(x), static_cast<int>(y)) != FALSE,
                              inList(c.rects, x, y))
                        << c.name << " at " << x << ", " << y;
                }
            }
        }
        DeleteObject(acc);
    }
    // A full-width row less one pixel, and the rest of the other modes at full range.
    HRGN row = CreateRectRgnIndirect(&wide), dot = CreateRectRgn(5, 0, 6, 1), out = CreateRectRgn(0, 0, 0, 0);
    // Taking pixel 5 out of the row leaves two spans. The dot lies wholly within the row, so
    // RGN_XOR below gives the same set, and RGN_AND gives just the dot.
    EXPECT_EQ(CombineRgn(out, row, dot, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(out, 5, 0));
    EXPECT_TRUE(PtInRegion(out, kMin, 0));
    EXPECT_TRUE(PtInRegion(out, kMax - 1, 0));
    EXPECT_EQ(CombineRgn(out, row, dot, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(out, row, dot, RGN_XOR), COMPLEXREGION);
    for (HRGN r : {row, dot, out}) DeleteObject(r);
    // The widest ellipse and rounded rectangle sizes do not overflow (both are empty
    // or flat here; their rows are not enumerated).
    HRGN flat = CreateRoundRectRgn(kMin, 0, kMax, 0, kMin, kMin);
    ASSERT_NE(flat, nullptr);
    RECT flatBox;
    EXPECT_EQ(GetRgnBox(flat, &flatBox), NULLREGION);
    DeleteObject(flat);
}

// Uniting many small batches in turn, as the flood fills do, in scattered and in
// row order; also checks that two halves of a rectangle report a simple region.
TEST(Region, BatchedUnionsMatchBruteForce) {
    for (int order = 0; order < 2; ++order) {
        std::mt19937 rng(5 + order);
        PixelSet want(kWindow);
        HRGN acc = CreateRectRgn(0, 0, 0, 0);
        for (int batch = 0; batch < 60; ++batch) {
            std::vector<RECT> rects;
            for (int i = 0; i < 20; ++i) {
                // In row order, 60 batches of 20 run through k = 0 to 1199 and fill rows 0 to 29.
                // In scattered order k reaches 1999, and the modulo below folds rows 40 to 49 back
                // onto 0 to 9, so pixels are also united more than once.
                const int k = order ? batch * 20 + i : static_cast<int>(rng() % 2000);
                const int x = k % 40, y = (k / 40) % 40;
                // Leaves out every third pixel along each row, shifted from row to row, so the
                // spans cannot all merge and the region stays complex.
                if ((x + y) % 3 == 0) continue;
                rects.push_back(RECT{x, y, x + 1, y + 1});
                want.At(x, y) = 1;
            }
            // The buffer has room for one rectangle more than the list holds, so the length passed
            // to ExtCreateRegion is larger than the count needs and must still be accepted.
            std::vector<unsigned char> buffer(32 + 16 * rects.size() + 16);
            auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
            data->rdh = RGNDATAHEADER{32, RDH_RECTANGLES, DWORD(rects.size()), 0, RECT{0, 0, 40, 40}};
            std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
            HRGN piece = ExtCreateRegion(nullptr, DWORD(buffer.size()), data);
            // The kind is compared after each batch, not just at the end, so intermediate states
            // of the growing union are checked too.
            EXPECT_EQ(CombineRgn(acc, acc, piece, RGN_OR), Summarize(want).kind);
            DeleteObject(piece);
        }
        ExpectSame(Read(acc, kWindow), want, "batched union");
        DeleteObject(acc);
    }
    HRGN top = CreateRectRgn(0, 0, 500, 3), bottom = CreateRectRgn(0, 3, 500, 9);
    HRGN acc = CreateRectRgn(0, 0, 0, 0);
    // Lays 250 separate dots on row 1. The top half then covers them all and must leave one
    // rectangle, and the bottom half touches it at y = 3 with the same span and must merge with
    // it.
    for (int x = 0; x < 500; x += 2) {
        HRGN dot = CreateRectRgn(x, 1, x + 1, 2);
        CombineRgn(acc, acc, dot, RGN_OR);
        DeleteObject(dot);
    }
    EXPECT_EQ(CombineRgn(acc, acc, top, RGN_OR), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(acc, acc, bottom, RGN_OR), SIMPLEREGION);
    RECT box;
    const RECT whole{0, 0, 500, 9};
    GetRgnBox(acc, &box);
    EXPECT_TRUE(EqualRect(&box, &whole));
    for (HRGN r : {top, bottom, acc}) DeleteObject(r);
}

// The rectangle helpers: half-open rectangles, empty results all zero.
TEST(Rectangles, HelpersFollowTheHalfOpenConvention) {
    RECT r{9, 9, 9, 9};
    ASSERT_TRUE(SetRect(&r, 5, 1, 2, 3));  // stored as given, right below left
    const RECT asGiven{5, 1, 2, 3};
    EXPECT_TRUE(EqualRect(&r, &asGiven));
    EXPECT_TRUE(IsRectEmpty(&r));

    // The touching square shares only the line x = 4 with the first, which is no common pixel. The
    // empty rectangle has a height but no width, and still counts as empty.
    const RECT a{0, 0, 4, 4}, overlap{2, 2, 6, 6}, touching{4, 0, 8, 4}, empty{1, 1, 1, 5};
    const RECT zero{0, 0, 0, 0};
    const struct {
        RECT x, y;
        BOOL meets;
        RECT common;
        BOOL any;
        RECT both;
    } pairs[] = {
        {a, overlap, TRUE, {2, 2, 4, 4}, TRUE, {0, 0, 6, 6}},
        {a, touching, FALSE, zero, TRUE, {0, 0, 8, 4}},
        {a, empty, FALSE, zero, TRUE, a},
        {empty, overlap, FALSE, zero, TRUE, overlap},
        {empty, empty, FALSE, zero, FALSE, zero},
    };
    for (const auto& p : pairs) {
        // The sevens show that the result is written even when the call returns FALSE: an empty
        // intersection or union must come back as all zeros.
        RECT out{7, 7, 7, 7};
        EXPECT_EQ(IntersectRect(&out, &p.x, &p.y), p.meets);
        EXPECT_TRUE(EqualRect(&out, &p.common));
        out = RECT{7, 7, 7, 7};
        EXPECT_EQ(UnionRect(&out, &p.x, &p.y), p.any);
        EXPECT_TRUE(EqualRect(&out, &p.both));
    }

    r = a;
    OffsetRect(&r, -3, 2);
    InflateRect(&r, 1, -1);
    // {0, 0, 4, 4} moved by (-3, 2) is {-3, 2, 1, 6}; growing one pixel on the left and right and
    // shrinking one at the top and bottom gives {-4, 3, 2, 5}.
    const RECT moved{-4, 3, 2, 5};
    EXPECT_TRUE(EqualRect(&r, &moved));
    const struct {
        POINT pt;
        bool in;
    } points[] = {{{0, 0}, true}, {{3, 3}, true}, {{4, 0}, false}, {{0, 4}, false}, {{-1, 2}, false}};
    for (const auto& p : points) EXPECT_EQ(PtInRect(&a, p.pt) != 0, p.in) << p.pt.x << "," << p.pt.y;
}
