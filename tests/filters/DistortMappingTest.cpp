// The inverse mappings of the distortions, checked against the formulas, and the
// behaviour of whole runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "filters/DistortSize.h"

using namespace kivtest;

namespace {

// Some tests below compare doubles with exact equality, so a pi with fewer digits than a double
// holds would make them fail.
const double kPi = std::acos(-1.0);

// A 32-bit image of pseudo-random opaque pixels.
CKivObjImage Noise(int w, int h, std::uint32_t seed = 1) {
    BITMAPINFOHEADER* dib = NewDib(w, h, 32);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = Row(dib, y, 0);
        // The seed moves on by one per row. Two calls with the same size and seed are expected to
        // give the same picture, and many tests rely on this to rebuild the untouched input after
        // a run has changed their image.
        FillPattern(row, 4 * static_cast<std::size_t>(w), seed + static_cast<std::uint32_t>(y));
        // The pattern fills all four bytes of a pixel, so alpha has to be set afterwards.
        for (int x = 0; x < w; ++x) row[4 * x + 3] = 255;
    }
    return CKivObjImage(dib, 0);
}

// Every pixel holds the same four bytes, with an alpha of 0x80, so colour and alpha must both
// survive a blend of neighbours.
CKivObjImage Uniform(int w, int h) {
    BITMAPINFOHEADER* dib = NewDib(w, h, 32);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = Row(dib, y, 0);
        for (int x = 0; x < w; ++x) std::memcpy(row + 4 * x, "\x11\x22\x33\x80", 4);
    }
    return CKivObjImage(dib, 0);
}

// Copies the four bytes out, which needs no aligned or typed access to the row. There is no bounds
// check: x and y must lie inside a 32-bit image.
std::uint32_t PixelAt(const CKivObjImage& image, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, Row(image.GetImageBits(), y, 0) + 4 * x, 4);
    return v;
}

bool SamePixels(const CKivObjImage& a, const CKivObjImage& b) {
    // The sizes are compared first because the loops run over the dimensions of a and would
    // otherwise read past the end of a smaller b.
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
    return true;
}

// The input sampled at a source position, with the clamp of the shared step: the
// last column and row are reached only as a 90 / 10 blend with the one before.
std::uint32_t SampleInput(const CKivObjImage& in, double sx, double sy) {
    // Both sides must be at least 2: at 1 the upper bound would be -0.1, below the lower bound,
    // which std::clamp does not allow.
    sx = std::clamp(sx, 0.0, in.Width() - 1.1);
    sy = std::clamp(sy, 0.0, in.Height() - 1.1);
    // After the clamp the cast is a plain floor, and ix + 1 and iy + 1 are still inside the image.
    // With a width of 10, a position of 12 becomes 8.9, so columns 8 and 9 are blended with a
    // fraction of 0.9.
    const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
    auto at = [&](int x, int y) { return Row(in.GetImageBits(), y, 0) + 4 * x; };
    std::uint32_t v;
    unsigned char out[4];
    SampleBilinear(sx - ix, sy - iy, at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), true,
                   out);
    std::memcpy(&v, out, 4);
    return v;
}

// Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3, because the cast
// drops the fraction towards zero. Adding 0.5 to negative values as well would turn -2.5 into -2.
int RoundAway(double v) { return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5); }

// What a mapping should answer for one target pixel. When inside is false the mapping must return
// false, and sx and sy are not compared.
struct Mapped {
    bool inside;
    double sx, sy;
};
// Reference of one mapping: source width and height, target pixel.
using Reference = std::function<Mapped(double W, double H, int x, int y)>;

// Stretches the shorter axis so that the picture becomes a square around its centre, then hands f
// the stretched offsets, both scales and the centre. For 12 x 7 the vertical scale is 12 / 7, so
// the top row at offset -3.5 becomes -6. f works in the stretched frame and must divide by the
// scales itself to return source coordinates.
Mapped SquareFramed(double W, double H, int x, int y,
                    const std::function<Mapped(double, double, double, double, double, double)>& f) {
    const double sxs = W < H ? H / W : 1, sys = W > H ? W / H : 1;
    return f((x - W * 0.5) * sxs, (y - H * 0.5) * sys, sxs, sys, W * 0.5, H * 0.5);
}

// One row of the mapping table. make builds a fresh process for each use; w and h are the source
// size, targetW and targetH the size the image must have once the process has been entered. The
// reference receives the source size but target coordinates.
struct MappingCase {
    std::string name;
    std::function<std::unique_ptr<CKivPixelBilinearDistord>()> make;
    int w, h;
    int targetW, targetH;
    Reference reference;
};

// Corners run clockwise from the top left. Here the bottom edge is moved 2 to the right, which
// makes the bounding box 10 x 6; in kVSkew the right edge is moved 3 down, which makes it 8 x 9.
const POINT kHSkew[4] = {{0, 0}, {8, 0}, {10, 6}, {2, 6}};
const POINT kVSkew[4] = {{0, 0}, {8, 3}, {8, 9}, {0, 6}};
// The top edge is 6 wide and the bottom edge 10; kTaperY narrows from 6 high on the left to 2 high
// on the right.
const POINT kTaperX[4] = {{2, 0}, {8, 0}, {10, 6}, {0, 6}};
const POINT kTaperY[4] = {{0, 0}, {8, 2}, {8, 4}, {0, 6}};

// Several references repeat the constructor arguments or sizes of their case as plain numbers, so
// a change to a case has to be made in its formula too.
std::vector<MappingCase> MappingCases() {
    std::vector<MappingCase> cases;
    cases.push_back({"cylinder", [] { return std::make_unique<CKivPixelCylinder>(); }, 9, 5, 9, 5,
                     [](double W, double, int x, int y) {
                         // The acos argument falls from 1 at x = 0 to just above -1 at the last
                         // column, so it never leaves the valid range. With W = 9, column 0 reads
                         // 0 and column 4 reads about 4.18; rows are unchanged.
                         return Mapped{true, W * std::acos((W / 2 - x) / (W / 2)) / kPi, double(y)};
                     }});
    cases.push_back({"wave", [] { return std::make_unique<CKivPixelWave>(3, 2, 0.5); }, 12, 7, 12, 7,
                     [](double W, double H, int x, int y) {
                         return SquareFramed(
                             W, H, x, y, [](double dx, double dy, double a, double b, double cx, double cy) {
                                 // With the arguments 3, 2 and 0.5 the sine repeats every 6 units
                                 // of radius, reaches 2 and starts at a phase of 0.5. The same t
                                 // is added to both coordinates, so points move along the diagonal
                                 // of the stretched frame.
                                 const double t =
                                     std::sin(std::sqrt(dx * dx + dy * dy) * 2 * kPi / 6 + 0.5) * 2;
                                 return Mapped{true, (dx + t) / a + cx, (dy + t) / b + cy};
                             });
                     }});
    cases.push_back(
        {"whirl-pinch", [] { return std::make_unique<CKivPixelWhirlPinch>(1.2, 0.4); }, 7, 12, 7, 12,
         [](double W, double H, int x, int y) {
             return SquareFramed(
                 W, H, x, y, [x, y](double dx, double dy, double a, double b, double cx, double cy) {
                     // R is half the longer side, 6 for this 7 x 12 image. Halfway out, d = 0.5
                     // gives f = 0.7071 to the power -0.4, about 1.149, and an angle of 0.25 * 1.2
                     // = 0.3. Towards the rim f goes to 1 and the angle to 0, so the result joins
                     // the untouched outside without a step.
                     const double r = std::hypot(dx, dy), R = std::max(cx, cy);
                     // The centre is left out because sin(0) to a negative power is infinite, and
                     // infinity times a zero offset would be NaN.
                     if (r < 1.1920928955078125e-7 || r >= R) return Mapped{false, 0, 0};
                     const double d = r / R, f = std::pow(std::sin(d * kPi / 2), -0.4);
                     const double ang = (1 - d) * (1 - d) * 1.2;
                     return Mapped{true, (std::cos(ang) * f * dx - std::sin(ang) * f * dy) / a + cx,
                                   (std::cos(ang) * f * dy + std::sin(ang) * f * dx) / b + cy};
                     (void)x;
                     (void)y;
                 });
         }});
    cases.push_back({"fractal-trace", [] { return std::make_unique<CKivPixelFractalTrace>(3); }, 10, 8, 10, 8,
                     [](double W, double H, int x, int y) {
                         // Spreads the picture over the complex plane from -1 to 0.5 across and
                         // from -1 to 1 down. The loop then applies z = z * z + c three times,
                         // starting at z = c, and the end point is scaled back to pixels.
                         const double cr = x * (1.5 / W) - 1, ci = y * (2 / H) - 1;
                         double re = cr, im = ci;
                         for (int i = 0; i < 3; ++i) {
                             // The new real part waits in t because the imaginary part still needs
                             // the old one.
                             const double t = re * re - im * im + cr;
                             im = 2 * re * im + ci;
                             re = t;
                         }
                         double sx = (re + 1) / (1.5 / W), sy = (im + 1) / (2 / H);
                         // The negated form also sends NaN into this branch. fmod keeps the sign
                         // of its first operand, so negative remainders are raised by one size:
                         // with W = 10, 13 wraps to 3 and -3 to 7. A coordinate already inside is
                         // not changed by the wrap.
                         if (!(sx >= 0 && sx < W && sy >= 0 && sy < H)) {
                             sx = std::fmod(sx, W);
                             sy = std::fmod(sy, H);
                             if (sx < 0) sx += W;
                             if (sy < 0) sy += H;
                         }
                         return Mapped{true, sx, sy};
                     }});
    cases.push_back(
        {"lens", [] { return std::make_unique<CKivPixelLens>(1.7, true); }, 12, 8, 12, 8,
         [](double W, double H, int x, int y) {
             // dy points upwards here, unlike the row number, which is why the result goes back as
             // cy - ny.
             const double cx = W / 2, cy = H / 2, dx = x - cx, dy = cy - y, R = std::min(cx, cy);
             // The comparison is strict, so points exactly on the ellipse count as outside.
             if (!(dy * dy < cy * cy - dx * dx * cy * cy / (cx * cx))) return Mapped{false, 0, 0};
             // z is the height of the lens above the pixel: R at the centre, falling to 0 at the
             // rim. The angles phi and psi are bent separately for the two axes by the law of
             // refraction, and the tangent of the bend times z gives the shift. At the centre both
             // angles are 0, so nothing moves.
             const double z = std::sqrt((1 - dx * dx / (cx * cx) - dy * dy / (cy * cy)) * (R * R));
             const double phi = kPi / 2 - std::acos(dy / std::sqrt(z * z + dy * dy));
             const double psi = kPi / 2 - std::acos(dx / std::sqrt(z * z + dx * dx));
             const double ny = dy - std::tan(phi - std::asin(std::sin(phi) / 1.7)) * z;
             return Mapped{true, dx - std::tan(psi - std::asin(std::sin(psi) / 1.7)) * z + cx, cy - ny};
         }});
    // Skew: 10 x 6 target for both corner sets below.
    cases.push_back({"skew-horizontal", [] { return std::make_unique<CKivPixelSkew>(kHSkew); }, 8, 6, 10, 6,
                     [](double W, double H, int x, int y) {
                         // The shift grows from 0 in the top row towards 2 at the bottom edge. In
                         // row 3 it is 1, so column 1 reads source column 0 and column 0 falls
                         // outside at -1.
                         const double sx = x - (2.0 * y) / 6, sy = (H * y) / 6;
                         return Mapped{sx >= 0 && sx <= W - 1 && sy >= 0 && sy <= H - 1, sx, sy};
                     }});
    cases.push_back({"skew-vertical", [] { return std::make_unique<CKivPixelSkew>(kVSkew); }, 8, 6, 8, 9,
                     [](double W, double H, int x, int y) {
                         // The same idea by columns: at x = 4 the source row is y - 1.5.
                         const double sx = (W * x) / 8, sy = y - (3.0 * x) / 8;
                         return Mapped{sx >= 0 && sx <= W - 1 && sy >= 0 && sy <= H - 1, sx, sy};
                     }});
    cases.push_back({"perspective-x", [] { return std::make_unique<CKivPixelPerspective>(kTaperX); }, 8, 6,
                     10, 6,
                     [](double W, double H, int x, int y) {
                         // top 6 wide, bottom 10 wide: d = -4, k = 6 - y.
                         const double g = std::fabs((6 - y) * -4 / 12.0);
                         // g is the gap left on each side of the row, 2 at y = 0 and 1 at y = 3,
                         // and the remaining 10 - 2 * g columns cover the source width. In the top
                         // row column 7 reads 5 * 8 / 6 = 6.67 and is inside, while column 8 reads
                         // 8, beyond W - 1 = 7.
                         const double sx = (x - g) * W / (10 - 2 * g), sy = (H * y) / 6;
                         return Mapped{sx >= 0 && sx <= W - 1 && sy >= 0 && sy <= H - 1, sx, sy};
                     }});
    cases.push_back({"perspective-y", [] { return std::make_unique<CKivPixelPerspective>(kTaperY); }, 8, 6, 8,
                     6,
                     [](double W, double H, int x, int y) {
                         // left 6 high, right 2 high: d = 4, k = x.
                         const double g = std::fabs(x * 4 / 16.0);
                         // At x = 4 the gap is 1 and 4 rows remain, so row 4 reads 3 * 6 / 4 =
                         // 4.5, and row 5 would read 6 and is outside.
                         const double sy = (y - g) * H / (6 - 2 * g), sx = (W * x) / 8;
                         return Mapped{sx >= 0 && sx <= W - 1 && sy >= 0 && sy <= H - 1, sx, sy};
                     }});
    cases.push_back({"rotate", [] { return std::make_unique<CKivPixelRotate>(30); }, 8, 6, 10, 10,
                     [](double W, double H, int x, int y) {
                         // Turns the target pixel back by 360 - 30 degrees around the middle of
                         // the 10 x 10 target.
                         const double t = 330 * kPi / 180, gx = 4.5, gy = 4.5;
                         const int X = RoundAway(std::sin(t) * (gy - y) + std::cos(t) * (x - gx) + gx);
                         const int Y = RoundAway(gy - (std::cos(t) * (gy - y) - std::sin(t) * (x - gx)));
                         // Rounding to a whole target pixel comes before the margin is taken off;
                         // a half-pixel margin therefore survives as a half-pixel position. Target
                         // (4, 4) turns to about (3.82, 4.32), rounds to (4, 4) and reads source
                         // (3, 2), the margins being 1 and 2.
                         const double sx = X - (10 - W) * 0.5, sy = Y - (10 - H) * 0.5;
                         return Mapped{sx >= 0 && sx <= W - 1 && sy >= 0 && sy <= H - 1, sx, sy};
                     }});
    cases.push_back({"ribbon", [] { return std::make_unique<CKivPixelRibbon>(50, 3); }, 8, 10, 8, 10,
                     [](double W, double H, int x, int y) {
                         const int A = ((10 * 50 * 75) / 100) / 100;  // 3
                         const int t = RoundAway((1 - std::cos(3 * kPi / W / 10 * x)) * A * 0.5);
                         // The visible strip starts at source row A and is pushed down by t. With
                         // t = 0, target rows 0 to 6 read source rows 3 to 9, and rows 7 to 9 are
                         // outside.
                         const int sy = A + y - t;
                         return Mapped{sy >= A && sy <= H - 1, double(x), double(sy)};
                     }});
    cases.push_back({"small-tile", [] { return std::make_unique<CKivPixelSmallTile>(3, 2); }, 7, 5, 7, 5,
                     [](double, double, int x, int y) {
                         // Steps through the source with wrap-around: target columns 0 to 6 read
                         // 0, 3, 6, 2, 5, 1, 4.
                         return Mapped{true, double((x * 3) % 7), double((y * 2) % 5)};
                     }});
    return cases;
}

TEST(DistortMapping, EveryMappingFollowsItsFormula) {
    for (const auto& c : MappingCases()) {
        CKivObjImage image = Noise(c.w, c.h);
        auto p = c.make();
        // Entering the process resizes the image to its target and prepares the mapping, so
        // positions can be asked for without a full run. From here on the image no longer has the
        // source size; the reference must get c.w and c.h.
        p->OnEnterProcess(&image);
        ASSERT_EQ(image.Width(), c.targetW) << c.name;
        ASSERT_EQ(image.Height(), c.targetH) << c.name;
        int inside = 0;
        for (int y = 0; y < c.targetH; ++y) {
            for (int x = 0; x < c.targetW; ++x) {
                double sx = -1, sy = -1;
                const bool got = p->calc_undistorted_coord(x, y, sx, sy);
                const Mapped want = c.reference(c.w, c.h, x, y);
                ASSERT_EQ(got, want.inside) << c.name << " at " << x << "," << y;
                if (!want.inside) continue;
                ++inside;
                // The formulas may be evaluated in another order than in the library, so a tiny
                // rounding difference is accepted.
                EXPECT_NEAR(sx, want.sx, 1e-9) << c.name << " at " << x << "," << y;
                EXPECT_NEAR(sy, want.sy, 1e-9) << c.name << " at " << x << "," << y;
            }
        }
        // Guards against a case that passes because no position was ever compared.
        EXPECT_GT(inside, 0) << c.name;
    }
}

// Derived from a library class without changing it: the driver then goes pixel by
// pixel, which must give the same bytes as the library class's row path.
template <class Base>
class PerPixel : public Base {
public:
    using Base::Base;
};

// Runs T built from `args` on its row path and on the pixel path over the same
// picture, which has a partly transparent pixel for the alpha-aware blend.
template <class T, class... Args>
void ExpectBothPathsAgree(int w, int h, Args... args) {
    T rows(args...);
    PerPixel<T> pixels(args...);
    ASSERT_NE(FindRowPath(rows), nullptr) << typeid(T).name();
    // If the derived class also found a row path, the two runs would compare that path with
    // itself.
    ASSERT_EQ(FindRowPath(pixels), nullptr) << typeid(T).name();
    CKivObjImage a = Noise(w, h), b = Noise(w, h);
    // Needs an image of at least 4 x 5 pixels.
    a.GetBits(3, 4)[3] = b.GetBits(3, 4)[3] = 17;
    ASSERT_EQ(a.SinglePixelProcessProc(rows, nullptr), 1);
    ASSERT_EQ(b.SinglePixelProcessProc(pixels, nullptr), 1);
    EXPECT_TRUE(SamePixels(a, b)) << typeid(T).name() << " on " << w << "x" << h;
}

// The whirl and pinch mapping with pow, sin and cos evaluated at every pixel, compared
// bit for bit: the shortcuts at an exponent of 0 or 1 and at no twist change nothing.
TEST(DistortMapping, WhirlPinchShortcutsKeepTheExactPositions) {
    // Pairs of whirl and pinch. The exponent is the negated pinch, so a pinch of 0 gives exponent
    // 0 and -1 gives exponent 1; the last pair has no twist but a general exponent.
    const double settings[][2] = {{1.2, 0.4}, {0.0, 0.0}, {0.9, 0.0}, {0.0, -1.0}, {-2.0, -1.0}, {0.0, 0.7}};
    for (const auto& setting : settings) {
        const double whirl = setting[0], pinch = setting[1];
        CKivObjImage image = Noise(14, 9);
        CKivPixelWhirlPinch p(whirl, pinch);
        p.OnEnterProcess(&image);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 14; ++x) {
                // Worked out for 14 x 9: the width is the longer side, so only rows are stretched,
                // and the radius is 7.
                const double sxs = 1, sys = 14.0 / 9, cx = 7, cy = 4.5;
                const double dx = (x - cx) * sxs, dy = (y - cy) * sys, r = std::sqrt(dx * dx + dy * dy);
                double sx = 0, sy = 0;
                const bool inside = p.calc_undistorted_coord(x, y, sx, sy);
                ASSERT_EQ(inside, r >= 1.1920928955078125e-7 && r < 7) << x << "," << y;
                if (!inside) continue;
                const double d = r / 7, f = std::pow(std::sin(d * kPi / 2), -pinch);
                const double ang = (1 - d) * (1 - d) * whirl, c = std::cos(ang), s = std::sin(ang);
                // The grouping matters: f * dx is formed before the rotation, because (c * f) * dx
                // may differ in the last bit and the comparison allows no tolerance.
                EXPECT_EQ(sx, (c * (f * dx) - s * (f * dy)) / sxs + cx)
                    << whirl << " " << pinch << " at " << x << "," << y;
                EXPECT_EQ(sy, (c * (f * dy) + s * (f * dx)) / sys + cy)
                    << whirl << " " << pinch << " at " << x << "," << y;
            }
        }
    }
}

TEST(DistortMapping, RowPathGivesTheBytesOfThePixelPath) {
    static const POINT corners[4] = {{0, 0}, {20, 0}, {26, 16}, {6, 16}};
    ExpectBothPathsAgree<CKivPixelCylinder>(23, 17);
    ExpectBothPathsAgree<CKivPixelWave>(23, 17, 4, 3, 0.2);
    ExpectBothPathsAgree<CKivPixelWave>(16, 21, 2, 5, -1.0);
    ExpectBothPathsAgree<CKivPixelWhirlPinch>(23, 17, 2.0, -0.5);
    // Even and odd widths pair each column with its mirror; no whirl, no pinch, and an
    // exponent of exactly 1 skip parts of the work.
    ExpectBothPathsAgree<CKivPixelWhirlPinch>(24, 17, 0.0, 0.0);
    ExpectBothPathsAgree<CKivPixelWhirlPinch>(17, 24, 1.5, 0.0);
    ExpectBothPathsAgree<CKivPixelWhirlPinch>(24, 24, 0.0, -1.0);
    ExpectBothPathsAgree<CKivPixelFractalTrace>(23, 17, 4);
    ExpectBothPathsAgree<CKivPixelLens>(23, 17, 1.5, false);
    ExpectBothPathsAgree<CKivPixelSkew>(23, 17, corners);
    ExpectBothPathsAgree<CKivPixelPerspective>(23, 17, corners);
    ExpectBothPathsAgree<CKivPixelRibbon>(23, 17, 80, 7);
    ExpectBothPathsAgree<CKivPixelSmallTile>(23, 17, 3, 2);
}

TEST(DistortMapping, RotationRowPathMatchesOnEveryHalfPixelLayout) {
    // Sizes and angles that give whole and half-pixel offsets on either axis; a sparse
    // set of partly transparent pixels sits next to opaque ones.
    struct Case {
        int w, h, degrees;
    };
    std::vector<Case> cases = {{20, 14, 30},
                               {21, 14, 30},
                               {20, 15, 30},
                               {21, 15, 17},
                               {16, 16, 45},
                               {9, 13, 90},
                               {12, 7, 200},
                               {13, 8, 333},
                               // Rows longer than the stretch of columns mapped at once.
                               {300, 12, 0},
                               {301, 13, 180},
                               {12, 301, 90},
                               {13, 300, 270},
                               {299, 40, 359},
                               {280, 31, 30}};
    // And a seeded sweep over small sizes and every kind of angle.
    unsigned char draw[4];
    for (std::uint32_t i = 0; i < 300; ++i) {
        // Fixed seeds make the sweep the same on every run.
        FillPattern(draw, 4, 1000 + i);
        // Sizes run from 2 to 41 and angles from -360 to 719 degrees, which covers negative angles
        // and more than one full turn.
        cases.push_back({2 + draw[0] % 40, 2 + draw[1] % 40, (draw[2] * 256 + draw[3]) % 1080 - 360});
    }
    for (const auto& c : cases) {
        CKivObjImage a = Noise(c.w, c.h, 7), b = Noise(c.w, c.h, 7);
        // Every fifth column is changed, with a start that moves from row to row: column 0 in row
        // 0, column 3 in row 1. The alpha is cut to a byte, so x = 10, y = 1 gives 401 - 256 =
        // 145.
        for (int y = 0; y < c.h; ++y)
            for (int x = (y * 3) % 5; x < c.w; x += 5)
                a.GetBits(x, y)[3] = b.GetBits(x, y)[3] = static_cast<unsigned char>(x * 40 + y);
        CKivPixelRotate rows(c.degrees);
        PerPixel<CKivPixelRotate> pixels(c.degrees);
        ASSERT_EQ(a.SinglePixelProcessProc(rows, nullptr), 1);
        ASSERT_EQ(b.SinglePixelProcessProc(pixels, nullptr), 1);
        EXPECT_TRUE(SamePixels(a, b)) << c.w << "x" << c.h << " by " << c.degrees;
    }
}

TEST(DistortRun, UniformImagesStayUniform) {
    // A blend of four equal pixels is that same pixel, so the positions do not matter as long as
    // no pixel is cleared. With 40 iterations the fractal overflows at c = (-1, -1), and even such
    // points must return the uniform colour.
    std::unique_ptr<CKivInterfacePixelProcess> processes[] = {
        std::make_unique<CKivPixelCylinder>(), std::make_unique<CKivPixelWave>(5, 4, 1.0),
        std::make_unique<CKivPixelWhirlPinch>(3.0, 0.7), std::make_unique<CKivPixelSmallTile>(3, 4),
        std::make_unique<CKivPixelFractalTrace>(40)};
    for (auto& p : processes) {
        CKivObjImage image = Uniform(13, 9);
        ASSERT_EQ(image.SinglePixelProcessProc(*p, nullptr), 1);
        EXPECT_TRUE(SamePixels(image, Uniform(13, 9))) << DynamicTypeName(*p);
    }
}

TEST(DistortRun, IdentityParametersKeepThePicture) {
    // Pixels that the mapping keeps stay as they were; the others are sampled at their
    // own position. The lens is the identity only up to rounding of its trigonometry.
    struct Case {
        std::shared_ptr<CKivPixelBilinearDistord> p;
        int tolerance;
    };
    const Case cases[] = {
        {std::make_shared<CKivPixelRotate>(0), 0},      {std::make_shared<CKivPixelRotate>(720), 0},
        {std::make_shared<CKivPixelRotate>(-360), 0},   {std::make_shared<CKivPixelSmallTile>(1, 1), 0},
        {std::make_shared<CKivPixelRibbon>(0, 9), 0},   {std::make_shared<CKivPixelWhirlPinch>(0, 0), 0},
        {std::make_shared<CKivPixelLens>(1.0, true), 1}};
    for (const auto& c : cases) {
        CKivObjImage image = Noise(11, 8);
        const CKivObjImage input = Noise(11, 8);
        ASSERT_EQ(image.SinglePixelProcessProc(*c.p, nullptr), 1);
        ASSERT_TRUE(image.Width() == 11 && image.Height() == 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 11; ++x) {
                double sx, sy;
                // The process is asked after its run, while it still holds what it prepared for
                // this image. An identity position is still sampled: at a width of 11, column 10
                // is clamped to 9.9 and mixes in a tenth of column 9, so the raw input pixel would
                // be the wrong expectation there.
                const std::uint32_t want = c.p->calc_undistorted_coord(x, y, sx, sy)
                                               ? SampleInput(input, x, y)
                                               : PixelAt(input, x, y);
                const std::uint32_t got = PixelAt(image, x, y);
                for (int k = 0; k < 32; k += 8) {
                    // Compared byte by byte, since a difference of the whole 32-bit values would
                    // weigh the channels unequally.
                    const int d = static_cast<int>((got >> k) & 0xFF) - static_cast<int>((want >> k) & 0xFF);
                    EXPECT_LE(std::abs(d), c.tolerance) << DynamicTypeName(*c.p) << " " << x << "," << y;
                }
            }
        }
    }
}

TEST(DistortRun, RotationTargetSizesFollowTheRoundedCorners) {
    struct Case {
        int w, h, degrees, tw, th;
    };
    // A quarter turn does not simply swap the sides: 7 x 4 becomes 4 x 8 at 90 degrees but 5 x 8
    // at 270. Angles are taken modulo a full turn, so -90 matches 270, and 400 acts as 40.
    const Case cases[] = {{5, 3, 90, 3, 5},  {10, 10, 45, 14, 14}, {7, 4, 90, 4, 8},
                          {7, 4, 270, 5, 8}, {7, 4, -90, 5, 8},    {6, 4, 400, 8, 6}};
    for (const auto& c : cases) {
        CKivObjImage image = Noise(c.w, c.h);
        CKivPixelRotate p(c.degrees);
        ASSERT_EQ(image.SinglePixelProcessProc(p, nullptr), 1);
        EXPECT_EQ(image.Width(), c.tw) << c.degrees;
        EXPECT_EQ(image.Height(), c.th) << c.degrees;
    }
    CKivObjImage a = Noise(9, 6), b = Noise(9, 6);
    CKivPixelRotate minus(-90), plus(270);
    a.SinglePixelProcessProc(minus, nullptr);
    b.SinglePixelProcessProc(plus, nullptr);
    EXPECT_TRUE(SamePixels(a, b));
}

// The question is put to freshly built processes, so the answer cannot depend on a picture.
TEST(DistortRun, ResizingMembersSaySo) {
    const POINT corners[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    CKivPixelSkew skew(corners);
    CKivPixelPerspective perspective(corners);
    CKivPixelRotate rotate(10);
    CKivPixelLens lens(2.0, false);
    CKivPixelCylinder cylinder;
    EXPECT_FALSE(ProcessKeepsImageSize(skew));
    EXPECT_FALSE(ProcessKeepsImageSize(perspective));
    EXPECT_FALSE(ProcessKeepsImageSize(rotate));
    EXPECT_TRUE(ProcessKeepsImageSize(lens));
    EXPECT_TRUE(ProcessKeepsImageSize(cylinder));
}

TEST(DistortRun, DegenerateCornersGiveAnEmptyTarget) {
    // All four corners lie on row 3, so the target has no height. The run still returns 1; only
    // IsValidImage tells that no picture is left.
    const POINT flat[4] = {{0, 3}, {9, 3}, {9, 3}, {0, 3}};
    CKivObjImage image = Noise(6, 5);
    CKivPixelPerspective p(flat);
    EXPECT_EQ(image.SinglePixelProcessProc(p, nullptr), 1);
    EXPECT_FALSE(image.IsValidImage());
}

TEST(DistortRun, LensClearsOrKeepsTheOutside) {
    for (bool keep : {false, true}) {
        CKivObjImage image = Noise(12, 8);
        // An index of 1 bends nothing, so the points inside the ellipse must come back exactly as
        // they were, whatever happens outside.
        CKivPixelLens p(1.0, keep);
        ASSERT_EQ(image.SinglePixelProcessProc(p, nullptr), 1);
        const CKivObjImage input = Noise(12, 8);
        // (0, 0) lies outside the ellipse, (6, 4) at its centre.
        EXPECT_EQ(PixelAt(image, 0, 0), keep ? PixelAt(input, 0, 0) : 0u);
        EXPECT_EQ(PixelAt(image, 6, 4), PixelAt(input, 6, 4));
        EXPECT_EQ(PixelAt(image, 2, 3), PixelAt(input, 2, 3));
    }
}

TEST(DistortRun, LensSamplesAtTheRefractedPosition) {
    // Bytes, not only positions: on these sizes a last-bit change of the position
    // moves some points across a row boundary, which shows on rows that brighten
    // downwards (the blend then truncates to one level less).
    auto stripes = [](int w, int h) {
        BITMAPINFOHEADER* dib = NewDib(w, h, 32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memset(Row(dib, y, 0) + 4 * x, y, 3), Row(dib, y, 0)[4 * x + 3] = 255;
        return CKivObjImage(dib, 0);
    };
    struct Case {
        int w, h;
        double n;
    };
    const Case cases[] = {{30, 100, 1.3}, {113, 226, 2.5}, {170, 170, 2.5}};
    for (const auto& c : cases) {
        CKivObjImage image = stripes(c.w, c.h);
        const CKivObjImage input = stripes(c.w, c.h);
        CKivPixelLens p(c.n, true);
        ASSERT_EQ(image.SinglePixelProcessProc(p, nullptr), 1);
        const double cx = c.w * 0.5, cy = c.h * 0.5, R = std::min(cx, cy);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                // Keep the order of operations in these formulas: the bytes depend on the last bit
                // of the position, so regrouping a term can make the test fail.
                const double dx = x - cx, dy = cy - y;
                if (!(dy * dy < cy * cy - dx * dx * (cy * cy) / (cx * cx))) continue;
                const double z = std::sqrt((1 - dx * dx / (cx * cx) - dy * dy / (cy * cy)) * (R * R));
                const double phi = kPi / 2 - std::acos(dy / std::sqrt(z * z + dy * dy));
                const double psi = kPi / 2 - std::acos(dx / std::sqrt(z * z + dx * dx));
                const double ny = dy - std::tan(phi - std::asin(std::sin(phi) / c.n)) * z;
                const double sx = dx - std::tan(psi - std::asin(std::sin(psi) / c.n)) * z + cx;
                ASSERT_EQ(PixelAt(image, x, y), SampleInput(input, sx, cy - ny))
                    << c.w << "x" << c.h << " at " << x << "," << y;
            }
        }
    }
}

TEST(DistortRun, SmallTileWithTwoColumnsRepeatsEveryOtherColumn) {
    CKivObjImage image = Noise(7, 3);
    CKivPixelSmallTile p(2, 1);
    ASSERT_EQ(image.SinglePixelProcessProc(p, nullptr), 1);
    const CKivObjImage input = Noise(7, 3);
    // Columns 0 to 6 read 0, 2, 4, 6, 1, 3, 5. Source column 6 is the last one and comes out as a
    // blend, hence SampleInput and not PixelAt.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(image, x, y), SampleInput(input, (2 * x) % 7, y));
}

TEST(DistortRun, OverflowingFractalPointsUseTheUpperClamp) {
    CKivObjImage image = Noise(10, 8);
    CKivPixelFractalTrace p(200);
    // Only single pixels are asked for below, so the preparation a run would do is called by hand.
    p.OnEnterProcess(&image);
    double sx, sy;
    ASSERT_TRUE(p.calc_undistorted_coord(0, 0, sx, sy));  // c = (-1, -1) escapes
    // Repeated squaring passes the range of a double, and infinity minus infinity and fmod of
    // infinity both give NaN.
    EXPECT_TRUE(std::isnan(sx) && std::isnan(sy));
    unsigned char got[4], want[4];
    // A NaN position must give the same bytes as sampling at the largest allowed position, 8.9
    // across and 6.9 down.
    p.ProcessPixel(&image, 0, 0, got);
    p.SampleSource(&image, 10 - 1.1, 8 - 1.1, want);
    EXPECT_EQ(std::memcmp(got, want, 4), 0);
}

TEST(DistortRun, RibbonShiftsColumnsDownAndClearsTheRest) {
    CKivObjImage image = Noise(8, 10);
    CKivPixelRibbon p(100, 10);  // A = 7, shifts 0 ... 7 across the width
    ASSERT_EQ(image.SinglePixelProcessProc(p, nullptr), 1);
    const CKivObjImage input = Noise(8, 10);
    ASSERT_EQ(p.m_amplitude, 7);
    for (int x = 0; x < 8; ++x) {
        const int t = p.m_columns[x];
        for (int y = 0; y < 10; ++y) {
            // Only 10 - 7 = 3 rows of each column stay visible. With a shift of 2, target rows 2
            // to 4 show source rows 7 to 9 and the others are 0, alpha included.
            const bool shown = y >= t && y <= t + 9 - 7;
            EXPECT_EQ(PixelAt(image, x, y), shown ? SampleInput(input, x, 7 + y - t) : 0u) << x << "," << y;
        }
    }
}

TEST(DistortRun, ConstructorsLimitTheirParameters) {
    CKivPixelWave wave(0, -3, 0.1);
    // The stored period is twice the limited argument: 0 is raised to 1 and kept as 2, just as 3
    // gives the 6 used in the wave formula above.
    EXPECT_EQ(wave.m_period, 2);
    EXPECT_EQ(wave.m_amplitude, 1);
    CKivPixelWhirlPinch whirl(100, -5);
    EXPECT_DOUBLE_EQ(whirl.m_whirl, 2 * kPi);
    EXPECT_DOUBLE_EQ(whirl.m_pinch, -1);
    EXPECT_EQ(CKivPixelFractalTrace(0).m_iterations, 1);
    // An index below 1 would let sin(phi) / n exceed 1, where asin yields NaN.
    EXPECT_DOUBLE_EQ(CKivPixelLens(0.5, true).m_refraction, 1.0);
    CKivPixelRibbon ribbon(130, -2);
    EXPECT_EQ(ribbon.m_percent, 100);
    EXPECT_EQ(ribbon.m_frequency, 0);
    CKivPixelSmallTile tile(0, -1);
    EXPECT_EQ(tile.m_columns + tile.m_rows, 2);
    CKivPixelRotate rotate(-1);
    // A negative angle is folded into one turn, and the inverse angle completes it: 359 and 1
    // degrees.
    EXPECT_DOUBLE_EQ(rotate.m_angle, 359 * kPi / 180);
    EXPECT_DOUBLE_EQ(rotate.m_inverseAngle, 1 * kPi / 180);
}

TEST(DistortRun, CopiesCarryTheSourceCopy) {
    CKivObjImage image = Noise(6, 6);
    CKivPixelCylinder p;
    p.OnEnterProcess(&image);
    CKivPixelCylinder copy(p);
    ASSERT_TRUE(copy.m_backup.IsValidImage());
    // The copy must own separate pixels with equal content, not share the buffer of the original.
    EXPECT_NE(copy.m_backup.GetImageBits(), p.m_backup.GetImageBits());
    EXPECT_TRUE(SamePixels(copy.m_backup, image));
    EXPECT_EQ(copy.m_columns, p.m_columns);
}

}  // namespace
