// The four-neighbour sampler and the shared step of the distortions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "filters/DistortRow.h"

using namespace kivtest;

namespace {

using Px = std::array<unsigned char, 4>;

// The blend written out from its definition, without the shortcuts.
Px Reference(double fx, double fy, const Px& a, const Px& b, const Px& c, const Px& d, bool alpha) {
    // Blends a with b and c with d by fx, then the two results by fy. The cast truncates once, at
    // the very end, so the intermediate values keep their fractions: 69.5 becomes 69, not 70.
    auto lerp2 = [&](double va, double vb, double vc, double vd) {
        const double top = va + fx * (vb - va), bottom = vc + fx * (vd - vc);
        return static_cast<long>(top + fy * (bottom - top));
    };
    Px out{255, 255, 255, 255};
    // The AND of the alpha bytes is 255 only when all four are 255, so a single neighbour that is
    // not fully opaque switches to the weighted blend.
    if (alpha && (a[3] & b[3] & c[3] & d[3]) != 255) {
        const long al = lerp2(a[3], b[3], c[3], d[3]);
        // This return also guards the division below. Alpha is truncated first, so a blend of 0.9
        // ends here as well.
        if (al == 0) return Px{255, 255, 255, 0};
        for (int i = 0; i < 3; ++i) {
            // Colours are weighted by their alpha and divided by the blended alpha, so a
            // transparent neighbour adds nothing to the colour. The divisor is already truncated,
            // which can push the quotient above 255; hence the limit on the next line.
            const long v = lerp2(a[i] * a[3], b[i] * b[3], c[i] * c[3], d[i] * d[3]) / al;
            out[i] = static_cast<unsigned char>(std::min(v, 255L));
        }
        out[3] = static_cast<unsigned char>(al);
        return out;
    }
    for (int i = 0; i < 3; ++i) out[i] = static_cast<unsigned char>(lerp2(a[i], b[i], c[i], d[i]));
    return out;
}

// The output starts at zero, so a byte the sampler left unwritten would show up as 0, for instance
// against the alpha of 255 expected in 24-bit mode.
Px Blend(double fx, double fy, const Px& a, const Px& b, const Px& c, const Px& d, bool alpha) {
    Px out{};
    SampleBilinear(fx, fy, a.data(), b.data(), c.data(), d.data(), alpha, out.data());
    return out;
}

TEST(SampleBilinear, MatchesTheBlendFormula) {
    struct Case {
        double fx, fy;
        Px a, b, c, d;
        bool alpha;
    };
    const Case cases[] = {
        {0.5, 0.5, {0, 0, 0, 255}, {100, 0, 0, 255}, {0, 200, 0, 255}, {100, 200, 50, 255}, true},
        {0.25, 0.75, {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {1, 2, 3, 255}, true},
        {0.3, 0.6, {200, 10, 0, 128}, {0, 255, 90, 255}, {30, 30, 30, 0}, {9, 99, 199, 64}, true},
        {0.9, 0.1, {1, 2, 3, 7}, {250, 251, 252, 9}, {100, 0, 100, 0}, {0, 0, 0, 1}, true},
        {0.5, 0.5, {0, 0, 0, 0}, {100, 0, 0, 3}, {0, 200, 0, 9}, {100, 200, 50, 17}, false},
        {0.7, 0.2, {12, 34, 56, 0}, {78, 90, 12, 1}, {34, 56, 78, 2}, {90, 12, 34, 3}, false},
    };
    for (const auto& c : cases) {
        const Px got = Blend(c.fx, c.fy, c.a, c.b, c.c, c.d, c.alpha);
        const Px want = Reference(c.fx, c.fy, c.a, c.b, c.c, c.d, c.alpha);
        EXPECT_EQ(got, want) << c.fx << "," << c.fy;
    }
    // A sweep over fractions and pseudo-random neighbours.
    unsigned char bytes[16];
    for (int i = 0; i < 400; ++i) {
        FillPattern(bytes, 16, static_cast<std::uint32_t>(i));
        Px p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = {bytes[4 * k], bytes[4 * k + 1], bytes[4 * k + 2], bytes[4 * k + 3]};
        if (i % 2)
            for (auto& q : p) q[3] = 255;
        const double fx = (i % 19) / 19.0 + 0.01, fy = (i % 7) / 7.0 + 0.01;
        EXPECT_EQ(Blend(fx, fy, p[0], p[1], p[2], p[3], true),
                  Reference(fx, fy, p[0], p[1], p[2], p[3], true))
            << i;
        EXPECT_EQ(Blend(fx, fy, p[0], p[1], p[2], p[3], false),
                  Reference(fx, fy, p[0], p[1], p[2], p[3], false))
            << i;
    }
}

TEST(SampleBilinear, ShortcutsCopyTheFirstPixel) {
    const Px a{10, 20, 30, 40}, b{50, 60, 70, 80};
    // Equal neighbours, and a point on the pixel, keep alpha in 32-bit mode.
    EXPECT_EQ(Blend(0.5, 0.5, a, a, a, a, true), a);
    EXPECT_EQ(Blend(1e-8, 1e-8, a, b, b, b, true), a);
    // In 24-bit mode the fourth byte comes out as 255, although the copied pixel holds 40 there.
    EXPECT_EQ(Blend(1e-8, 0.0, a, b, b, b, false), (Px{10, 20, 30, 255}));
    // Same colours with different alpha bytes count as uniform in 24-bit mode only.
    const Px a2{10, 20, 30, 99};
    EXPECT_EQ(Blend(0.5, 0.5, a, a2, a, a2, false), (Px{10, 20, 30, 255}));
    // In 32-bit mode the differing alpha bytes must be blended: (40 + 99) / 2 = 69.5, truncated to
    // 69. The colours survive the weighting, for example (400 + 990) / 2 = 695 and 695 / 69 = 10.
    EXPECT_EQ(Blend(0.5, 0.5, a, a2, a, a2, true), Reference(0.5, 0.5, a, a2, a, a2, true));
}

// The neighbours differ in colour, so the shortcut for equal pixels does not apply, and the
// blended alpha of 0 decides the result.
TEST(SampleBilinear, TransparentNeighboursGiveTransparentWhite) {
    const Px a{1, 2, 3, 0}, b{4, 5, 6, 0};
    EXPECT_EQ(Blend(0.5, 0.5, a, b, a, b, true), (Px{255, 255, 255, 0}));
}

TEST(SampleBilinear, NearlyTransparentEdgeDoesNotWrapAround) {
    // Alpha truncates to 1 while the weighted colour sum is 413: the colour is limited.
    const Px a{255, 255, 255, 2}, z{0, 0, 0, 0};
    // The first pixel has the weight 0.9 * 0.9 = 0.81, which gives 2 * 0.81 = 1.62 for alpha and
    // 510 * 0.81 = 413.1 for each colour.
    EXPECT_EQ(Blend(0.1, 0.1, a, z, z, z, true), (Px{255, 255, 255, 1}));
}

TEST(SampleBilinear, IntegerBlendAtHalvesGivesTheSameBytes) {
    // Neighbourhoods mixing opaque, transparent, equal and arbitrary pixels.
    unsigned char bytes[16];
    for (int i = 0; i < 4000; ++i) {
        FillPattern(bytes, 16, static_cast<std::uint32_t>(i) * 7u);
        Px p[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = {bytes[4 * k], bytes[4 * k + 1], bytes[4 * k + 2], bytes[4 * k + 3]};
            // Two bits of i choose the kind of each neighbour, so 256 rounds run through all
            // combinations. For i = 36 the kinds are 0, 1, 2, 0: opaque, transparent, a copy of
            // the first, opaque. Kind 3 keeps the pattern as filled, and kind 2 changes nothing
            // for the first pixel itself.
            const int kind = (i >> (2 * k)) & 3;
            if (kind == 0) p[k][3] = 255;
            if (kind == 1) p[k][3] = 0;
            if (kind == 2) p[k] = p[0];
        }
        for (int halves = 0; halves < 4; ++halves) {
            // Bit 0 of the counter moves the point half a pixel in x and bit 1 half a pixel in y,
            // so 0 is the pixel itself and 3 the centre of the four.
            const bool hx = halves & 1, hy = halves & 2;
            for (bool alpha : {true, false}) {
                Px fast{};
                distort::SampleHalves(hx, hy, p[0].data(), p[1].data(), p[2].data(), p[3].data(), alpha,
                                      fast.data());
                // The comparison is with the general sampler and not with Reference, so the two
                // must also agree where the general one takes a shortcut.
                EXPECT_EQ(fast, Blend(hx ? 0.5 : 0, hy ? 0.5 : 0, p[0], p[1], p[2], p[3], alpha))
                    << i << " " << halves << " " << alpha;
            }
        }
    }
}

// A distortion whose source position is set by the test: like a host's own member,
// it supplies the mapping and nothing else.
class FixedPoint : public CKivPixelBilinearDistord {
public:
    double sx = 0, sy = 0;
    bool calc_undistorted_coord(int, int, double& x, double& y) const override {
        x = sx;
        y = sy;
        return true;
    }
};

// A host mapping that depends on the pixel: a left-right mirror that leaves the
// last row unchanged.
class HostMirror : public CKivPixelBilinearDistord {
public:
    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override {
        sx = m_backup.Width() - 1 - x;
        sy = y;
        return y < m_backup.Height() - 1;
    }
};

Px PixelOf(BITMAPINFOHEADER* h, int x, int y) {
    const unsigned char* q = Row(h, y, 0) + 4 * x;
    return Px{q[0], q[1], q[2], q[3]};
}

TEST(BilinearDistord, AHostMappingIsDrivenThroughTheSharedStep) {
    // 8 x 5, 32 bits, pseudo-random opaque pixels; `original` keeps the input.
    BITMAPINFOHEADER* h = NewDib(8, 5, 32);
    BITMAPINFOHEADER* original = NewDib(8, 5, 32);
    for (int y = 0; y < 5; ++y) {
        FillPattern(Row(h, y, 0), 32, 300u + y);
        for (int x = 0; x < 8; ++x) Row(h, y, 0)[4 * x + 3] = 255;
        std::memcpy(Row(original, y, 0), Row(h, y, 0), 32);
    }
    {
        // Minus infinity clamps to column 0: every pixel becomes source pixel (0, 3).
        CKivObjImage image(h, 1);
        FixedPoint p;
        p.sx = -std::numeric_limits<double>::infinity();
        p.sy = 3.0;
        ASSERT_EQ(image.SinglePixelProcessProc(p, nullptr), 1);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelOf(h, x, y), PixelOf(original, 0, 3)) << x << "," << y;
    }
    for (int y = 0; y < 5; ++y) std::memcpy(Row(h, y, 0), Row(original, y, 0), 32);
    CKivObjImage image(h, 0);
    HostMirror mirror;
    ASSERT_EQ(image.SinglePixelProcessProc(mirror, nullptr), 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
            Px want = PixelOf(original, 7 - x, y);
            if (y == 4) want = PixelOf(original, x, y);
            // Source column 7 is clamped to 6.9: a blend of columns 6 and 7.
            if (y < 4 && x == 0)
                want = Reference(6.9 - 6, 0, PixelOf(original, 6, y), PixelOf(original, 7, y),
                                 PixelOf(original, 6, y + 1), PixelOf(original, 7, y + 1), true);
            EXPECT_EQ(PixelOf(h, x, y), want) << x << "," << y;
        }
    }
    ReleaseBitmapBlock(original);
}

TEST(BilinearDistord, RefusesImagesItCannotSample) {
    struct Case {
        int w, h, bits;
        bool ok;
    };
    const Case cases[] = {
        {2, 2, 32, true}, {5, 3, 24, false}, {5, 3, 8, false}, {1, 5, 32, false}, {5, 1, 32, false}};
    for (const auto& c : cases) {
        CKivObjImage image(c.w, c.h, c.bits);
        FixedPoint p;
        EXPECT_EQ(p.ValidateColorBits(&image), c.ok) << c.w << "x" << c.h << "x" << c.bits;
        EXPECT_EQ(image.SinglePixelProcessProc(p, nullptr), c.ok ? 1 : 0);
    }
}

TEST(BilinearDistord, ClampsSourcePositionsIntoTheImage) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 4 x 3 source: the clamp is x <= 2.9, y <= 1.9.
    struct Case {
        double sx, sy, wantX, wantY;
    };
    const Case cases[] = {{-5, -5, 0, 0},        {1.5, 0.5, 1.5, 0.5},  {99, 99, 2.9, 1.9},
                          {nan, 1, 2.9, 1},      {1, nan, 1, 1.9},      {inf, -inf, 2.9, 0},
                          {-inf, 0.25, 0, 0.25}, {-1e300, inf, 0, 1.9}, {nan, -inf, 2.9, 0}};
    BITMAPINFOHEADER* h = NewDib(4, 3, 32);
    for (int y = 0; y < 3; ++y) FillPattern(Row(h, y, 0), 16, 77u + y);
    CKivObjImage image(h, 0);
    for (const auto& c : cases) {
        FixedPoint p;
        p.OnEnterProcess(&image);
        p.sx = c.sx;
        p.sy = c.sy;
        Px got{}, want{};
        p.ProcessPixel(&image, 0, 0, got.data());
        const int ix = static_cast<int>(c.wantX), iy = static_cast<int>(c.wantY);
        auto at = [&](int x, int y) {
            const unsigned char* q = Row(h, y, 0) + 4 * x;
            return Px{q[0], q[1], q[2], q[3]};
        };
        want = Reference(c.wantX - ix, c.wantY - iy, at(ix, iy), at(ix + 1, iy), at(ix, iy + 1),
                         at(ix + 1, iy + 1), true);
        if (c.wantX == ix && c.wantY == iy) want = at(ix, iy);
        EXPECT_EQ(got, want) << c.sx << "," << c.sy;
    }
}

TEST(BilinearDistord, ProcessPixelWithoutASourceCopyLeavesThePixel) {
    CKivObjImage image(3, 3, 32);
    FixedPoint p;
    Px pixel{1, 2, 3, 4};
    // OnEnterProcess is left out on purpose, so there is nothing to sample from.
    p.ProcessPixel(&image, 0, 0, pixel.data());
    EXPECT_EQ(pixel, (Px{1, 2, 3, 4}));
}

TEST(BilinearDistord, OneColumnSourceNeverReadsPastIt) {
    // The selection driver checks only the depth, so a 1 x 3 area can arrive here.
    BITMAPINFOHEADER* h = NewDib(1, 3, 32);
    for (int y = 0; y < 3; ++y) {
        // The rows get the grey levels 40, 80 and 120, so the result tells which rows were
        // blended.
        std::memset(Row(h, y, 0), 40 * (y + 1), 3);
        Row(h, y, 0)[3] = 255;
    }
    CKivObjImage image(h, 0);
    FixedPoint p;
    p.OnEnterProcess(&image);
    p.sx = 5;
    p.sy = 0.5;
    Px pixel{};
    p.ProcessPixel(&image, 0, 0, pixel.data());
    // Column 5 falls back to the only column, and y = 0.5 mixes the first two rows: (40 + 80) / 2
    // = 60.
    EXPECT_EQ(pixel, (Px{60, 60, 60, 255}));
}

}  // namespace
