// Warping one 32-bit bitmap into another: affine through a clip path, and
// projective onto a quadrilateral.
#include <algorithm>
#include <cmath>

#include "KivCoverage.h"
#include "KivDib.h"
#include "KivVecLib/KivRender.h"
#include "common/NoThrow.h"

namespace KivVecLib {

namespace {

// Both warps run backwards: each destination pixel centre is mapped to a source position, sampled
// there, and the Sample is written by Put. TransformImage takes its pixels from the coverage of a
// clip path and its positions from an affine matrix. BulidPerspective builds the map from the unit
// square to the quadrilateral, inverts it, and uses the resulting unit-square position both to
// reject outside pixels and to find the source point.
struct Sample {
    double b, g, r, a;  // colour straight, alpha 0..255
};

// Four-neighbour sample at source position (u, v) (pixel centres at half
// integers), weighting colours by alpha so transparent neighbours add no colour.
Sample Bilinear(const detail::Dib32& s, double u, double v) {
    // Moves pixel centres onto whole numbers: u = 2.0 gives fx = 1.5, so columns 1 and 2 weigh one
    // half each.
    const double fx = u - 0.5, fy = v - 0.5;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double wx = fx - x0, wy = fy - y0;
    double acc[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const int x = x0 + (k & 1), y = y0 + (k >> 1);
        // A neighbour outside the source adds nothing but its weight is still lost, so edges fade:
        // at u = 0 on a row centre, a border pixel of alpha 200 yields 100.
        if (x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
        const double w = ((k & 1) ? wx : 1 - wx) * ((k >> 1) ? wy : 1 - wy);
        const unsigned char* p = s.Pixel(x, y);
        const double wa = w * p[3];
        acc[0] += wa * p[0];
        acc[1] += wa * p[1];
        acc[2] += wa * p[2];
        acc[3] += wa;
    }
    if (acc[3] <= 0) return Sample{0, 0, 0, 0};
    // Dividing by the summed alpha makes the colour straight again: red 255 at alpha 255, half
    // weighted beside a transparent pixel, gives red 255 at alpha 127.5.
    return Sample{acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3]};
}

Sample Nearest(const detail::Dib32& s, double u, double v) {
    // Floor sends -0.3 to -1, which is rejected; a plain cast would give 0 and smear the border
    // pixel outwards.
    const int x = static_cast<int>(std::floor(u)), y = static_cast<int>(std::floor(v));
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return Sample{0, 0, 0, 0};
    const unsigned char* p = s.Pixel(x, y);
    return Sample{double(p[0]), double(p[1]), double(p[2]), double(p[3])};
}

unsigned char Byte(double v) { return static_cast<unsigned char>(std::clamp(v + 0.5, 0.0, 255.0)); }

// Stores a sample, or lays it over the pixel by its alpha. A transparent sample
// keeps the pixel's colour.
void Put(unsigned char* p, const Sample& s, bool replace) {
    // Over a fully transparent pixel the sample is the whole result, so it is stored as it is.
    if (replace || p[3] == 0) {
        if (s.a > 0) {
            p[0] = Byte(s.b);
            p[1] = Byte(s.g);
            p[2] = Byte(s.r);
        }
        p[3] = Byte(s.a);
        return;
    }
    // Source-over with straight colours: alpha 127.5 over an opaque pixel gives ao = 1 and keep =
    // 0.5, so blue 200 over 100 becomes 150.
    const double as = s.a / 255, ad = p[3] / 255.0, ao = as + ad * (1 - as);
    if (ao <= 0) return;
    const double keep = ad * (1 - as);
    p[0] = Byte((s.b * as + p[0] * keep) / ao);
    p[1] = Byte((s.g * as + p[1] * keep) / ao);
    p[2] = Byte((s.r * as + p[2] * keep) / ao);
    p[3] = Byte(ao * 255);
}

}  // namespace

int TransformImage(BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, const CKivTransMatrix& m,
                   CKivPathStorage& clip, const CKivTransMatrix& clipMatrix, int filter,
                   int replace) noexcept {
    detail::Dib32 d, s;
    if (!detail::View32(dst, d) || !detail::View32(src, s)) return 0;
    return KivCommon::NoThrow(0, [&] {
        detail::CoverageRasterizer raster(d.width, d.height);
        detail::AddPath(raster, clip, clipMatrix);
        raster.Sweep([&](int y, const float* coverage) {
            unsigned char* p = d.Row(y);
            for (int x = 0; x < d.width; ++x, p += 4) {
                // Coverage serves only as a yes-or-no mask here, so the clip edge is not
                // antialiased.
                if (coverage[x] < 0.5f) continue;
                double u = x + 0.5, v = y + 0.5;
                m.Transform(&u, &v);
                Put(p, filter == 0 ? Bilinear(s, u, v) : Nearest(s, u, v), replace != 0);
            }
        });
        return 1;
    });
}

namespace {

// The projective map of the unit square onto the quadrilateral, as a 3 x 3
// matrix h (row major, h[8] = 1).
bool SquareToQuad(const double* q, double* h) {
    const double x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3], x2 = q[4], y2 = q[5], x3 = q[6], y3 = q[7];
    const double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
    const double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
    double g = 0, k = 0;
    // Both sums are zero for a parallelogram, where the map is affine and g and k stay 0.
    if (dx3 != 0 || dy3 != 0) {
        const double den = dx1 * dy2 - dx2 * dy1;
        if (den == 0) return false;
        g = (dx3 * dy2 - dx2 * dy3) / den;
        k = (dx1 * dy3 - dx3 * dy1) / den;
    }
    // Column by column this sends (0, 0) to the first corner, (1, 0) to the second and (0, 1) to
    // the fourth.
    const double m[9] = {
        x1 - x0 + g * x1, x3 - x0 + k * x3, x0, y1 - y0 + g * y1, y3 - y0 + k * y3, y0, g, k, 1};
    std::copy(m, m + 9, h);
    return true;
}

// Inverse up to scale (the adjugate); false when singular.
bool Adjugate(const double* m, double* a) {
    // The missing division by the determinant does not matter, since the caller divides by w and
    // any common factor cancels.
    a[0] = m[4] * m[8] - m[5] * m[7];
    a[1] = m[2] * m[7] - m[1] * m[8];
    a[2] = m[1] * m[5] - m[2] * m[4];
    a[3] = m[5] * m[6] - m[3] * m[8];
    a[4] = m[0] * m[8] - m[2] * m[6];
    a[5] = m[2] * m[3] - m[0] * m[5];
    a[6] = m[3] * m[7] - m[4] * m[6];
    a[7] = m[1] * m[6] - m[0] * m[7];
    a[8] = m[0] * m[4] - m[1] * m[3];
    const double det = m[0] * a[0] + m[1] * a[3] + m[2] * a[6];
    return det != 0 && std::isfinite(det);
}

}  // namespace

int BulidPerspective(BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, const double* quad) noexcept {
    detail::Dib32 d, s;
    double h[9], inv[9];
    // The order matters: quad is checked for null before SquareToQuad reads it, and h is filled
    // before Adjugate uses it.
    if (!quad || !detail::View32(dst, d) || !detail::View32(src, s) || !SquareToQuad(quad, h) ||
        !Adjugate(h, inv)) {
        return 0;
    }
    double minX = quad[0], maxX = quad[0], minY = quad[1], maxY = quad[1];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, quad[2 * i]);
        maxX = std::max(maxX, quad[2 * i]);
        minY = std::min(minY, quad[2 * i + 1]);
        maxY = std::max(maxY, quad[2 * i + 1]);
    }
    // The bounding box, clipped to the destination, only limits the work; the test on u and v
    // decides which pixels are written.
    const int x0 = std::max(0, static_cast<int>(std::floor(minX))),
              x1 = std::min(d.width, static_cast<int>(std::ceil(maxX)) + 1),
              y0 = std::max(0, static_cast<int>(std::floor(minY))),
              y1 = std::min(d.height, static_cast<int>(std::ceil(maxY)) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double w = inv[6] * px + inv[7] * py + inv[8];
            if (w == 0) continue;
            const double u = (inv[0] * px + inv[1] * py + inv[2]) / w;
            const double v = (inv[3] * px + inv[4] * py + inv[5]) / w;
            // Written as a negation so that a NaN position is skipped too.
            if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;
            // Replacing means that transparent source areas also clear the destination's alpha
            // inside the quadrilateral.
            Put(d.Pixel(x, y), Bilinear(s, u * s.width, v * s.height), true);
        }
    }
    return 1;
}

}  // namespace KivVecLib
