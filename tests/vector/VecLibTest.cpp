// The vector-rendering stand-in: matrices, paths, vertex sources, coverage fills
// and image warps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include <KivVecLib/KivVecLib.h>

#include "FailingAllocation.h"
#include "TestSupport.h"

using namespace KivVecLib;
using kivtest::NewDib;
using kivtest::Row;

namespace {

constexpr double kPi = std::numbers::pi;

// Owns a 32-bit bitmap from NewDib and releases it in the destructor, so pass it by reference: a
// copy would hold the same block and release it a second time.
struct Dib {
    BITMAPINFOHEADER* h;
    explicit Dib(int w, int hgt) : h(NewDib(w, hgt, 32)) {}
    ~Dib() { KivImageTransform::ReleaseBitmapBlock(h); }
    // Four bytes a pixel. In these tests byte 3 holds the coverage or alpha and bytes 0 to 2 the
    // colour.
    unsigned char* At(int x, int y) { return Row(h, y, 0) + 4 * x; }
};

// Transform works in place on the two values behind its pointers, so the point is copied into the
// outputs first and the caller's x and y stay as they were.
void Apply(const CKivTransMatrix& m, double x, double y, double& ox, double& oy) {
    ox = x;
    oy = y;
    m.Transform(&ox, &oy);
}

}  // namespace

// Multiply appends a step that acts after those already in the matrix: (3, 4) doubled is (6, 8),
// then moved by (5, -1) it is (11, 7). Moving first would give (16, 6).
TEST(TransMatrix, ComposesInOrderAndInverts) {
    CKivTransMatrix m;
    m.Multiply(CKivTransMatrixScaling(2)).Multiply(CKivTransMatrixTranslation(5, -1));
    double x, y;
    Apply(m, 3, 4, x, y);  // scaled first, then moved
    EXPECT_DOUBLE_EQ(x, 11);
    EXPECT_DOUBLE_EQ(y, 7);
    // A quarter turn takes (1, 0) to (0, 1), which fixes the sense of rotation. The tolerance is
    // there because the cosine of a rounded pi / 2 is not exactly zero.
    CKivTransMatrix r = CKivTransMatrixRotation(kPi / 2);
    Apply(r, 1, 0, x, y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    // inv undoes m followed by r, so appending it to that same product must bring any point back
    // to where it began.
    CKivTransMatrix inv = m;
    inv.Multiply(r).Invert();
    CKivTransMatrix both = m;
    both.Multiply(r).Multiply(inv);
    Apply(both, -7.5, 2.25, x, y);
    EXPECT_NEAR(x, -7.5, 1e-12);
    EXPECT_NEAR(y, 2.25, 1e-12);
    // The determinant is 0 and no inverse exists; Invert is expected to leave the translation at 1
    // and not to divide by zero.
    CKivTransMatrix singular(0, 0, 0, 0, 1, 1);
    singular.Invert();
    EXPECT_EQ(singular.tx, 1);
}

// A close is stored as a vertex of its own, but only after an open contour: on an empty path, or
// straight after another close, it adds nothing. Move, line and one close therefore make three
// vertices.
TEST(Path, CommandsAndClosing) {
    CKivPathStorage path;
    path.ClosePolygon();
    EXPECT_EQ(path.TotalVertices(), 0u);
    path.MoveTo(1, 2);
    path.LineTo(3, 4);
    path.ClosePolygon();
    path.ClosePolygon();
    ASSERT_EQ(path.TotalVertices(), 3u);
    double x, y;
    EXPECT_EQ(path.Vertex(0, &x, &y), 1u);
    EXPECT_EQ(path.Vertex(1, &x, &y), 2u);
    // Vertex returns the command and writes the coordinates: 1 starts a contour, 2 draws a line
    // and 0x4F closes it. A closing entry has no point and reads as zero.
    EXPECT_EQ(path.Vertex(2, &x, &y), 0x4Fu);
    EXPECT_EQ(x, 0);
    // Long paths cross storage blocks without losing vertices.
    for (int i = 0; i < 1000; ++i) path.LineTo(i, -i);
    // Three vertices came before the loop, so the line drawn for i sits at index 3 + i, and index
    // 703 must give back (700, -700).
    EXPECT_EQ(path.Vertex(3 + 700, &x, &y), 2u);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, -700);
}

TEST(VertexSources, ArcAndRoundRectStayOnTheirOutlines) {
    // Centre (10, 20), radii 8 and 4, one full turn. Each vertex is put into the ellipse equation,
    // hence the divisors 64 and 16, the squares of the radii.
    CKivArc arc(10, 20, 8, 4, 0, 2 * kPi, true);
    CKivPathStorage path;
    path.ConcatPath(arc);
    ASSERT_GT(path.TotalVertices(), 8u);
    double x, y, fx, fy;
    EXPECT_EQ(path.Vertex(0, &fx, &fy), 1u);
    for (std::size_t i = 0; i < path.TotalVertices(); ++i) {
        path.Vertex(i, &x, &y);
        EXPECT_NEAR((x - 10) * (x - 10) / 64 + (y - 20) * (y - 20) / 16, 1, 1e-9);
    }
    // x and y still hold the last vertex from the loop, so this checks that the full turn ends at
    // the point where it began.
    EXPECT_NEAR(x, fx, 1e-9);
    EXPECT_NEAR(y, fy, 1e-9);

    CKivRoundRect rr(2, 3, 22, 13, 4);
    CKivPathStorage rpath;
    rpath.ConcatPath(rr);
    EXPECT_EQ(rpath.Vertex(0, &x, &y), 1u);
    for (std::size_t i = 0; i < rpath.TotalVertices(); ++i) {
        // The outline must be one unbroken contour: a single move, then lines only, with no
        // closing command among the vertices.
        ASSERT_EQ(rpath.Vertex(i, &x, &y), i ? 2u : 1u);
        EXPECT_TRUE(x >= 2 - 1e-9 && x <= 22 + 1e-9 && y >= 3 - 1e-9 && y <= 13 + 1e-9);
        // On a straight side or on a corner arc of radius 4.
        const double cx = std::clamp(x, 6.0, 18.0), cy = std::clamp(y, 7.0, 9.0);
        // The corner centres lie at x 6 or 18 and y 7 or 9. Clamping a point to the rectangle
        // between them gives the nearest point of that core, and the outline lies exactly 4 from
        // it: (2, 8) clamps to (6, 8).
        EXPECT_NEAR(std::hypot(x - cx, y - cy), 4, 1e-9);
    }
}

namespace {

// One shape for the coverage test: build makes the contours, m places them, and area and depth say
// what the result must be in bitmap coordinates, after m has been applied.
struct FillCase {
    const char* name;
    std::function<void(CKivPathStorage&)> build;
    CKivTransMatrix m;
    // Expected coverage in whole pixels; a negative value skips the check of the sum.
    double area;
    // Signed distance-like inside test of a point of the transformed shape:
    // > 0 inside, < 0 outside, |value| not below the true distance.
    std::function<double(double, double)> depth;
};

// Inside, this is the distance to the nearest side. Outside it is negative and its size does not
// exceed the true distance: a point 3 left of and 4 above a corner gives -4, while the corner is 5
// away.
double RectDepth(double x, double y, double l, double t, double r, double b) {
    return std::min(std::min(x - l, r - x), std::min(y - t, b - y));
}

}  // namespace

// Each shape is checked in two ways: the coverage summed over the bitmap must match the known
// area, and pixels clear of the outline must be exactly full or empty. Pixels near an edge are
// judged only through the sum.
TEST(FillShape, CoverageMatchesAreaAndIsExactAwayFromEdges) {
    const double s2 = std::sqrt(2.0);
    const FillCase cases[] = {
        {"fractional rectangle",
         [](CKivPathStorage& p) {
             p.MoveTo(3.25, 4.5);
             p.LineTo(3.25, 30.75);
             p.LineTo(40.6, 30.75);
             p.LineTo(40.6, 4.5);
             p.ClosePolygon();
         },
         CKivTransMatrix(), (40.6 - 3.25) * (30.75 - 4.5),
         [](double x, double y) { return RectDepth(x, y, 3.25, 4.5, 40.6, 30.75); }},
        {"circle",
         [](CKivPathStorage& p) {
             // The arc is a polygon close to the circle, so its area falls slightly short of pi *
             // 225; the one percent allowed on the sum takes that in.
             CKivArc arc(25, 22, 15, 15, 0, 2 * kPi, true);
             p.ConcatPath(arc);
             p.ClosePolygon();
         },
         CKivTransMatrix(), kPi * 225, [](double x, double y) { return 15 - std::hypot(x - 25, y - 22); }},
        {"rotated square, reversed winding",
         [](CKivPathStorage& p) {
             // The contour runs the other way round from the first rectangle, and its coverage
             // must come out positive all the same. The square is turned about the origin before
             // it is moved to (24, 24), and its area stays 20 x 20.
             p.MoveTo(-10, -10);
             p.LineTo(10, -10);
             p.LineTo(10, 10);
             p.LineTo(-10, 10);
             p.ClosePolygon();
         },
         CKivTransMatrix(CKivTransMatrixRotation(kPi / 4)).Multiply(CKivTransMatrixTranslation(24, 24)), 400,
         [s2](double x, double y) {
             // Along the axes of the turned square, the distance from the centre is |dx + dy| /
             // sqrt 2 or |dx - dy| / sqrt 2. The larger one taken from the half side of 10 leaves
             // the depth.
             return 10 - std::max(std::abs(x - 24 + y - 24), std::abs(x - 24 - (y - 24))) / s2;
         }},
        {"overlapping contours unite",
         [](CKivPathStorage& p) {
             // Both squares run the same way round, so their shared 10 x 10 corner stays filled
             // and counts once: 400 + 400 - 100 = 700.
             p.MoveTo(5, 5);
             p.LineTo(25, 5);
             p.LineTo(25, 25);
             p.LineTo(5, 25);
             p.ClosePolygon();
             p.MoveTo(15, 15);
             p.LineTo(35, 15);
             p.LineTo(35, 35);
             p.LineTo(15, 35);
             p.ClosePolygon();
         },
         CKivTransMatrix(), 700,
         [](double x, double y) {
             return std::max(RectDepth(x, y, 5, 5, 25, 25), RectDepth(x, y, 15, 15, 35, 35));
         }},
        {"hole by opposite winding",
         [](CKivPathStorage& p) {
             p.MoveTo(5, 5);
             p.LineTo(45, 5);
             p.LineTo(45, 45);
             p.LineTo(5, 45);
             p.ClosePolygon();
             // The inner square runs against the outer one, so the windings cancel and leave a
             // hole. An even-odd rule would give this hole too, but it would also empty the
             // overlap in the previous case.
             p.MoveTo(15, 15);
             p.LineTo(15, 35);
             p.LineTo(35, 35);
             p.LineTo(35, 15);
             p.ClosePolygon();
         },
         CKivTransMatrix(), 1600 - 400,
         [](double x, double y) {
             return std::min(RectDepth(x, y, 5, 5, 45, 45), -RectDepth(x, y, 15, 15, 35, 35));
         }},
        {"partly outside the bitmap",
         [](CKivPathStorage& p) {
             // The triangle leaves the bitmap at the left, top and bottom. With no area and no
             // depth given, the case checks that the call succeeds and that the colour bytes stay
             // zero.
             p.MoveTo(-20, 10);
             p.LineTo(8.5, -3);
             p.LineTo(12, 60);
             p.ClosePolygon();
         },
         CKivTransMatrix(), -1, nullptr},
    };
    for (const FillCase& c : cases) {
        Dib dib(50, 48);
        CKivPathStorage path;
        c.build(path);
        // With a first field of 0 only the coverage in byte 3 is written; the check below that the
        // other three bytes are still 0 depends on it.
        _TEXTFILLMODE mode{0, 0, 0};
        ASSERT_EQ(FillShape(dib.h, path, c.m, mode, 1), 1) << c.name;
        double sum = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 50; ++x) {
                const unsigned char* p = dib.At(x, y);
                ASSERT_EQ(p[0] | p[1] | p[2], 0) << c.name;
                sum += p[3] / 255.0;
                if (!c.depth) continue;
                // Depth is taken at the pixel's centre. A pixel reaches at most about 0.707 from
                // there, half its diagonal, so with the edge more than 0.75 away it cannot be cut
                // and must hold exactly 255 or 0.
                const double d = c.depth(x + 0.5, y + 0.5);
                if (d > 0.75) {
                    EXPECT_EQ(p[3], 255) << c.name << " " << x << "," << y;
                }
                if (d < -0.75) {
                    EXPECT_EQ(p[3], 0) << c.name << " " << x << "," << y;
                }
            }
        }
        if (c.area > 0) {
            EXPECT_NEAR(sum, c.area, 0.01 * c.area) << c.name;
        }
    }
}

TEST(FillShape, ClipsAtTheBitmapEdgesExactly) {
    // A triangle crossing the left edge: visible coverage equals the visible area.
    Dib dib(20, 20);
    CKivPathStorage path;
    // The slanted side is the line x + y = 10, so the visible part is a right triangle with legs
    // of 10. Coverage from left of x = 0 must not pile up in the first column, or the sum would
    // pass 50.
    path.MoveTo(-10, 0);
    path.LineTo(10, 0);
    path.LineTo(-10, 20);
    path.ClosePolygon();
    // Mode 1 also paints the colour (red in the low byte) where it covers.
    FillShape(dib.h, path, CKivTransMatrix(), _TEXTFILLMODE{1, KivPlatform::RGB(10, 20, 30), 0}, 1);
    double sum = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) sum += dib.At(x, y)[3] / 255.0;
    EXPECT_NEAR(sum, 50, 0.5);  // the part right of x = 0: half of 10 x 10
    EXPECT_EQ(dib.At(0, 0)[3], 255);
    // RGB keeps red in its low byte while the bitmap stores blue first, so the 30 lands in byte 0
    // and the 10 in byte 2.
    EXPECT_EQ(dib.At(0, 0)[0], 30);
    EXPECT_EQ(dib.At(0, 0)[2], 10);
    // Pixel (11, 0) lies beyond the slanted side, so neither coverage nor colour may reach it.
    EXPECT_EQ(dib.At(11, 0)[3], 0);
    EXPECT_EQ(dib.At(11, 0)[0], 0);
}

TEST(TransformImage, CopiesThroughTheMatrixInsideTheClip) {
    Dib src(8, 6), dst(12, 10);
    // The largest value is 70 + 5 + 180 = 255, so nothing wraps, and within one byte plane each
    // pixel has a value of its own; a shift by one pixel would show.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c) src.At(x, y)[c] = static_cast<unsigned char>(10 * x + y + 60 * c);
    // A mark in byte 0 tells pixels the call left alone from pixels it wrote with zeros.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) dst.At(x, y)[0] = 7;
    CKivPathStorage clip;
    clip.MoveTo(2, 1);
    clip.LineTo(10, 1);
    clip.LineTo(10, 7);
    clip.LineTo(2, 7);
    clip.ClosePolygon();
    // Destination (x, y) reads source (x - 2, y - 1).
    CKivTransMatrix m = CKivTransMatrixTranslation(2, 1);
    // TransformImage wants the matrix that leads from destination to source, so the move by (2, 1)
    // is inverted: destination (2, 1) then reads source (0, 0).
    m.Invert();
    ASSERT_EQ(TransformImage(dst.h, src.h, m, clip, CKivTransMatrix(), 0, 1), 1);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool in = x >= 2 && x < 10 && y >= 1 && y < 7;
            for (int c = 0; c < 4; ++c) {
                const int want = in ? src.At(x - 2, y - 1)[c] : (c == 0 ? 7 : 0);
                ASSERT_EQ(dst.At(x, y)[c], want) << x << "," << y << " byte " << c;
            }
        }
    }
    // Laid over instead of stored: half-transparent white over opaque black.
    Dib white(1, 1), black(1, 1);
    std::memset(white.At(0, 0), 255, 3);
    white.At(0, 0)[3] = 128;
    black.At(0, 0)[3] = 255;
    CKivPathStorage pixel;
    // This contour is not closed, and the fill must still cover the whole pixel.
    pixel.MoveTo(0, 0);
    pixel.LineTo(1, 0);
    pixel.LineTo(1, 1);
    pixel.LineTo(0, 1);
    TransformImage(black.h, white.h, CKivTransMatrix(), pixel, CKivTransMatrix(), 1, 0);
    // White weighted by its alpha over black gives 255 * 128 / 255 = 128, and the opaque
    // background keeps its alpha of 255.
    EXPECT_EQ(black.At(0, 0)[0], 128);
    EXPECT_EQ(black.At(0, 0)[3], 255);
}

// One opaque pixel in the centre of a clear bitmap shows the shape of the blur itself. The colour
// is the same everywhere, so it must come out unchanged.
TEST(BlurShadowDIB, KeepsFlatAreasAndSpreadsSymmetrically) {
    Dib dib(21, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            unsigned char* p = dib.At(x, y);
            p[0] = 40;
            p[1] = 80;
            p[2] = 120;
            p[3] = 0;
        }
    dib.At(10, 10)[3] = 255;
    ASSERT_EQ(BlurShadowDIB(dib.h, 4), 1);
    int total = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            const unsigned char* p = dib.At(x, y);
            ASSERT_TRUE(p[0] == 40 && p[1] == 80 && p[2] == 120);
            // Mirroring left to right and swapping x with y together imply the top to bottom
            // mirror as well, so these two checks cover every symmetry of the square.
            ASSERT_EQ(p[3], dib.At(20 - x, y)[3]);
            ASSERT_EQ(p[3], dib.At(y, x)[3]);
            total += p[3];
            // A radius of 4 may reach four pixels each way, so the alpha stays within a 9 x 9
            // square around the centre.
            if (std::abs(x - 10) > 4 || std::abs(y - 10) > 4) {
                ASSERT_EQ(p[3], 0);
            }
        }
    EXPECT_GT(dib.At(10, 10)[3], dib.At(12, 10)[3]);
    // Blurring spreads the alpha without adding to it, but each pixel is rounded to a byte, hence
    // the wide tolerance on the total.
    EXPECT_NEAR(total, 255, 40);
    EXPECT_EQ(BlurShadowDIB(nullptr, 3), 0);
}

TEST(BulidPerspective, MapsTheSourceOntoTheQuadrilateral) {
    Dib src(6, 4), dst(16, 12);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 4; ++c) src.At(x, y)[c] = static_cast<unsigned char>(200 + x + 10 * y);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) dst.At(x, y)[1] = 9;
    // An axis-aligned quadrilateral of the source's size: an exact copy.
    const double quad[8] = {3, 2, 9, 2, 9, 6, 3, 6};
    ASSERT_EQ(BulidPerspective(dst.h, src.h, quad), 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool in = x >= 3 && x < 9 && y >= 2 && y < 6;
            ASSERT_EQ(dst.At(x, y)[1], in ? src.At(x - 3, y - 2)[1] : 9) << x << "," << y;
        }
    // A trapezoid narrowing towards the bottom keeps the outside untouched.
    Dib dst2(16, 12);
    const double trap[8] = {1, 1, 15, 1, 11, 11, 5, 11};
    ASSERT_EQ(BulidPerspective(dst2.h, src.h, trap), 1);
    // Halfway down row 10 the slanted sides stand at x = 4.8 and 11.2, so pixels 1 and 14 are
    // outside. The source alpha is at least 200, so a covered pixel such as (8, 6) cannot stay at
    // 0.
    EXPECT_EQ(dst2.At(1, 10)[3], 0);
    EXPECT_EQ(dst2.At(14, 10)[3], 0);
    EXPECT_GT(dst2.At(8, 6)[3], 0);
    // All four corners lie on one line, so the shape has no area and no mapping back to the
    // source; the call must report 0.
    const double flat[8] = {0, 0, 4, 0, 8, 0, 12, 0};
    EXPECT_EQ(BulidPerspective(dst2.h, src.h, flat), 0);
}

namespace {

// The pixels of a 32-bit bitmap as bytes.
std::vector<unsigned char> Pixels(const Dib& d) {
    // The pixels follow the 40-byte header directly, and 32-bit rows need no padding, so one block
    // of 4 * width * height bytes is the whole picture.
    const auto* p = reinterpret_cast<const unsigned char*>(d.h) + 40;
    return {p, p + 4 * static_cast<std::size_t>(d.h->biWidth) * std::abs(d.h->biHeight)};
}

// Needs a positive height, since a negative one would end the outer loop at once. The values
// repeat exactly from call to call, which lets a test restore a bitmap simply by filling it again.
void Pattern(Dib& d) {
    for (int y = 0; y < d.h->biHeight; ++y)
        for (int x = 0; x < d.h->biWidth; ++x)
            for (int c = 0; c < 4; ++c) d.At(x, y)[c] = static_cast<unsigned char>(x * 9 + y * 5 + c * 60);
}

// A five-pointed star drawn in one stroke, so its sides cross each other; it fits inside the 24 x
// 24 bitmaps used below.
void Star(CKivPathStorage& p) {
    p.MoveTo(12, 1);
    p.LineTo(19, 22);
    p.LineTo(1, 8);
    p.LineTo(23, 8);
    p.LineTo(5, 22);
    p.ClosePolygon();
}

using Call = std::function<int(BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src)>;

}  // namespace

// INT32_MIN has no positive counterpart in 32 bits, so a height taken by negation would overflow.
// The calls must return 0 before they work out any size from it.
TEST(VecLib, RefusesAHeightOfInt32Min) {
    CKivPathStorage star;
    Star(star);
    const double quad[8] = {0, 0, 4, 0, 4, 4, 0, 4};
    const Call withDst[] = {
        [&](auto* d, auto*) {
            return FillShape(d, star, CKivTransMatrix(), _TEXTFILLMODE{1, 255, 0}, 1);
        },
        [](auto* d, auto*) { return BlurShadowDIB(d, 3); },
    };
    const Call withBoth[] = {
        [&](auto* d, auto* s) {
            return TransformImage(d, s, CKivTransMatrix(), star, CKivTransMatrix(), 0, 1);
        },
        [&](auto* d, auto* s) { return BulidPerspective(d, s, quad); },
    };
    Dib dst(4, 4), src(4, 4);
    Pattern(src);
    for (Dib* bad : {&dst, &src}) {
        bad->h->biHeight = INT32_MIN;
        for (const Call& call : withBoth) EXPECT_EQ(call(dst.h, src.h), 0);
        // These calls do not look at the source, so they fail only when the destination holds the
        // bad height and succeed when the source does.
        for (const Call& call : withDst) EXPECT_EQ(call(dst.h, src.h), bad == &dst ? 0 : 1);
        // The true height goes back before the next round, so only one bitmap is bad at a time.
        bad->h->biHeight = 4;
    }
}

// Each call is all or nothing: it is run once undisturbed to learn the right result, then again
// under failing allocations, and each time the bitmap must equal that result or its earlier state,
// as the returned value says.
TEST(VecLib, RunningOutOfMemoryLeavesTheBitmapAsItWas) {
    CKivPathStorage star;
    Star(star);
    const Call calls[] = {
        [&](auto* d, auto*) {
            return FillShape(d, star, CKivTransMatrix(), _TEXTFILLMODE{1, 255, 0}, 1);
        },
        [](auto* d, auto*) { return BlurShadowDIB(d, 5); },
        [&](auto* d, auto* s) {
            return TransformImage(d, s, CKivTransMatrixRotation(0.3), star, CKivTransMatrix(), 0, 0);
        },
    };
    Dib dst(24, 24), src(24, 24);
    Pattern(src);
    for (const Call& call : calls) {
        Pattern(dst);
        const std::vector<unsigned char> before = Pixels(dst);
        ASSERT_EQ(call(dst.h, src.h), 1);
        const std::vector<unsigned char> want = Pixels(dst);
        int result = 0, refusals = 0;
        // The first function refills the destination, so each attempt starts from the bytes kept
        // in before; the second makes the call and the third compares.
        kivtest::ForEachAllocationFailure([&] { Pattern(dst); }, [&] { result = call(dst.h, src.h); },
                                          [&](bool refused) {
                                              refusals += refused;
                                              // The returned value decides which picture is due,
                                              // not refused, since a call may get past a refused
                                              // allocation and still succeed.
                                              EXPECT_EQ(Pixels(dst), result ? want : before);
                                          });
        // Without at least one refused allocation the comparisons above would have shown nothing
        // about failures.
        EXPECT_GT(refusals, 0);
    }
}
